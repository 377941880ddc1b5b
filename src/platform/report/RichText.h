#pragma once
// Rich text of the report controls: an RTF reader (fonts, sizes, bold, italic, underline, strike-out,
// colours, paragraphs and their alignment, ANSI and Unicode characters; pictures, objects and other
// destinations are skipped) into a Qt text document, and the layout of that document into lines of
// runs at 96 pixels per inch.

#include "platform/report/Graphics.h"

#include <QString>
#include <QVector>

class QTextDocument;

namespace qr
{

bool IsRtf(const QString& text);

// Fills the document from RTF, or from plain text when the text is not RTF; the font and the
// alignment are the defaults a text without its own takes.
void ReadRichText(QTextDocument& document, const QString& text, const TFont& font, TAlignment alignment);

// The plain text of an RTF text (paragraphs separated by "\n").
QString RichTextToPlain(const QString& text);

struct RichRun {
    double x = 0;   // pixels from the left of the text box
    double top = 0; // pixels from the top of the text box: where the run's own ascent begins
    QString text;
    TFont font;
};

struct RichLine {
    double top = 0; // pixels from the top of the text box
    double height = 0;
    QVector<RichRun> runs;
};

class RichLayout
{
public:
    // Lays the text out at a width in pixels; the lines of the last layout are kept until the
    // text, font, alignment or width change.
    const QVector<RichLine>& Layout(const QString& text, const TFont& font, TAlignment alignment,
                                    double width);

private:
    QString text_;
    TFont font_;
    TAlignment alignment_ = taLeftJustify;
    double width_ = -1;
    QVector<RichLine> lines_;
};

} // namespace qr
