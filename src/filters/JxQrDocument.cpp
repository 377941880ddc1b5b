/*
 * Turns the report engine's text and control output into one document, leaving the format-specific
 * fragments to the writer derived from it. Start takes the page data from printer and report and
 * opens the document; Finish closes it. In between, control output collects in BandBuffer and
 * WritePanelBox puts it behind the band's box, called by EndBand for a band that BeginBand
 * announced, else by WriteBandWhenLast at the band's last control; printingBand_ decides which.
 * Positions arrive in report units and pass through ConvertX and ConvertY, text extents are screen
 * pixels and pass through PointToDevice. A text control needs the order BeginTextBlock, TextOut
 * per line, ExportTextControl.
 */
#include "filters/JxQrDocument.h"

#include "filters/JxQrConsts.h"
#include "platform/db/DataSet.h"
#include "platform/report/Jpeg.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/report/RichText.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QFileInfo>
#include <QIODevice>
#include <QPainter>

#include <cmath>

namespace
{

const QString CRLF = QStringLiteral("\r\n");

// A negative AnsiCode marks a character without a place in the code page; one such character is
// enough to fail the text, and an empty text fits.
bool fitsCodePage(const QString& text)
{
    for (const QChar c : text)
        if (vcl::AnsiCode(c) < 0) return false;
    return true;
}

// The wording says that the file was saved, so Finish asks for it after a completed save and with
// a count above 0.
QString replacedTextsMessage(int count)
{
    if (count == 1)
        return QStringLiteral("Se guardó el archivo, pero 1 texto tenía caracteres que no caben en la "
                              "página de códigos Windows-1252 del archivo: se escribieron como \"?\".");
    return QStringLiteral("Se guardó el archivo, pero %1 textos tenían caracteres que no caben en la "
                          "página de códigos Windows-1252 del archivo: se escribieron como \"?\".")
        .arg(count);
}

// Turns the kept DefaultFont back into a font object, which WriteRichText needs for layout,
// measuring and TextOut.
TFont fontOf(const TJxQrFontAttrib& attrib)
{
    TFont font(attrib.Name, attrib.Size, attrib.Style, attrib.Color);
    font.SetCharset(attrib.Charset);
    font.SetPitch(attrib.Pitch);
    return font;
}

// The colour that shows around a picture or shape; white for a control without a parent.
TColor parentColor(const TQRPrintable& control)
{
    return control.Parent() ? control.Parent()->Color() : clWhite;
}

// Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. std::lround, used by ConvertX and ConvertY without a printer, would give 3 and
// 4.
double roundEven(double value)
{
    return std::nearbyint(value);
}

} // namespace

QString ProducerText()
{
    return QStringLiteral("JxQRFilters V2.11 for QuickReport (%1)").arg(QStringLiteral(JXQR_MAKER_ADDRESS));
}

QImage::Format ImageFormatOf(TPixelFormat PixelFormat)
{
    switch (PixelFormat) {
    case pf1bit:
        return QImage::Format_Mono;
    // QImage has no 4-bit format, so 4-bit pictures share the 8-bit indexed one.
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_RGB888;
    case pfDevice:
    case pf32bit:
    case pfCustom:
        return QImage::Format_RGB32;
    }
    // Reached by a value outside the enumerators above.
    return QImage::Format_RGB32;
}

TJxQRDocumentFilter::~TJxQRDocumentFilter() = default;

// ---------------------------------------------------------------------------------------------
// The page protocol

void TJxQRDocumentFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    TJxQRExportFilter::Start(PaperWidth, PaperHeight, Font);
    SetWorkFileName(FileName());
    TextLines = std::make_unique<QStringList>();
    InTextBlock = false;
    BandBufferOpen = false;
    const TQRPrinter* printer = QRPrinter();
    ReportTitle = printer ? printer->Title() : QString();
    PageCount = printer ? printer->PageCount() : 0;
    // Zero first: a writer's converter may measure from the page height once it is known.
    PageHeight = 0;
    PageHeight = ConvertY(PaperHeight);
    PageWidth = ConvertX(PaperWidth);
    DefaultFont = FontAttribOf(Font);
    PageFrame.reset();
    PageMargins = TJxQrPageMargins();
    if (const TCustomQuickRep* report = Report()) {
        // A copy, so that the writer's frame does not depend on the report's own; without a report
        // it stays null and the margins stay 0.
        PageFrame = std::make_unique<TQRFrame>(report->Frame());
        const TQRPage& page = report->Page();
        PageMargins = TJxQrPageMargins{ConvertX(page.LeftMargin()), ConvertY(page.TopMargin()),
                                       ConvertX(page.RightMargin()), ConvertY(page.BottomMargin())};
    }
    // The handler runs with title, sizes and margins already filled in, but before BeginDocument
    // has written the document's start.
    if (GlobalExportSettings && GlobalExportSettings->OnBeginJob) GlobalExportSettings->OnBeginJob(this);
    BeginDocument();
}

