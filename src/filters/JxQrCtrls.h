#pragma once
// Report controls that know the document filters: a rich text and two picture controls that print
// like the engine's own and, while the report is exported through a document filter (HTML, PDF, RTF,
// spreadsheet, text), also hand their picture or formatted text to the filter. The engine's own
// controls reach the filters through TextOut only. No layout file creates these controls: a report
// built in code uses them.

#include "platform/report/QRCtrls.h"
#include "platform/report/RichText.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

class TJxQRDocumentFilter;

// The hidden editor of a rich-text control: it holds the text (RTF, or plain text in its font), its
// font, colour and alignment, and lays the text out in lines. Characters are counted along the lines
// laid out, each line's break counting as one, so that a place in the text survives a page break.
class TJxQRRichEdit : public QObject
{
    Q_OBJECT
public:
    explicit TJxQRRichEdit(QObject* owner = nullptr);

    const QString& Lines() const { return lines_; }
    void SetLines(const QString& text) { lines_ = text; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    // Where the editor lies in its control, in pixels.
    QRect BoundsRect() const { return bounds_; }
    void SetBoundsRect(const QRect& bounds) { bounds_ = bounds; }

    // The text laid out at a width in pixels.
    const QVector<qr::RichLine>& Layout(double Width);
    // The characters of the text laid out at that width.
    int TextLength(double Width);
    // The line at which a character index begins (the number of lines past the end).
    int LineOfChar(double Width, int Index);
    int FirstCharOfLine(double Width, int Line);
    // Lines from the one at FirstChar that fit in Height pixels, at least one: the first character
    // after them, or the text's length when all of the rest fits.
    int FormatRange(double Width, double Height, int FirstChar);

private:
    QString lines_;
    TAlignment alignment_ = taLeftJustify;
    TColor color_ = clWhite;
    TFont font_;
    QRect bounds_;
    qr::RichLayout layout_;
};

// The engine's rich text with the editor as its content, laid out page by page as below; the
// engine's AutoStretch is the control's.
class TJxQRCustomRichText : public TQRCustomRichText
{
    Q_OBJECT
    Q_PROPERTY(int Alignment READ AlignmentValue WRITE SetAlignmentValue)
public:
    explicit TJxQRCustomRichText(TQRBasePanel* parent = nullptr);
    ~TJxQRCustomRichText() override;

    // The editor's alignment, colour and font; the control's own font (TQRPrintable's) is the one the
    // filters measure its text boxes with.
    TAlignment Alignment() const { return RichEdit->Alignment(); }
    void SetAlignment(TAlignment value);
    int AlignmentValue() const { return Alignment(); }
    void SetAlignmentValue(int value);
    TColor Color() const { return RichEdit->Color(); }
    void SetColor(TColor color) { RichEdit->SetColor(color); }
    TFont& Font() { return RichEdit->Font(); }
    const TFont& Font() const { return RichEdit->Font(); }
    // The text: the editor's content.
    const QString& Lines() const { return RichEdit->Lines(); }
    void SetLines(const QString& text) { RichEdit->SetLines(text); }
    QString RichContent() override { return RichEdit->Lines(); }

    // The control's bounds in pixels; the editor follows inside its border.
    void SetBounds(int left, int top, int width, int height);

    // Lays the text out in the control's box from where the last page stopped. With AutoStretch in
    // a band the band grows in steps of 10 until the rest fits or the page is full; text left over
    // goes on with the next page. While a document filter exports, each part printed is handed to
    // it as a picture and as RTF.
    void Print(int OfsX, int OfsY) override;
    // The band is not grown before printing: Print grows it as the text needs.
    double StretchHeight() override { return Size().Height; }

    int LastChar = 0; // the first character not yet printed
    TJxQRRichEdit* const RichEdit;

private:
    // Draws the lines from FirstChar that fit in Height pixels into the page (and, during a document
    // export, hands them to the filter); the first character after them.
    int renderRange(int FirstChar, double Width, double Height, double ExtraHeight, int OfsX, int OfsY,
                    bool ByFlag);
};

class TJxQRImage : public TQRImage
{
    Q_OBJECT
public:
    explicit TJxQRImage(TQRBasePanel* parent = nullptr) : TQRImage(parent) {}
    void Print(int OfsX, int OfsY) override;
};

class TJxQRDBImage : public TQRDBImage
{
    Q_OBJECT
public:
    explicit TJxQRDBImage(TQRBasePanel* parent = nullptr) : TQRDBImage(parent) {}
    void Print(int OfsX, int OfsY) override;
};

// The control is enabled, on a report that is being exported through a document filter: that
// filter; null otherwise.
TJxQRDocumentFilter* DocumentExportFilter(const TQRPrintable& Control);
bool IsDocumentExport(const TQRPrintable& Control);
void PassImageToFilter(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag);
void PassRichTextToFilter(TQRPrintable& Control, TJxQRDocumentFilter& Filter, const QImage& Graphic,
                          const QByteArray& Stream, double X, double Y, bool ByFlag);
// The RTF (ANSI bytes) of the characters FirstChar to EndChar of the editor's text laid out at a
// width in pixels: whole lines, each a paragraph, with their fonts and colours.
QByteArray RichEditRangeToRTF(TJxQRRichEdit& Editor, double Width, int FirstChar, int EndChar);
