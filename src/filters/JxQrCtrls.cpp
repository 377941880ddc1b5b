/*
 * Prints rich text that may run over several bands, and hands texts and pictures to a document
 * filter while a report is being exported. TJxQRRichEdit lays the text out for a width and
 * converts between character indexes and lines. Print uses it to find how much fits, growing the
 * band if it may, and renderRange draws that range on the page and passes the same range to the
 * filter as a bitmap and as RTF. LastChar and the PrintFinished flag carry the position from one
 * Print call to the next, so calls for one text must come in order.
 */
#include "filters/JxQrCtrls.h"

#include "filters/JxQrDocument.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRPrntr.h"
#include "platform/vcl/Ansi.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// The editor

TJxQRRichEdit::TJxQRRichEdit(QObject* owner) : QObject(owner) {}

const QVector<qr::RichLine>& TJxQRRichEdit::Layout(double Width)
{
    // A width under one pixel is laid out as one, so zero or negative widths from a tiny control
    // still give a valid layout.
    return layout_.Layout(lines_, font_, alignment_, std::max(1.0, Width));
}

namespace
{

// Character indexes count one break after each laid-out line, wrapped lines included. Runs "ab"
// and "cde" make a line of 6.
int lineLength(const qr::RichLine& line)
{
    int length = 1; // the line's break
    for (const qr::RichRun& run : line.runs)
        length += int(run.text.size());
    return length;
}

} // namespace

// Counts the last line's break too: lines of 3 and 5 characters give 4 + 6 = 10.
int TJxQRRichEdit::TextLength(double Width)
{
    return FirstCharOfLine(Width, int(Layout(Width).size()));
}

// A line number past the end gives the whole text's length, which TextLength relies on.
int TJxQRRichEdit::FirstCharOfLine(double Width, int Line)
{
    const QVector<qr::RichLine>& lines = Layout(Width);
    int index = 0;
    for (int i = 0; i < Line && i < lines.size(); ++i)
        index += lineLength(lines[i]);
    return index;
}

int TJxQRRichEdit::LineOfChar(double Width, int Index)
{
    const QVector<qr::RichLine>& lines = Layout(Width);
    int start = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (start >= Index) return i;
        start += lineLength(lines[i]);
    }
    return int(lines.size());
}

int TJxQRRichEdit::FormatRange(double Width, double Height, int FirstChar)
{
    const QVector<qr::RichLine>& lines = Layout(Width);
    const int first = LineOfChar(Width, FirstChar);
    if (first >= lines.size()) return TextLength(Width);
    // Heights are measured from the first line of the range, so a continued text starts at the top
    // of its area.
    const double origin = lines[first].top;
    // End is exclusive. The small tolerance in the comparison keeps a line that fits exactly from
    // being refused through rounding.
    int end = first;
    // The first line is always taken, so that a text always moves on from page to page.
    while (end < lines.size() &&
           (end == first || lines[end].top + lines[end].height - origin <= Height + 1e-9))
        ++end;
    return FirstCharOfLine(Width, end);
}

// ---------------------------------------------------------------------------------------------
// The rich-text control

TJxQRCustomRichText::TJxQRCustomRichText(TQRBasePanel* parent)
    : TQRCustomRichText(parent), RichEdit(new TJxQRRichEdit(this))
{
    // A finished state makes the first Print start at character 0.
    SetPrintFinished(true);
    SetBounds(Left(), Top(), 100, 100);
}

TJxQRCustomRichText::~TJxQRCustomRichText() = default;

void TJxQRCustomRichText::SetAlignment(TAlignment value)
{
    // The control and its editor each keep an alignment; the layout and the RTF use the editor's,
    // so both must be set.
    TQRCustomRichText::SetAlignment(value);
    RichEdit->SetAlignment(value);
}

void TJxQRCustomRichText::SetAlignmentValue(int value)
{
    // Values other than right and centre fall back to left.
    SetAlignment(value == taRightJustify ? taRightJustify : value == taCenter ? taCenter : taLeftJustify);
}