void TJxQRDocumentFilter::TextOut(double X, double Y, const TFont& Font, TColor BGColor,
                                  TAlignment Alignment, const QString& Text)
{
    if (!PageWorkAllowed()) return;
    TJxQrTextRec rec;
    rec.Pos = TJxQrExtPoint{ConvertX(X), ConvertY(Y)};
    const QSize extent = TextExtent(Font, Text);
    // The extent is measured in screen pixels, so it goes through PointToDevice and not through
    // ConvertX and ConvertY like the position.
    rec.Extent = PointToDevice(QPoint(extent.width(), extent.height()));
    rec.Font = FontAttribOf(Font);
    rec.BGColor = BGColor;
    rec.Alignment = Alignment;
    rec.Text = EscapeText(Text);
    // ClippedTextOut leaves its box here for the time of the call. A box without width or height
    // counts as no clip.
    if (!textClip_.isEmpty()) {
        rec.Clipped = true;
        rec.Clip = RectToDevice(
            MakeExtRect(textClip_.left(), textClip_.top(), textClip_.width(), textClip_.height()));
    }
    // Checks the text as given, before EscapeText, and counts texts, not characters: one text with
    // three unknown characters adds 1.
    if (!KeepsEveryCharacter() && !fitsCodePage(Text)) ++replacedTexts_;
    WriteTextItem(rec);
    // ExportTextControl works out the height of the control's box from this count.
    ++TextCount;
    TJxQRExportFilter::TextOut(X, Y, Font, BGColor, Alignment, Text);
}

void TJxQRDocumentFilter::ClippedTextOut(double X, double Y, const TFont& Font, TColor BGColor,
                                         TAlignment Alignment, const QString& Text, const QRectF& Clip)
{
    // Clears the clip on leaving, also when TextOut throws; otherwise the next plain TextOut would
    // be cut to this box.
    struct ClipScope {
        QRectF& clip;
        ~ClipScope() { clip = QRectF(); }
    } scope{textClip_};
    textClip_ = Clip;
    TextOut(X, Y, Font, BGColor, Alignment, Text);
}

QSize TJxQRDocumentFilter::TextExtent(const TFont& Font, const QString& Text)
{
    return GetTextExtent(Font, Text);
}

void TJxQRDocumentFilter::Finish()
{
    // Taken once at the start, so that closing the document and the warning at the end rest on the
    // same answer. After an abort EndDocument and the warning are skipped, while OnEndJob and the
    // clean-up still run.
    const bool written = !Aborted();
    if (written) EndDocument();
    if (GlobalExportSettings && GlobalExportSettings->OnEndJob) GlobalExportSettings->OnEndJob(this);
    // Released after EndDocument and the handler, which may still use it; BeginTextBlock and
    // FlushTextLines test for null.
    TextLines.reset();
    PageFrame.reset();
    printingBand_ = nullptr;
    TJxQRExportFilter::Finish();
    if (written && replacedTexts_ > 0) ReportWarning(this, replacedTextsMessage(replacedTexts_));
}

// ---------------------------------------------------------------------------------------------
// Conversions

double TJxQRDocumentFilter::XFactor() const
{
    const TQRPrinter* printer = QRPrinter();
    // A factor of 0 or less is passed over for the engine's constant, so callers can divide by the
    // result, as ExportTextControl does.
    return printer && printer->XFactor() > 0 ? printer->XFactor() : TQRPrinter::Factor;
}

double TJxQRDocumentFilter::YFactor() const
{
    const TQRPrinter* printer = QRPrinter();
    return printer && printer->YFactor() > 0 ? printer->YFactor() : TQRPrinter::Factor;
}

