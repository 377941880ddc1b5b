/*
 * Holds what the export filters share: range checks with their messages, the settings of each
 * format, the page bookkeeping of the base filter, picture saving, and helpers for text, colour,
 * geometry and messages. StartExportSettings creates the one GlobalExportSettings object; building
 * it registers the filter classes with the export library, and EndExportSettings takes them out
 * again by deleting it. The page events and the message handler are looked up in that object,
 * which may be null, so each use here tests it first. In the base filter, NewPage raises the page
 * number and EndPage records it as ended, and PageWorkAllowed compares the two to tell whether a
 * page is open.
 */
#include "filters/JxQrExport.h"

#include "filters/JxQrConsts.h"
#include "platform/report/Jpeg.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPen>
#include <QSaveFile>

#include <clocale>
#include <cmath>
#include <cstdio>

// Moves a value outside the range to the nearest limit without a message. Use
// JPEGQualityOutOfRange where the user should be told instead.
int ClampJPEGQuality(int quality)
{
    return std::clamp(quality, MinJPEGQuality, MaxJPEGQuality);
}

bool ImageDPIInRange(int value)
{
    return value == -1 || (value >= MinImageDPI && value <= MaxImageDPI);
}

// A NaN fails both comparisons and so counts as out of range.
bool XScaleFactorInRange(double value)
{
    return value >= MinXScaleFactor && value <= MaxXScaleFactor;
}

QString ImageDPIOutOfRange(int value)
{
    return QStringLiteral("Image DPI %1 is out of range: it must be -1 (the picture's own size) or a whole "
                          "number from %2 to %3")
        .arg(value)
        .arg(MinImageDPI)
        .arg(MaxImageDPI);
}

QString XScaleFactorOutOfRange(double value)
{
    // The numbers appear in the user's own format. Fifteen significant digits show a typed 0.1 as
    // 0.1, without the binary remainder.
    return QStringLiteral("XScaleFactor %1 is out of range: it must be a number from %2 to %3")
        .arg(QLocale().toString(value, 'g', 15), QLocale().toString(MinXScaleFactor),
             QLocale().toString(MaxXScaleFactor));
}

QString JPEGQualityOutOfRange(const QString& field, int value)
{
    return QStringLiteral("%1 %2 is out of range: it must be a whole number from %3 to %4")
        .arg(field)
        .arg(value)
        .arg(MinJPEGQuality)
        .arg(MaxJPEGQuality);
}