void TJxQRCustomRichText::SetBounds(int left, int top, int width, int height)
{
    TQRPrintable::SetBounds(left, top, width, height);
    // The editor lies one pixel inside the control on each side: 100 by 100 gives 98 by 98 at (1,
    // 1).
    RichEdit->SetBoundsRect(QRect(1, 1, width - 2, height - 2));
}

namespace
{

const TQRPrinter* printerOf(const TQRPrintable& control)
{
    const TCustomQuickRep* report = control.ParentReport();
    return report ? report->QRPrinter() : nullptr;
}

// Uses the report printer's scale, or the plain conversion of units to pixels when the control has
// no report or printer.
int xPos(const TQRPrintable& control, double value)
{
    const TQRPrinter* printer = printerOf(control);
    return printer ? printer->XPos(value) : int(std::lround(qr::UnitsToPixels(value)));
}

int yPos(const TQRPrintable& control, double value)
{
    const TQRPrinter* printer = printerOf(control);
    return printer ? printer->YPos(value) : int(std::lround(qr::UnitsToPixels(value)));
}

// The runs of the lines from First to End, in tenths of a millimetre from the text's top-left corner.
qr::PagePicture linesPicture(const QVector<qr::RichLine>& lines, int first, int end, double width,
                             double height)
{
    qr::PagePicture picture(width, height, std::make_shared<qr::FontTable>());
    // Subtracting the first line's top moves a continued range up to the top of the picture. An
    // empty range past the last line gives an empty picture.
    const double origin = first < lines.size() ? lines[first].top : 0;
    for (int i = first; i < end; ++i)
        for (const qr::RichRun& run : lines[i].runs)
            picture.Text(qr::PixelsToUnits(run.x), qr::PixelsToUnits(run.top - origin), run.font,
                         taLeftJustify, run.text);
    return picture;
}

} // namespace

void TJxQRCustomRichText::Print(int OfsX, int OfsY)
{
    const TQRPrintableSize& size = Size();
    const int left = xPos(*this, size.Left + OfsX);
    const int top = yPos(*this, size.Top + OfsY);
    // Width and height are differences between converted edges, so they match the pixels between
    // those edges after rounding.
    const double width = xPos(*this, size.Left + OfsX + size.Width) - left;
    double height = yPos(*this, size.Top + OfsY + size.Height) - top;
    // True when this call continues a text that an earlier one left unfinished. It is read before
    // the state changes below, because the filter needs the state on entry.
    const bool byFlag = !PrintFinished();
    if (PrintFinished()) LastChar = 0;
    double extraHeight = 0;
    const int textLength = RichEdit->TextLength(width);
    // Text is left over when next is below textLength; only then is stretching considered.
    int next = RichEdit->FormatRange(width, height, LastChar);
    TQRCustomBand* band = ParentBand();
    if (textLength > next && AutoStretch() && band && textLength > 0) {
        // Stays false if the band cannot take the rest, so that the next Print resumes at LastChar
        // instead of starting again.
        SetPrintFinished(false);
        // Grows while text is left: a band grown past the text would only leave a gap.
        while (textLength > next && band->CanExpand(10)) {
            // The result replaces extraHeight instead of being added to it, so it is taken as the
            // band's whole growth so far. The height and the fitting range are then worked out
            // again from it.
            extraHeight = band->ExpandBand(10);
            height = yPos(*this, size.Top + OfsY + size.Height + extraHeight) - top;
            next = RichEdit->FormatRange(width, height, LastChar);
        }
        LastChar = renderRange(LastChar, width, height, extraHeight, OfsX, OfsY, byFlag);
        if (textLength <= LastChar) {
            LastChar = textLength;
            SetPrintFinished(true);
        }
        return;
    }
    // The background goes under the text and the frame over it.
    const QRectF box = PrintRect(OfsX, OfsY);
    PaintBackground(box);
    // Reached when the rest fits or the control may not stretch. In the second case the text that
    // does not fit is cut, since the finished state set below sends the next Print back to
    // character 0.
    LastChar = renderRange(LastChar, width, height, extraHeight, OfsX, OfsY, byFlag);
    SetPrintFinished(true);
    PaintFrame(box);
}