TJxQrExtRect TJxQRDocumentFilter::RectToDevice(const TJxQrExtRect& R)
{
    // ConvertY serves for the top and for the height alike. That holds while it merely scales; a
    // writer whose ConvertY measures from the bottom of the page must override this method too, or
    // heights would be turned over as well.
    return MakeExtRect(ConvertX(R.Left), ConvertY(R.Top), ConvertX(R.Width), ConvertY(R.Height));
}

TJxQrExtPoint TJxQRDocumentFilter::PointToDevice(QPoint P)
{
    // Here one screen pixel is one output unit; a writer with other units overrides this.
    return TJxQrExtPoint{double(P.x()), double(P.y())};
}

QString TJxQRDocumentFilter::EscapeText(const QString& S)
{
    return S;
}

double TJxQRDocumentFilter::ConvertX(double X)
{
    const TQRPrinter* printer = QRPrinter();
    // Without a printer the result is a whole number, halves rounded away from zero.
    return printer ? printer->XPos(X) : double(std::lround(X * TQRPrinter::Factor));
}

double TJxQRDocumentFilter::ConvertY(double Y)
{
    const TQRPrinter* printer = QRPrinter();
    return printer ? printer->YPos(Y) : double(std::lround(Y * TQRPrinter::Factor));
}

QString TJxQRDocumentFilter::FormatNumber(double Value)
{
    // Writes a whole number without decimals, halves to even: 10.5 becomes "10" and 11.5 becomes
    // "12".
    return QString::number(static_cast<qint64>(roundEven(Value)));
}

// ---------------------------------------------------------------------------------------------
// Band output

void TJxQRDocumentFilter::ResetBuffer()
{
    BandBufferOpen = true;
    BandBuffer.clear();
}

void TJxQRDocumentFilter::WriteOutput(const QString& Text)
{
    if (OutputStream) OutputStream->write(vcl::ToAnsi(Text));
}

void TJxQRDocumentFilter::WriteItemOutput(const QString& Text)
{
    if (!printingBand_) {
        WriteOutput(Text);
        return;
    }
    // Opened when closed, not cleared each time, so that the fragments gathered earlier for this
    // band are kept.
    if (!BandBufferOpen) ResetBuffer();
    BandBuffer += Text;
}

void TJxQRDocumentFilter::addToBand(const QString& fragment)
{
    // Gathers even when no band is printing; the fragment then waits for WriteBandWhenLast, or for
    // the next BeginBand, which writes it out.
    if (!BandBufferOpen) ResetBuffer();
    BandBuffer += fragment + CRLF;
}

void TJxQRDocumentFilter::WriteBandWhenLast(QObject* Control, bool ByFlag)
{
    // While printingBand_ is set, EndBand writes the box; doing it here too would write the box
    // twice and split the band's content. The cast and the use of ParentBand below rely on
    // IsLastControlInBand being true just for a printable that lies in a band.
    if (printingBand_ || !IsLastControlInBand(Control, ByFlag)) return;
    const TQRCustomBand* band = static_cast<TQRPrintable*>(Control)->ParentBand();
    WritePanelBox(*band, RectToDevice(BandExtRect(*band)));
}

void TJxQRDocumentFilter::BeginBand(TQRCustomBand& Band)
{
    if (!PageWorkAllowed()) return;
    // What controls outside any band left behind goes first, without a box of its own.
    if (!BandBuffer.isEmpty()) WriteOutput(BandBuffer);
    // Must follow the write above, since it empties the buffer.
    ResetBuffer();
    bandBackgrounds_.clear();
    printingBand_ = &Band;
}

void TJxQRDocumentFilter::EndBand(TQRCustomBand& Band)
{
    // Ignores the end of a band that BeginBand did not take up, for example because page work was
    // not allowed then.
    if (printingBand_ != &Band) return;
    // Cleared even when nothing gets written below, so that later texts are not gathered for a
    // band that is over.
    printingBand_ = nullptr;
    if (PageWorkAllowed()) WritePanelBox(Band, RectToDevice(BandExtRect(Band)));
}