// Takes doubles so that a huge scaled size can be compared before it is turned into an int, where
// it would overflow. A NaN fails the comparison and throws as well; there is no lower limit here.
void CheckPictureSize(double Width, double Height)
{
    if (Width <= MaxPicturePixels && Height <= MaxPicturePixels) return;
    throw Exception(QStringLiteral("The picture would be %1 by %2 pixels: no picture can be made larger "
                                   "than %3 pixels a side")
                        .arg(std::ceil(Width), 0, 'f', 0)
                        .arg(std::ceil(Height), 0, 'f', 0)
                        .arg(MaxPicturePixels));
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace
{

// Lists the property's name, not its value. For texts handled here, empty is the default and is
// left out.
void storeText(QStringList& list, const char* name, const QString& value)
{
    if (!value.isEmpty()) list << QString::fromLatin1(name);
}

// The fallback has to equal the value the field starts with. If the two drift apart, an untouched
// property is listed and one set to the fallback is missed. Both arguments must have the same
// type, since T is deduced from each.
template <class T> void storeChanged(QStringList& list, const char* name, const T& value, const T& fallback)
{
    if (value != fallback) list << QString::fromLatin1(name);
}

} // namespace

TJxQRDocumentFilterSettings::TJxQRDocumentFilterSettings()
    : creator_(LoadResString(JxQrConsts::SQuickReport))
{
}

// The default is a loaded text and not an empty one, so storeText would not do: a creator cleared
// by the user differs from the default and has to be listed.
bool TJxQRDocumentFilterSettings::IsCreatorStored() const
{
    return creator_ != LoadResString(JxQrConsts::SQuickReport);
}

QStringList TJxQRDocumentFilterSettings::StoredProperties() const
{
    QStringList list;
    storeText(list, "Author", author_);
    if (IsCreatorStored()) list << QStringLiteral("Creator");
    storeChanged(list, "ExportImages", exportImages_, true);
    storeChanged(list, "JPEGQuality", jpegQuality_, 100);
    storeText(list, "Keywords", keywords_);
    storeChanged(list, "ImageDPI", imageDPI_, -1);
    storeChanged(list, "ImagePixelFormat", imagePixelFormat_, pf24bit);
    storeChanged(list, "ExportRichText", exportRichText_, true);
    storeChanged(list, "OptimizeBackgroundPainting", optimizeBackgroundPainting_, true);
    storeText(list, "Subject", subject_);
    storeText(list, "Title", title_);
    return list;
}

TJxQRHTMLSettings::TJxQRHTMLSettings()
    : firstLinkText_(LoadResString(JxQrConsts::SFirst)), lastLinkText_(LoadResString(JxQrConsts::SLast)),
      nextLinkText_(LoadResString(JxQrConsts::SNext)), prevLinkText_(LoadResString(JxQrConsts::SPrevious))
{
}

// As with the creator, the default of the link texts comes from the resources, so a link text that
// was emptied on purpose counts as changed.
bool TJxQRHTMLSettings::IsFirstLinkTextStored() const
{
    return firstLinkText_ != LoadResString(JxQrConsts::SFirst);
}
bool TJxQRHTMLSettings::IsLastLinkTextStored() const
{
    return lastLinkText_ != LoadResString(JxQrConsts::SLast);
}
bool TJxQRHTMLSettings::IsNextLinkTextStored() const
{
    return nextLinkText_ != LoadResString(JxQrConsts::SNext);
}
bool TJxQRHTMLSettings::IsPrevLinkTextStored() const
{
    return prevLinkText_ != LoadResString(JxQrConsts::SPrevious);
}

QStringList TJxQRHTMLSettings::StoredProperties() const
{
    // The inherited names come first and this class appends its own; a property added to the base
    // is therefore listed here without further work.
    QStringList list = TJxQRDocumentFilterSettings::StoredProperties();
    storeText(list, "CSSFileName", cssFileName_);
    storeChanged(list, "ExportImageFormat", exportImageFormat_, ifJPG);
    if (IsFirstLinkTextStored()) list << QStringLiteral("FirstLinkText");
    if (IsLastLinkTextStored()) list << QStringLiteral("LastLinkText");
    if (IsNextLinkTextStored()) list << QStringLiteral("NextLinkText");
    if (IsPrevLinkTextStored()) list << QStringLiteral("PrevLinkText");
    storeText(list, "ImageDir", imageDir_);
    storeChanged(list, "GraphicNavUseWebdings", graphicNavUseWebdings_, false);
    storeChanged(list, "NavigatorType", navigatorType_, ntFixedToScreen);
    storeChanged(list, "OptimizeForIE", optimizeForIE_, true);
    storeChanged(list, "OutputStylesToCSSFile", outputStylesToCSSFile_, false);
    storeChanged(list, "PageEndLines", pageEndLines_, true);
    storeChanged(list, "RichTextEncodingType", richTextEncodingType_, rtImage);
    storeChanged(list, "SingleFile", singleFile_, false);
    storeChanged(list, "ShowNavigator", showNavigator_, true);
    storeChanged(list, "UseTextLinks", useTextLinks_, false);
    return list;
}

// Accepts JPEG and bitmap. Any other format is reported and the previous value stays, so the
// setter does not throw on it; the message has no sender because no filter is involved.
void TJxQRPDFSettings::SetExportImageFormat(TJxImageFormat value)
{
    if (value != ifJPG && value != ifBMP) {
        ReportError(nullptr, LoadResString(JxQrConsts::SPDFImageFormats));
        return;
    }
    exportImageFormat_ = value;
}

QStringList TJxQRPDFSettings::StoredProperties() const
{
    QStringList list = TJxQRDocumentFilterSettings::StoredProperties();
    storeChanged(list, "Compressed", compressed_, true);
    storeChanged(list, "CompressionMethod", compressionMethod_, cmMaxCompress);
    // The fallback here is ifBMP, while the HTML and RTF settings use ifJPG. It belongs to this
    // class and cannot be copied from the others.
    storeChanged(list, "ExportImageFormat", exportImageFormat_, ifBMP);
    storeChanged(list, "FontEncoding", fontEncoding_, feWinAnsiEncoding);
    storeChanged(list, "RichTextEncodingType", richTextEncodingType_, rtImage);
    return list;
}

// Works like the PDF setter: a refused format leaves the earlier choice in place and is reported
// with a text of its own.
void TJxQRRTFSettings::SetExportImageFormat(TJxImageFormat value)
{
    if (value != ifJPG && value != ifBMP) {
        ReportError(nullptr, LoadResString(JxQrConsts::SRTFImageFormats));
        return;
    }
    exportImageFormat_ = value;
}

QStringList TJxQRRTFSettings::StoredProperties() const
{
    QStringList list = TJxQRDocumentFilterSettings::StoredProperties();
    storeChanged(list, "ExportImageFormat", exportImageFormat_, ifJPG);
    return list;
}

QStringList TJxQRExcelSettings::StoredProperties() const
{
    // Starts from an empty list, without author, title and the other document properties.
    QStringList list;
    storeChanged(list, "ExportRichText", exportRichText_, true);
    storeChanged(list, "LineSpacing", lineSpacing_, lsOneBlank);
    storeChanged(list, "SetCellAttributes", setCellAttributes_, true);
    return list;
}

QStringList TJxQRTextSettings::StoredProperties() const
{
    QStringList list;
    storeChanged(list, "ExportRichText", exportRichText_, true);
    storeChanged(list, "LineSpacing", lineSpacing_, lsOneBlank);
    storeChanged(list, "PageBreaks", pageBreaks_, true);
    storeChanged(list, "PageEndLines", pageEndLines_, true);
    storeChanged(list, "SingleFile", singleFile_, true);
    // Listed unconditionally, even when the factor has not been changed.
    list << QStringLiteral("XScaleFactor");
    return list;
}

QStringList TJxQRBitmapSettings::StoredProperties() const
{
    QStringList list;
    storeChanged(list, "Monochrome", monochrome_, false);
    storeChanged(list, "PixelFormat", pixelFormat_, pf24bit);
    return list;
}

QStringList TJxQRJPEGSettings::StoredProperties() const
{
    // Builds on the bitmap list, so Monochrome and PixelFormat are covered before the JPEG
    // properties.
    QStringList list = TJxQRBitmapSettings::StoredProperties();
    storeChanged(list, "ProgressiveEncoding", progressiveEncoding_, true);
    storeChanged(list, "Quality", quality_, 100);
    return list;
}

QStringList TJxQRMetafileSettings::StoredProperties() const
{
    QStringList list;
    storeChanged(list, "FillUnusedArea", fillUnusedArea_, true);
    return list;
}

// Registers by way of the difference from the current set, so visibleFilters_ has to start out
// empty: a kind already in it would be taken as registered and skipped.
TJxQRExportSettings::TJxQRExportSettings(const TJxQRFilterClassTable& classes) : classes_(classes)
{
    SetVisibleFilters(TJxQRVisibleFilters::All());
}

// Going to the empty set removes the classes still registered, so the library is not left with
// entries of a settings object that is gone.
TJxQRExportSettings::~TJxQRExportSettings()
{
    SetVisibleFilters(TJxQRVisibleFilters());
}

// Only differences reach the library. Going from kinds 0 and 1 to kinds 1 and 2 removes 0, adds 2
// and leaves the registration of 1 alone. A kind without a class is skipped in both passes but
// still recorded as visible.
void TJxQRExportSettings::SetVisibleFilters(TJxQRVisibleFilters filters)
{
    const TJxQRVisibleFilters old = visibleFilters_;
    for (int i = 0; i < JxQRFilterKindCount; ++i) {
        const auto kind = static_cast<TJxQRFilterKind>(i);
        if (old.Contains(kind) && !filters.Contains(kind) && classes_[i])
            QRExportFilterLibrary().RemoveFilter(classes_[i]);
    }
    for (int i = 0; i < JxQRFilterKindCount; ++i) {
        const auto kind = static_cast<TJxQRFilterKind>(i);
        if (filters.Contains(kind) && !old.Contains(kind) && classes_[i])
            QRExportFilterLibrary().AddFilter(classes_[i]);
    }
    visibleFilters_ = filters;
}

TJxQRExportSettings* GlobalExportSettings = nullptr;

// A second call keeps the existing object and its settings. Calls are not counted, so a single
// EndExportSettings undoes any number of them.
void StartExportSettings()
{
    if (!GlobalExportSettings) GlobalExportSettings = new TJxQRExportSettings;
}

void EndExportSettings()
{
    // Deleting null does nothing, so this may run without a start. Resetting the pointer lets the
    // null tests elsewhere work and allows a new start.
    delete GlobalExportSettings;
    GlobalExportSettings = nullptr;
}

TJxQrFontAttrib FontAttribOf(const TFont& font)
{
    TJxQrFontAttrib attrib;
    attrib.Charset = static_cast<quint8>(font.Charset());
    attrib.Name = font.Name();
    attrib.Pitch = font.Pitch();
    // A font may carry a negative size; its magnitude is kept. FontRecord in the spreadsheet
    // writer multiplies the size into an unsigned word, where a negative value would wrap around.
    attrib.Size = std::abs(font.Size());
    attrib.Color = font.Color();
    attrib.Style = font.Style();
    return attrib;
}

// ---------------------------------------------------------------------------------------------
// The base of the filters

QString TJxQRExportFilter::GetDescription() const
{
    return QStringLiteral("Enhanced, WYSIWYG Export Filters");
}

QString TJxQRExportFilter::GetVendorName() const
{
    return QStringLiteral(JXQR_VENDOR_NAME);
}

void TJxQRExportFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    aborted_ = false;
    // 0 stands for "no page yet"; the first NewPage makes it 1.
    pageNumber_ = 0;
    TQRExportFilter::Start(PaperWidth, PaperHeight, Font);
}