// Draws the lines from FirstChar that fit in Height and returns the index after them, which Print
// stores in LastChar. Width and Height are in pixels, ExtraHeight in the units of the control's
// size.
int TJxQRCustomRichText::renderRange(int FirstChar, double Width, double Height, double ExtraHeight,
                                     int OfsX, int OfsY, bool ByFlag)
{
    const int end = RichEdit->FormatRange(Width, Height, FirstChar);
    const QVector<qr::RichLine>& lines = RichEdit->Layout(Width);
    const int firstLine = RichEdit->LineOfChar(Width, FirstChar);
    const int endLine = RichEdit->LineOfChar(Width, end);
    const TQRPrintableSize& size = Size();
    const qr::PagePicture part =
        linesPicture(lines, firstLine, endLine, size.Width, size.Height + ExtraHeight);
    QRectF box = PrintRect(OfsX, OfsY);
    box.setHeight(size.Height + ExtraHeight);
    // Without a canvas nothing is drawn, but the filter below still gets its range. The box is
    // passed with each text and includes the band's growth.
    if (qr::PagePicture* page = Canvas())
        for (const qr::PageItem& item : part.Items())
            page->Text(box.left() + item.rect.left(), box.top() + item.rect.top(),
                       part.Fonts().At(item.font), taLeftJustify, item.text, box);
    TJxQRDocumentFilter* filter = DocumentExportFilter(*this);
    // Outside a document export the work ends here, before the bitmap and RTF are built.
    if (!filter) return end;
    // At least one pixel each way: a QImage with a zero side is null and cannot be painted on.
    QImage bitmap(std::max(1, xPos(*this, size.Width)), std::max(1, yPos(*this, size.Height + ExtraHeight)),
                  QImage::Format_RGB32);
    // 96 / 0.0254 is 3779.5, rounded to whole dots per metre.
    bitmap.setDotsPerMeterX(3780); // the engine's 96 per inch
    bitmap.setDotsPerMeterY(3780);
    bitmap.fill(ToQColor(RichEdit->Color()));
    {
        // The block ends the painter before the bitmap is handed on.
        QPainter painter(&bitmap);
        part.Replay(painter, TQRPrinter::Factor);
    }
    const QByteArray rtf = RichEditRangeToRTF(*RichEdit, Width, FirstChar, end);
    PassRichTextToFilter(*this, *filter, bitmap, rtf, size.Left + OfsX, size.Top + OfsY, ByFlag);
    return end;
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TJxQRImage::Print(int OfsX, int OfsY)
{
    // The filter is served before the inherited Print, so the flag it gets is the state on entry.
    PassImageToFilter(*this, OfsX, OfsY, !PrintFinished());
    TQRImage::Print(OfsX, OfsY);
}

void TJxQRDBImage::Print(int OfsX, int OfsY)
{
    PassImageToFilter(*this, OfsX, OfsY, !PrintFinished());
    TQRDBImage::Print(OfsX, OfsY);
}

// ---------------------------------------------------------------------------------------------
// Handing over

TJxQRDocumentFilter* DocumentExportFilter(const TQRPrintable& Control)
{
    if (!Control.Enabled()) return nullptr;
    const TCustomQuickRep* report = Control.ParentReport();
    if (!report || !report->Exporting()) return nullptr;
    // The cast gives null for a missing filter and for one of another class, so callers need a
    // single test.
    return dynamic_cast<TJxQRDocumentFilter*>(report->ExportFilter());
}

bool IsDocumentExport(const TQRPrintable& Control)
{
    return DocumentExportFilter(Control) != nullptr;
}

void PassImageToFilter(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag)
{
    if (TJxQRDocumentFilter* filter = DocumentExportFilter(Control))
        filter->ExportImageControl(Control, OfsX, OfsY, ByFlag);
}

void PassRichTextToFilter(TQRPrintable& Control, TJxQRDocumentFilter& Filter, const QImage& Graphic,
                          const QByteArray& Stream, double X, double Y, bool ByFlag)
{
    Filter.WriteRichText(Control, Graphic, Stream, X, Y, ByFlag);
}

namespace
{

// Text escaped for RTF: the control characters of the format, Windows-1252 characters above 127 as
// \'hh and the others as \uN?.
QString rtfEscape(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 128) {
            out += c;
        } else if (const int code = vcl::AnsiCode(c); code >= 0) {
            // For example é becomes \'e9.
            out += QStringLiteral("\\'%1").arg(code, 2, 16, QChar(u'0'));
        } else {
            // RTF takes the number as a signed 16-bit value, so U+FFFD, 65533, is written as -3.
            // The question mark is what a reader without Unicode support shows.
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        }
    }
    return out;
}