void TJxQRDocumentFilter::WritePanelBox(const TQRCustomBand& Band, const TJxQrExtRect& Rect)
{
    if (Aborted()) return;
    // With OptimizeBackground a white band needs no fill; if it has no frame side either, no box
    // is written at all and just the gathered content follows.
    const bool paintBackground = !OptimizeBackground || ColorToRGB(Band.Color()) != clWhite;
    if (Band.Frame().AnySide() || paintBackground)
        WriteOutput(WriteFrameBox(Rect, Band.Color(), Band.Frame(), paintBackground, false, true, true) +
                    CRLF);
    // The order makes the layers: band box, then the controls' backgrounds, then texts and
    // pictures. Backgrounds written after BandBuffer would cover the texts.
    WriteOutput(bandBackgrounds_);
    bandBackgrounds_.clear();
    WriteOutput(BandBuffer);
    // Closed as well as emptied, so that the next fragment starts a fresh buffer.
    BandBufferOpen = false;
    BandBuffer.clear();
}

void TJxQRDocumentFilter::FlushTextLines()
{
    // Appends to BandBuffer without opening it, so the caller must have done that, or a later
    // ResetBuffer drops the lines. The list itself is kept until BeginTextBlock clears it.
    if (!TextLines) return;
    for (const QString& line : std::as_const(*TextLines))
        BandBuffer += line + CRLF;
}

// ---------------------------------------------------------------------------------------------
// Text blocks

void TJxQRDocumentFilter::BeginTextBlock(QObject* Control, int, int)
{
    if (!PageWorkAllowed()) return;
    InTextBlock = true;
    // Counting starts anew for each control, since ExportTextControl takes TextCount as this
    // control's number of lines.
    TextCount = 0;
    if (TextLines) TextLines->clear();
    TextBlockControl = Control;
    if (!BandBufferOpen) ResetBuffer();
}

void TJxQRDocumentFilter::ExportTextControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag)
{
    if (!PageWorkAllowed()) return;
    TextBlockControl = nullptr;
    InTextBlock = false;
    TJxQrExtRect r = ControlExtRect(Control, OfsX, OfsY);
    const TCustomQuickRep* report = Control.ParentReport();
    const TQRPrinter* printer = report ? report->QRPrinter() : nullptr;
    // The control's own report has the first say, then the filter's printer, then the engine's
    // constant.
    const double yFactor = printer && printer->YFactor() > 0 ? printer->YFactor() : YFactor();
    const int lineHeight = GetTextExtent(Control.Font(), QStringLiteral("W")).height();
    // Lines times pixel height plus 2 pixels, brought to report units: 3 lines of 16 pixels at a
    // factor of 2 give (48 + 2) / 2 = 25.
    const double height = (double(lineHeight) * TextCount + 2) / yFactor;
    const double controlHeight = Control.Size().Height;
    const bool fixedHeight = height < controlHeight;
    // The box grows to hold several lines: 25 units of text in a control 20 high make it 25 high.
    // A single line keeps the control's height even when the text is taller. Text lower than the
    // control also keeps it, with fixedHeight set.
    if (height >= controlHeight && TextCount != 1) r.Height = height;
    if (!BandBufferOpen) ResetBuffer();
    BandBuffer += WriteFrameBox(RectToDevice(r), Control.Color(), Control.Frame(),
                                NeedsBackground(Control, OptimizeBackground), true, fixedHeight, true) +
                  CRLF;
    // After the box, so that the lines lie over it.
    FlushTextLines();
    WriteBandWhenLast(&Control, ByFlag);
}

void TJxQRDocumentFilter::WriteRichText(TQRPrintable& Control, const QImage& Graphic,
                                        const QByteArray& Stream, double X, double Y, bool ByFlag)
{
    if (!PageWorkAllowed()) return;
    if (!BandBufferOpen) ResetBuffer();
    // Each line goes out in the document's default font; the fonts and colours of the single runs
    // are dropped.
    const TFont font = fontOf(DefaultFont);
    qr::RichLayout layout;
    // Laid out at the picture's pixel width, so that lines break to the width of the box that was
    // printed.
    const QVector<qr::RichLine>& lines =
        layout.Layout(vcl::FromAnsi(Stream), font, taLeftJustify, Graphic.width());
    double lineY = Y;
    for (const qr::RichLine& line : lines) {
        QString text;
        for (const qr::RichRun& run : line.runs)
            text += run.text;
        // Each laid-out line is a text block of its own, so TextCount is 1 when ExportTextControl
        // sizes its box.
        BeginTextBlock(&Control, int(roundEven(X)), int(roundEven(lineY)));
        TextOut(X, lineY, font, clNone, taLeftJustify, text);
        // Offsets are counted from the control's own place: with X at 30 and Left at 10, OfsX is
        // 20.
        ExportTextControl(Control, int(roundEven(X - Control.Size().Left)),
                          int(roundEven(lineY - Control.Size().Top)), false);
        // The added W keeps the measured text from being empty, so that a blank line still moves
        // the next one down.
        lineY += 2.0 * GetTextExtent(font, text + u'W').height();
    }
    WriteBandWhenLast(&Control, ByFlag);
}