void TJxQRExportFilter::NewPage()
{
    // After an abort neither the number nor the event moves on, and the base class hears of no new
    // page.
    if (aborted_) return;
    // Counted before the event, so a handler that asks for the page number gets the page that is
    // about to begin.
    ++pageNumber_;
    DoBeginPage();
    TQRExportFilter::NewPage();
}

void TJxQRExportFilter::DoBeginPage()
{
    if (GlobalExportSettings && GlobalExportSettings->OnBeginPage) GlobalExportSettings->OnBeginPage(this);
}

// The page is marked as ended last, so PageWorkAllowed still holds while the OnEndPage handler and
// the base class run. An override has to do its own page work before it calls this one, because
// afterwards the page counts as closed.
void TJxQRExportFilter::EndPage()
{
    if (GlobalExportSettings && GlobalExportSettings->OnEndPage) GlobalExportSettings->OnEndPage(this);
    TQRExportFilter::EndPage();
    lastEndedPage_ = pageNumber_;
}

bool TJxQRExportFilter::PageWorkAllowed() const
{
    // False before the first page, after an abort, and once the current page has ended, which
    // keeps a repeated EndPage from writing the same page twice.
    return pageNumber_ != 0 && pageNumber_ != lastEndedPage_ && !aborted_;
}

namespace
{

// The file name part of a path written with either delimiter.
QString namePart(const QString& path)
{
    // With no delimiter both searches give -1, and the cut at 0 returns the whole text.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

// Gives a bare name without the folder. The page number has at least four digits: page 7 of
// "out/report" with the extension "html" becomes "report0007.html", and page 12345 keeps its five
// digits.
QString TJxQRExportFilter::MakePageFileName(int PageNo) const
{
    return QStringLiteral("%1%2.%3")
        .arg(namePart(workFileName_))
        .arg(QString::asprintf("%.4d", PageNo))
        .arg(GetExtension());
}

// Looks for the dot in the name part only, so a dot in a folder name does no harm: "a.b/report"
// stays as it is and "a.b/report.html" becomes "a.b/report". A name that merely starts with a dot,
// like ".profile", is not cut either.
QString TJxQRExportFilter::WithoutExtension(const QString& fileName)
{
    const QString name = namePart(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return fileName;
    return fileName.left(fileName.size() - (name.size() - dot));
}

// Turns pixels into report units by dividing by the printer's factor: at a factor of 2, a picture
// 300 pixels wide takes 150 units.
TJxQrExtRect TJxQRExportFilter::GraphicExtRect(const QImage& Graphic, double Left, double Top) const
{
    // Without a printer object, or with a factor of 0, the engine's fixed factor stands in, so the
    // division always has a divisor.
    const TQRPrinter* printer = QRPrinter();
    const double xFactor = printer && printer->XFactor() > 0 ? printer->XFactor() : TQRPrinter::Factor;
    const double yFactor = printer && printer->YFactor() > 0 ? printer->YFactor() : TQRPrinter::Factor;
    return MakeExtRect(Left, Top, Graphic.width() / xFactor, Graphic.height() / yFactor);
}

// ---------------------------------------------------------------------------------------------
// Pictures

QByteArray GraphicToJPEGStream(const QImage& Graphic, int Quality)
{
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(Quality);
    jpeg.Assign(Graphic);
    return jpeg.Encode();
}

namespace
{

// QSaveFile writes to a temporary file and puts it in place on commit. The commit is reached only
// if opening and writing worked, so a failure leaves an existing file of that name as it was and
// ends in an exception.
void writeWhole(const QString& fileName, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
        throw Exception(LoadResString(JxQrConsts::SFileNotCreated) + QStringLiteral("\r\n\r\n") + fileName);
}

} // namespace

// BaseName comes without an extension. FileName is an output, set before anything is written, so
// it holds the attempted name even if this throws. Callers should take the extension from it,
// since a format other than bitmap ends in ".jpg".
void SaveGraphicAs(const QImage& Graphic, TJxImageFormat ImageFormat, QString& FileName,
                   const QString& BaseName, int Quality)
{
    if (ImageFormat == ifBMP) {
        FileName = BaseName + QStringLiteral(".bmp");
        writeWhole(FileName, [&](QIODevice& device) { return Graphic.save(&device, "BMP"); });
        return;
    }
    FileName = BaseName + QStringLiteral(".jpg");
    TJPEGImage jpeg;
    // No GIF encoder exists: a GIF request is written as JPEG at the encoder's own quality.
    jpeg.SetCompressionQuality(ImageFormat == ifJPG ? Quality : TJPEGImage::DefaultQuality);
    jpeg.Assign(Graphic);
    const QByteArray data = jpeg.Encode();
    // A short write counts as a failure too, so a truncated picture is never committed.
    writeWhole(FileName, [&](QIODevice& device) { return device.write(data) == data.size(); });
}

// ---------------------------------------------------------------------------------------------
// Shared routines

QString ReplaceString(const QString& S, const QString& OldPattern, const QString& NewPattern)
{
    // An empty pattern would be found at every position without moving on, and the loop below
    // would never end.
    if (OldPattern.isEmpty()) return S;
    // Matches are looked for in upper-cased copies, which makes the search ignore case, while the
    // text that is kept is copied from S in its own case.
    const QString upper = S.toUpper();
    const QString pattern = OldPattern.toUpper();
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = upper.indexOf(pattern, from);
        if (at < 0) break;
        result += S.mid(from, at - from) + NewPattern;
        // Goes on behind the match and never looks at the inserted text again, so a replacement
        // may contain the pattern. Matches do not overlap: replacing "aa" by "b" in "aaa" gives
        // "ba".
        from = at + pattern.size();
    }
    return result + S.mid(from);
}

// What gets appended is a forward slash; a path ending in either delimiter is left alone. An empty
// path stays empty, as a lone slash would mean the root folder.
QString AddBackslash(const QString& Path)
{
    if (Path.isEmpty() || Path.endsWith(u'/') || Path.endsWith(u'\\')) return Path;
    return Path + u'/';
}

bool ForceFolder(const QString& Path)
{
    if (Path.isEmpty()) return false;
    // The result of mkpath is not used. The check after it decides: a folder that already exists
    // is a success, a plain file of that name is not.
    QDir().mkpath(Path);
    return QFileInfo(Path).isDir();
}

QString ColorToHTMLHex(TColor Color)
{
    // System colours are resolved to real ones first. Two digits with a leading zero for each part
    // are essential, because ColorToPDFRGB and ColorComponentText cut the text at fixed places:
    // red 255, green 128, blue 0 gives "FF8000".
    const TColor rgb = ColorToRGB(Color);
    return QStringLiteral("%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace
{

// A text that is empty or not hexadecimal counts as 0, so the callers need no error path.
int hexValue(const QString& hex)
{
    bool ok = false;
    const int value = hex.toInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace

QString HexToUnitFraction(const QString& Hex)
{
    // Formatted the way the locale writes numbers, and its separator then made a point.
    char buffer[32];
    // "80" is 128 / 255 and becomes "0.5020"; "FF" becomes "1.0000".
    std::snprintf(buffer, sizeof buffer, "%1.4f", hexValue(Hex) / 255.0);
    const lconv* conv = std::localeconv();
    const QString separator =
        conv && conv->decimal_point ? QString::fromLocal8Bit(conv->decimal_point) : QStringLiteral(".");
    return ReplaceString(QString::fromLocal8Bit(buffer), separator, QStringLiteral("."));
}

QString ColorToPDFRGB(TColor Color)
{
    const QString hex = ColorToHTMLHex(Color);
    return HexToUnitFraction(hex.mid(0, 2)) + u' ' + HexToUnitFraction(hex.mid(2, 2)) + u' ' +
           HexToUnitFraction(hex.mid(4, 2));
}

QString HexToDecimalText(const QString& Hex)
{
    return QString::number(hexValue(Hex));
}

// Index 0 is red, 1 green and 2 blue, and values outside are moved to the nearest of these. For
// "FF8000", index 1 cuts out "80" and returns "128".
QString ColorComponentText(int Index, TColor Color)
{
    return HexToDecimalText(ColorToHTMLHex(Color).mid(std::clamp(Index, 0, 2) * 2, 2));
}

// Keeps a list that is already sorted by Y and then X in that order. The search runs from the end,
// which is short when texts arrive roughly in reading order, and it stops at an equal position, so
// texts at the same spot keep the order in which they came.
void AddSortedByPosition(const TJxQrTextRec& Record, QList<TJxQrTextRec>& List)
{
    qsizetype i = List.size() - 1;
    while (i >= 0 &&
           (List[i].Pos.Y > Record.Pos.Y || (List[i].Pos.Y == Record.Pos.Y && List[i].Pos.X > Record.Pos.X)))
        --i;
    List.insert(i + 1, Record);
}

TJxQrExtRect MakeExtRect(double Left, double Top, double Width, double Height)
{
    return TJxQrExtRect{Left, Top, Width, Height};
}

TJxQrExtRect ControlExtRect(const TQRPrintable& Control, int OfsX, int OfsY)
{
    const TQRPrintableSize& size = Control.Size();
    return MakeExtRect(size.Left + OfsX, size.Top + OfsY, size.Width, size.Height);
}

TJxQrExtRect BandExtRect(const TQRCustomBand& Band)
{
    const TCustomQuickRep* report = Band.ParentReport();
    // A band without a report is placed at 0, 0. The height includes what the band has grown by.
    const double left = report ? report->CurrentX() : 0;
    const double top = report ? report->CurrentY() : 0;
    return MakeExtRect(left, top, Band.BandWidth(), Band.Length() + Band.Expanded());
}

bool AllFrameSides(const TQRFrame& Frame)
{
    return Frame.DrawTop && Frame.DrawRight && Frame.DrawBottom && Frame.DrawLeft;
}

// An empty list means that there is nothing to dash, which covers both the solid line and no line
// at all. For other styles Qt gives the lengths in units of the pen's width.
QList<qreal> DashPattern(TPenStyle Style)
{
    const Qt::PenStyle style = ToQtPenStyle(Style);
    if (style == Qt::SolidLine || style == Qt::NoPen) return {};
    return QPen(style).dashPattern();
}

QSize GetTextExtent(const TFont& Font, const QString& Text)
{
    return qr::TextExtent(Font, Text);
}

// Walks the band's list from its end, and the first control that counts decides. By flag, controls
// that have not finished printing count, otherwise the enabled ones do: in A, B, C with C
// disabled, B is the last one. Order in the list matters here, not position on the band.
bool IsLastControlInBand(const QObject* Control, bool ByFlag)
{
    const auto* printable = qobject_cast<const TQRPrintable*>(Control);
    if (!printable) return false;
    const TQRCustomBand* band = printable->ParentBand();
    if (!band) return false;
    const std::vector<TQRPrintable*>& controls = band->ControlList();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const bool counts = ByFlag ? !(*it)->PrintFinished() : (*it)->Enabled();
        if (counts) return *it == printable;
    }
    // Reached when no control counts. By flag this means that all have finished, and the answer is
    // true for whichever control was asked about; otherwise none is enabled and the answer is
    // false.
    return ByFlag;
}

bool NeedsBackground(const TQRPrintable& Control, bool Optimize)
{
    if (Control.Transparent()) return false;
    if (!Optimize) return true;
    const TQRCustomBand* band = Control.ParentBand();
    // When optimizing, a background is painted only if it would show against the band. Both
    // colours are resolved first, so a system colour equals the plain colour it stands for. A
    // control without a band gets no background in this case.
    return band && ColorToRGB(Control.Color()) != ColorToRGB(band->Color());
}

namespace
{

void reportTo(TJxQRExportFilter* sender, const QString& message, TMsgDlgType type)
{
    try {
        // A handler takes the place of the dialog entirely. It is not told the type, so errors and
        // warnings look alike to it.
        if (GlobalExportSettings && GlobalExportSettings->OnErrorMessage) {
            GlobalExportSettings->OnErrorMessage(sender, message);
            return;
        }
        MessageDlg(message, type, mbOK);
    } catch (...) {
        // A report of a failure must not become a failure of its own.
    }
}

} // namespace

void ReportError(TJxQRExportFilter* Sender, const QString& Msg)
{
    reportTo(Sender, Msg, mtError);
}

void ReportWarning(TJxQRExportFilter* Sender, const QString& Msg)
{
    reportTo(Sender, Msg, mtWarning);
}

// Looks at the horizontal direction only. The slack is a hundredth of the box's width and at least
// 0.01: in a box from 0 to 200 it is 2, so a text ending at 201.5 still fits and one ending at 203
// is cut.
bool CrossesClip(const TJxQrTextRec& Rec, double Left, double Width)
{
    if (!Rec.Clipped) return false;
    // A hair of slack: a text that fills its box exactly is not cut.
    const double slack = 0.01 * std::max(1.0, std::abs(Rec.Clip.Width));
    return Left < Rec.Clip.Left - slack || Left + Width > Rec.Clip.Left + Rec.Clip.Width + slack;
}