// Entries are only appended, so an index already written into the body stays valid while the list
// grows.
template <class T> int indexIn(QList<T>& list, const T& value)
{
    qsizetype at = list.indexOf(value);
    if (at < 0) {
        list.append(value);
        at = list.size() - 1;
    }
    return int(at);
}

} // namespace

QByteArray RichEditRangeToRTF(TJxQRRichEdit& Editor, double Width, int FirstChar, int EndChar)
{
    const QVector<qr::RichLine>& lines = Editor.Layout(Width);
    const int first = Editor.LineOfChar(Width, FirstChar);
    const int end = Editor.LineOfChar(Width, EndChar);
    const QString alignment = Editor.Alignment() == taRightJustify ? QStringLiteral("\\qr")
                              : Editor.Alignment() == taCenter     ? QStringLiteral("\\qc")
                                                                   : QStringLiteral("\\ql");
    QList<QString> fonts;
    QList<TColor> colours;
    // The body is built before the header, because the font and colour tables are known only after
    // all runs have been visited.
    QString body;
    for (int i = first; i < end && i < lines.size(); ++i) {
        // Paragraphs are separated, not ended: a last \par would add an empty paragraph.
        if (i > first) body += QStringLiteral("\\par\r\n");
        body += QStringLiteral("\\pard%1 ").arg(alignment);
        for (const qr::RichRun& run : lines[i].runs) {
            const TFont& font = run.font;
            // Sizes are in half points: 10.5 points gives \fs21. Colours count from 1, as entry 0
            // of the table is the reader's default colour. A first run in Arial 10 therefore opens
            // with {\f0\fs20\cf1.
            body += QStringLiteral("{\\f%1\\fs%2\\cf%3")
                        .arg(indexIn(fonts, font.Name()))
                        .arg(std::lround(font.PointSizeF() * 2))
                        .arg(indexIn(colours, ColorToRGB(font.Color())) + 1);
            if (font.HasStyle(fsBold)) body += QStringLiteral("\\b");
            if (font.HasStyle(fsItalic)) body += QStringLiteral("\\i");
            if (font.HasStyle(fsUnderline)) body += QStringLiteral("\\ul");
            if (font.HasStyle(fsStrikeOut)) body += QStringLiteral("\\strike");
            // The space ends the last control word and is not part of the text; the closing brace
            // ends the run's styles, so they do not reach the next run.
            body += u' ' + rtfEscape(run.text) + u'}';
        }
    }
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    // A semicolon ends a font entry, so it is removed from the name itself.
    for (int i = 0; i < fonts.size(); ++i)
        rtf += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(rtfEscape(fonts[i]).remove(u';'));
    // The lone semicolon is the empty entry 0 that makes the colour numbers above start at 1.
    rtf += QStringLiteral("}{\\colortbl;");
    for (TColor c : colours)
        rtf += QStringLiteral("\\red%1\\green%2\\blue%3;")
                   .arg(GetRValue(c))
                   .arg(GetGValue(c))
                   .arg(GetBValue(c));
    rtf += QStringLiteral("}\r\n") + body + u'}';
    // Nothing is lost here, as rtfEscape has already turned characters above 127 into ASCII
    // sequences in both the body and the font names.
    return rtf.toLatin1();
}