// ---------------------------------------------------------------------------------------------
// Pictures and shapes

void TJxQRDocumentFilter::ExportGraphic(QObject* AObject, const QImage& Graphic, double Left, double Top,
                                        bool UniqueImage, bool ByFlag)
{
    if (!PageWorkAllowed()) return;
    addToBand(WriteBitmap(AObject, &Graphic, RectToDevice(GraphicExtRect(Graphic, Left, Top)), UniqueImage));
    WriteBandWhenLast(AObject, ByFlag);
}

namespace
{

// Whether a picture control of the filters' own (subclasses of the engine's picture controls) is
// drawn at its own pixel size.
bool unstretchedFilterPicture(const TQRPrintable& control)
{
    // The classes are recognised by name, without including their header. Renaming one, or
    // removing its Q_OBJECT, would make this false without a compile error.
    if (control.inherits("TJxQRImage"))
        if (const auto* image = qobject_cast<const TQRImage*>(&control)) return !image->Stretch();
    if (control.inherits("TJxQRDBImage"))
        if (const auto* image = qobject_cast<const TQRDBImage*>(&control)) return !image->Stretch();
    return false;
}

} // namespace

void TJxQRDocumentFilter::ExportImageControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag)
{
    if (!PageWorkAllowed()) return;
    TJxQrExtRect r = RectToDevice(ControlExtRect(Control, OfsX, OfsY));
    // Left and Top stay as converted; the size is replaced by the control's pixel size, so that an
    // unstretched picture is not scaled with the page.
    if (unstretchedFilterPicture(Control)) {
        const TJxQrExtPoint size = PointToDevice(QPoint(Control.Width(), Control.Height()));
        r.Width = size.X;
        r.Height = size.Y;
    }
    // A null picture tells the writer to fetch it from the control, for which ImageControlToBitmap
    // is there; ExportGraphic hands over a ready picture instead.
    addToBand(WriteBitmap(&Control, nullptr, r, true));
    WriteBandWhenLast(&Control, ByFlag);
}

void TJxQRDocumentFilter::ExportShape(TQRShape& Shape, int OfsX, int OfsY, bool ByFlag)
{
    if (!PageWorkAllowed()) return;
    // Kept in report units, because ShapeAsFrame still shifts the box before it converts it.
    const TJxQrExtRect r = ControlExtRect(Shape, OfsX, OfsY);
    const TQRShapeType kind = Shape.Shape();
    const bool plainRectangle =
        kind == qrsRectangle && (Shape.Brush().Style == bsSolid || Shape.Brush().Style == bsClear);
    // A box with straight sides can express neither a circle nor a hatched fill, so these go out
    // as pictures; solid or clear rectangles and the line shapes become frames.
    if (kind == qrsCircle || (kind == qrsRectangle && !plainRectangle)) {
        addToBand(WriteShapeBitmap(Shape, RectToDevice(r)));
    } else {
        // The control's own frame is separate from the shape's outline and goes first, without a
        // painted background, so the shape lies over it.
        if (Shape.Frame().AnySide())
            addToBand(
                WriteFrameBox(RectToDevice(r), parentColor(Shape), Shape.Frame(), false, false, true, true));
        addToBand(ShapeAsFrame(Shape, r));
    }
    WriteBandWhenLast(&Shape, ByFlag);
}

void TJxQRDocumentFilter::ExportBackground(TQRPrintable& Control, const QRectF& Box)
{
    if (!PageWorkAllowed()) return;
    const TJxQrExtRect rect = RectToDevice(MakeExtRect(Box.left(), Box.top(), Box.width(), Box.height()));
    const QString box = WriteFrameBox(rect, Control.Color(), TQRFrame(), true, false, true, true) + CRLF;
    // Held back while a band prints, because the band's box is not written yet and would cover it.
    // Otherwise written at once, ahead of what still waits in BandBuffer.
    if (printingBand_)
        bandBackgrounds_ += box;
    else
        WriteOutput(box);
}

QString TJxQRDocumentFilter::ShapeAsFrame(const TQRShape& Shape, TJxQrExtRect R)
{
    // The pen becomes the frame's line, and the switch below picks which sides are drawn.
    TQRFrame frame;
    frame.Parent = Shape.Frame().Parent;
    frame.Color = Shape.Pen().Color;
    frame.Width = Shape.Pen().Width;
    frame.Style = Shape.Pen().Style;
    bool fill = false;
    const int width = Shape.Width();
    const int height = Shape.Height();
    const bool thinPen = Shape.Pen().Width < 2;
    switch (Shape.Shape()) {
    case qrsRectangle:
        frame.DrawTop = true;
        // A rectangle 1 or 2 pixels high shrinks to its top line, as separate sides would run into
        // each other; one 1 pixel wide leaves out the right side.
        frame.DrawBottom = frame.DrawLeft = height > 2;
        frame.DrawRight = frame.DrawLeft && width > 1;
        // Two pixels high with a thin pen: one line of width 2 stands for both edges.
        if (height == 2 && thinPen) frame.Width = 2;
        fill = Shape.Brush().Style == bsSolid;
        break;
    case qrsCircle:
        break;
    case qrsVertLine:
        // The line runs down the middle of the box: Left 10 and Width 8 put it at 14. R is a copy,
        // so the caller's box is unchanged.
        R.Left += R.Width / 2;
        frame.DrawLeft = true;
        break;
    case qrsHorLine:
        R.Top += R.Height / 2;
        frame.DrawTop = true;
        break;
    case qrsTopAndBottom:
        R.Height += YFactor();
        frame.DrawTop = true;
        frame.DrawBottom = height > 1;
        if (height == 1 && thinPen) frame.Width = 2;
        break;
    case qrsRightAndLeft:
        frame.DrawLeft = true;
        frame.DrawRight = width > 1;
        break;
    }
    // Must come after the switch, which sets the sides; a clear pen removes the outline but leaves
    // a solid fill.
    if (Shape.Pen().Style == psClear) frame.SetAll(false);
    return WriteFrameBox(RectToDevice(R), Shape.Brush().Color, frame, fill, false, true, true);
}

namespace
{

// The picture a TQRDBImage's field stands for: its blob, or the picture file its text names (".bmp"
// when the name has no extension; a missing file gives a 1 by 1 bitmap).
QImage fieldPicture(const TQRDBImage& control)
{
    const db::TField* field = control.Field();
    if (!field) return QImage();
    // Fields of other types hold a file name instead of the picture's bytes.
    if (field->DataType() == db::TFieldType::ftBlob || field->DataType() == db::TFieldType::ftGraphic)
        return control.CurrentImage();
    QFileInfo file(field->AsString());
    QString path = file.absoluteFilePath();
    // A name such as "logo" is looked up as "logo.bmp"; a relative one is taken from the current
    // directory.
    if (file.suffix().isEmpty()) path += QStringLiteral(".bmp");
    file.setFile(path);
    if (!file.exists()) {
        // Not null, so ImageControlToBitmap still draws it: stretched it turns the whole control
        // white, unstretched it is a single white pixel.
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::white);
        return dot;
    }
    try {
        // Matches "jpg" in either case; other extensions, "jpeg" included, go through TPicture.
        if (file.suffix().toLower() == QLatin1String("jpg")) {
            TJPEGImage jpeg;
            jpeg.LoadFromFile(path);
            return jpeg.Bitmap();
        }
        TPicture picture;
        picture.LoadFromFile(path);
        return picture.Image();
    } catch (const Exception&) {
        // A file that cannot be loaded leaves the control blank in its parent's colour and lets
        // the export go on.
        return QImage();
    }
}

} // namespace

QImage TJxQRDocumentFilter::ImageControlToBitmap(const TQRPrintable& Control, TPixelFormat PixelFormat) const
{
    QImage graphic;
    bool stretch = false;
    bool center = false;
    if (const auto* image = qobject_cast<const TQRImage*>(&Control)) {
        graphic = image->Picture().Image();
        stretch = image->Stretch();
        center = image->Center();
    } else if (const auto* dbImage = qobject_cast<const TQRDBImage*>(&Control)) {
        graphic = fieldPicture(*dbImage);
        stretch = dbImage->Stretch();
        center = dbImage->Center();
    } else {
        return QImage();
    }
    // At least 1 by 1, since a QImage without width or height is null and cannot be painted on.
    const int width = std::max(1, Control.Width());
    const int height = std::max(1, Control.Height());
    // Drawn in 32 bits and reduced at the end, because QPainter cannot paint on an indexed image.
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(ToQColor(parentColor(Control)));
    if (!graphic.isNull()) {
        QPainter painter(&bitmap);
        // Stretching fills the box without keeping proportions and takes precedence over centring.
        if (stretch) {
            painter.drawImage(QRect(0, 0, width, height), graphic);
        } else {
            // A picture 40 wide in a control 100 wide starts at 30; one 140 wide starts at -20 and
            // loses 20 on each side.
            const int x = center ? (width - graphic.width()) / 2 : 0;
            const int y = center ? (height - graphic.height()) / 2 : 0;
            painter.drawImage(QPoint(x, y), graphic);
        }
    }
    return bitmap.convertToFormat(ImageFormatOf(PixelFormat));
}

QImage TJxQRDocumentFilter::ShapeToBitmap(const TQRShape& Shape, TPixelFormat PixelFormat) const
{
    const int width = std::max(1, Shape.Width());
    const int height = std::max(1, Shape.Height());
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(ToQColor(parentColor(Shape)));
    {
        // The block ends the painter before the bitmap is converted.
        QPainter painter(&bitmap);
        QPen pen(ToQColor(Shape.Pen().Color), Shape.Pen().Width, ToQtPenStyle(Shape.Pen().Style));
        painter.setPen(pen);
        painter.setBrush(QBrush(ToQColor(Shape.Brush().Color), ToQtBrushStyle(Shape.Brush().Style)));
        // A wide pen lies inside the box, as the preview draws it.
        const int penWidth = Shape.Pen().Width;
        // Shapes other than rectangles and circles draw nothing here and leave the plain
        // background.
        const auto draw = [&](const auto& box) {
            if (Shape.Shape() == qrsRectangle)
                painter.drawRect(box);
            else if (Shape.Shape() == qrsCircle)
                painter.drawEllipse(box);
        };
        // The pen is centred on the outline, so half its width is taken off each side: pen 4 in a
        // 100 by 50 box draws at (2, 2), 96 by 46, with its outer edge on the box. A thin pen
        // reaches one pixel beyond the given size, hence the 1 taken off.
        if (penWidth > 1)
            draw(QRectF(penWidth / 2.0, penWidth / 2.0, width - penWidth, height - penWidth));
        else
            draw(QRect(0, 0, width - 1, height - 1));
    }
    return bitmap.convertToFormat(ImageFormatOf(PixelFormat));
}

QImage TJxQRDocumentFilter::ScaleGraphicToDPI(const QImage& Graphic, int DPI)
{
    if (Graphic.isNull()) return QImage();
    // 72 DPI keeps the size; 100 pixels at 150 DPI give 208.33, rounded to 208.
    const double width = roundEven(Graphic.width() * double(DPI) / 72);
    const double height = roundEven(Graphic.height() * double(DPI) / 72);
    // A tiny picture can round away: 1 pixel at 36 DPI gives 0.5, which becomes 0.
    if (width <= 0 || height <= 0) return QImage();
    // Checked while the sizes are still doubles, so that a huge value is refused before the
    // conversion to int could overflow.
    CheckPictureSize(width, height);
    return Graphic.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TJxQRDocumentFilter::PictureAtImageDPI(const QImage& Graphic, int DPI)
{
    // Tested before the range, so that 0 and negative settings return the picture unchanged and do
    // not raise.
    if (DPI <= 0) return Graphic;
    if (!ImageDPIInRange(DPI)) throw Exception(ImageDPIOutOfRange(DPI));
    return ScaleGraphicToDPI(Graphic, DPI);
}

void TJxQRDocumentFilter::DoEncodeGraphicDone(QObject* AObject, int ObjectImageIndex)
{
    if (GlobalExportSettings && GlobalExportSettings->OnEncodeGraphicDone)
        GlobalExportSettings->OnEncodeGraphicDone(this, AObject, ObjectImageIndex);
}
