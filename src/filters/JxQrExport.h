#pragma once
// The export filters' shared part: the per-format settings, the one global settings object that
// registers the filter classes with the report engine, the base class of every filter with its page
// protocol and guards, and the routines the writers share.

#include "platform/report/Graphics.h"
#include "platform/report/QRExport.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QIODevice;
class QObject;
class TQRCustomBand;
class TQRPrintable;
struct TQRFrame;
class TJxQRExportFilter;

// ---------------------------------------------------------------------------------------------
// Kinds and settings

enum TJxQRFilterKind { fkHTML, fkPDF, fkRTF, fkExcel, fkText, fkGIF, fkJPEG, fkBMP, fkEMF, fkWMF };
inline constexpr int JxQRFilterKindCount = 10;

// A set of filter kinds; bit n stands for kind n.
class TJxQRVisibleFilters
{
public:
    constexpr TJxQRVisibleFilters() = default;
    constexpr explicit TJxQRVisibleFilters(unsigned bits) : bits_(bits & 0x3FF) {}
    static constexpr TJxQRVisibleFilters All() { return TJxQRVisibleFilters(0x3FF); }
    constexpr bool Contains(TJxQRFilterKind kind) const { return (bits_ >> kind) & 1u; }
    constexpr TJxQRVisibleFilters With(TJxQRFilterKind kind) const
    {
        return TJxQRVisibleFilters(bits_ | (1u << kind));
    }
    constexpr TJxQRVisibleFilters Without(TJxQRFilterKind kind) const
    {
        return TJxQRVisibleFilters(bits_ & ~(1u << kind));
    }
    constexpr unsigned Value() const { return bits_; }
    constexpr bool operator==(const TJxQRVisibleFilters&) const = default;

private:
    unsigned bits_ = 0;
};

enum TJxImageFormat { ifGIF = 0, ifJPG = 1, ifBMP = 2 };
enum TJxRichTextEncodingType { rtImage = 0, rtPlainText = 1 };
enum TJxQRNavigatorType { ntFixedToScreen = 0, ntFixedToPage = 1 };
enum TPDFCompressionMethod { cmFastest = 0, cmNormal = 1, cmMaxCompress = 2 };
enum TPDFFontEncoding {
    feWinAnsiEncoding = 0,
    feMacRomanEncoding = 1,
    feMacExpertEncoding = 2,
    feStandardEncoding = 3,
    fePDFDocEncoding = 4
};
enum TTextLineSpacing {
    lsActual = 0,
    lsNoBlank = 1,
    lsOneBlank = 2,
    lsTwoBlank = 3,
    lsThreeBlank = 4,
    lsFourBlank = 5,
    lsFiveBlank = 6
};
// The JPEG quality, 1 to 100; setters bring other values into that range.
using TJPEGQualityRange = int;
inline constexpr int MinJPEGQuality = 1;
inline constexpr int MaxJPEGQuality = 100;
int ClampJPEGQuality(int quality);

// The ranges of the other numeric settings, as far as the writers can use them. The settings objects
// keep any value a form or code gives them; the settings dialog refuses a value outside its range and
// each writer checks again where it uses one.
// ImageDPI: -1 keeps a picture's own pixels; a picture redrawn at more than 600 DPI gets far larger
// than any page needs, and below 24 it is no longer legible. Writers take 0 or less as -1.
inline constexpr int MinImageDPI = 24;
inline constexpr int MaxImageDPI = 600;
// XScaleFactor: a text page of ten times its own width, or of a tenth of it, is of no use.
inline constexpr double MinXScaleFactor = 0.1;
inline constexpr double MaxXScaleFactor = 10.0;
// No picture is made larger than this many pixels a side.
inline constexpr int MaxPicturePixels = 65500;

bool ImageDPIInRange(int value);
bool XScaleFactorInRange(double value);
// The refusals, naming the field and its range.
QString ImageDPIOutOfRange(int value);
QString XScaleFactorOutOfRange(double value);
QString JPEGQualityOutOfRange(const QString& field, int value);
// Raises Exception, before any pixel is made, when a picture of that size would pass
// MaxPicturePixels a side.
void CheckPictureSize(double Width, double Height);

// Events of the settings (a handler may change the arguments passed by reference).
using TJxQRNotifyEvent = std::function<void(TJxQRExportFilter* Filter)>;
using TCreateBitmapEvent = std::function<void(TJxQRExportFilter* Sender, QImage& Bmp, QIODevice& FileStream,
                                              int PageNo, bool& Continue)>;
using TEncodeGraphicEvent = std::function<void(TJxQRExportFilter* Sender, QObject* AObject,
                                               bool& UniqueImage, int& ReuseImageIndex)>;
using TEncodeGraphicDoneEvent =
    std::function<void(TJxQRExportFilter* Sender, QObject* AObject, int ObjectImageIndex)>;
using TErrorMessageEvent = std::function<void(TJxQRExportFilter* Sender, const QString& ErrMsg)>;
using TMakeRepFileNameEvent = std::function<void(TJxQRExportFilter* Sender, QString& FileName, int PageNo)>;
using TMakeImgFileNameEvent =
    std::function<void(TJxQRExportFilter* Sender, QString& FileName, QString& AltText, int PageNo)>;

// Each settings class keeps its defaults and tells which of its properties a form stores: ordinal
// and Boolean properties when they differ from the default, strings when not empty, floating-point
// ones always, and the texts with a stored test when they differ from their resource text.
class TJxQRDocumentFilterSettings
{
public:
    TJxQRDocumentFilterSettings();
    virtual ~TJxQRDocumentFilterSettings() = default;

    const QString& Author() const { return author_; }
    void SetAuthor(const QString& value) { author_ = value; }
    const QString& Creator() const { return creator_; }
    void SetCreator(const QString& value) { creator_ = value; }
    bool ExportImages() const { return exportImages_; }
    void SetExportImages(bool value) { exportImages_ = value; }
    TJPEGQualityRange JPEGQuality() const { return jpegQuality_; }
    void SetJPEGQuality(TJPEGQualityRange value) { jpegQuality_ = ClampJPEGQuality(value); }
    const QString& Keywords() const { return keywords_; }
    void SetKeywords(const QString& value) { keywords_ = value; }
    int ImageDPI() const { return imageDPI_; } // -1: the picture's own size
    void SetImageDPI(int value) { imageDPI_ = value; }
    TPixelFormat ImagePixelFormat() const { return imagePixelFormat_; }
    void SetImagePixelFormat(TPixelFormat value) { imagePixelFormat_ = value; }
    bool ExportRichText() const { return exportRichText_; }
    void SetExportRichText(bool value) { exportRichText_ = value; }
    bool OptimizeBackgroundPainting() const { return optimizeBackgroundPainting_; }
    void SetOptimizeBackgroundPainting(bool value) { optimizeBackgroundPainting_ = value; }
    const QString& Subject() const { return subject_; }
    void SetSubject(const QString& value) { subject_ = value; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& value) { title_ = value; }

    bool IsCreatorStored() const;
    virtual QStringList StoredProperties() const;

private:
    QString author_;
    QString creator_;
    bool exportImages_ = true;
    TJPEGQualityRange jpegQuality_ = 100;
    QString keywords_;
    int imageDPI_ = -1;
    TPixelFormat imagePixelFormat_ = pf24bit;
    bool exportRichText_ = true;
    bool optimizeBackgroundPainting_ = true;
    QString subject_;
    QString title_;
};

class TJxQRHTMLSettings : public TJxQRDocumentFilterSettings
{
public:
    TJxQRHTMLSettings();
    void Assign(const TJxQRHTMLSettings& source) { *this = source; }

    const QString& CSSFileName() const { return cssFileName_; }
    void SetCSSFileName(const QString& value) { cssFileName_ = value; }
    TJxImageFormat ExportImageFormat() const { return exportImageFormat_; }
    void SetExportImageFormat(TJxImageFormat value) { exportImageFormat_ = value; }
    const QString& FirstLinkText() const { return firstLinkText_; }
    void SetFirstLinkText(const QString& value) { firstLinkText_ = value; }
    const QString& LastLinkText() const { return lastLinkText_; }
    void SetLastLinkText(const QString& value) { lastLinkText_ = value; }
    const QString& NextLinkText() const { return nextLinkText_; }
    void SetNextLinkText(const QString& value) { nextLinkText_ = value; }
    const QString& PrevLinkText() const { return prevLinkText_; }
    void SetPrevLinkText(const QString& value) { prevLinkText_ = value; }
    const QString& ImageDir() const { return imageDir_; }
    void SetImageDir(const QString& value) { imageDir_ = value; }
    bool GraphicNavUseWebdings() const { return graphicNavUseWebdings_; }
    void SetGraphicNavUseWebdings(bool value) { graphicNavUseWebdings_ = value; }
    TJxQRNavigatorType NavigatorType() const { return navigatorType_; }
    void SetNavigatorType(TJxQRNavigatorType value) { navigatorType_ = value; }
    bool OptimizeForIE() const { return optimizeForIE_; }
    void SetOptimizeForIE(bool value) { optimizeForIE_ = value; }
    bool OutputStylesToCSSFile() const { return outputStylesToCSSFile_; }
    void SetOutputStylesToCSSFile(bool value) { outputStylesToCSSFile_ = value; }
    bool PageEndLines() const { return pageEndLines_; }
    void SetPageEndLines(bool value) { pageEndLines_ = value; }
    TJxRichTextEncodingType RichTextEncodingType() const { return richTextEncodingType_; }
    void SetRichTextEncodingType(TJxRichTextEncodingType value) { richTextEncodingType_ = value; }
    bool SingleFile() const { return singleFile_; }
    void SetSingleFile(bool value) { singleFile_ = value; }
    bool ShowNavigator() const { return showNavigator_; }
    void SetShowNavigator(bool value) { showNavigator_ = value; }
    bool UseTextLinks() const { return useTextLinks_; }
    void SetUseTextLinks(bool value) { useTextLinks_ = value; }

    bool IsFirstLinkTextStored() const;
    bool IsLastLinkTextStored() const;
    bool IsNextLinkTextStored() const;
    bool IsPrevLinkTextStored() const;
    QStringList StoredProperties() const override;

private:
    QString cssFileName_;
    TJxImageFormat exportImageFormat_ = ifJPG;
    QString firstLinkText_;
    QString lastLinkText_;
    QString nextLinkText_;
    QString prevLinkText_;
    QString imageDir_;
    bool graphicNavUseWebdings_ = false;
    TJxQRNavigatorType navigatorType_ = ntFixedToScreen;
    bool optimizeForIE_ = true;
    bool outputStylesToCSSFile_ = false;
    bool pageEndLines_ = true;
    TJxRichTextEncodingType richTextEncodingType_ = rtImage;
    bool singleFile_ = false;
    bool showNavigator_ = true;
    bool useTextLinks_ = false;
};

class TJxQRPDFSettings : public TJxQRDocumentFilterSettings
{
public:
    void Assign(const TJxQRPDFSettings& source) { *this = source; }

    bool Compressed() const { return compressed_; }
    void SetCompressed(bool value) { compressed_ = value; }
    TPDFCompressionMethod CompressionMethod() const { return compressionMethod_; }
    void SetCompressionMethod(TPDFCompressionMethod value) { compressionMethod_ = value; }
    TJxImageFormat ExportImageFormat() const { return exportImageFormat_; }
    // JPEG and BMP only: another value is reported through ReportError and the old one stays.
    void SetExportImageFormat(TJxImageFormat value);
    TPDFFontEncoding FontEncoding() const { return fontEncoding_; }
    void SetFontEncoding(TPDFFontEncoding value) { fontEncoding_ = value; }
    TJxRichTextEncodingType RichTextEncodingType() const { return richTextEncodingType_; }
    void SetRichTextEncodingType(TJxRichTextEncodingType value) { richTextEncodingType_ = value; }

    QStringList StoredProperties() const override;

private:
    bool compressed_ = true;
    TPDFCompressionMethod compressionMethod_ = cmMaxCompress;
    TJxImageFormat exportImageFormat_ = ifBMP;
    TPDFFontEncoding fontEncoding_ = feWinAnsiEncoding;
    TJxRichTextEncodingType richTextEncodingType_ = rtImage;
};

class TJxQRRTFSettings : public TJxQRDocumentFilterSettings
{
public:
    void Assign(const TJxQRRTFSettings& source) { *this = source; }

    TJxImageFormat ExportImageFormat() const { return exportImageFormat_; }
    // JPEG and BMP only: another value is reported through ReportError and the old one stays.
    void SetExportImageFormat(TJxImageFormat value);

    QStringList StoredProperties() const override;

private:
    TJxImageFormat exportImageFormat_ = ifJPG;
};

class TJxQRExcelSettings
{
public:
    void Assign(const TJxQRExcelSettings& source) { *this = source; }
    bool ExportRichText() const { return exportRichText_; }
    void SetExportRichText(bool value) { exportRichText_ = value; }
    TTextLineSpacing LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(TTextLineSpacing value) { lineSpacing_ = value; }
    bool SetCellAttributes() const { return setCellAttributes_; }
    void SetSetCellAttributes(bool value) { setCellAttributes_ = value; }
    QStringList StoredProperties() const;

private:
    bool exportRichText_ = true;
    TTextLineSpacing lineSpacing_ = lsOneBlank;
    bool setCellAttributes_ = true;
};

class TJxQRTextSettings
{
public:
    void Assign(const TJxQRTextSettings& source) { *this = source; }
    bool ExportRichText() const { return exportRichText_; }
    void SetExportRichText(bool value) { exportRichText_ = value; }
    TTextLineSpacing LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(TTextLineSpacing value) { lineSpacing_ = value; }
    bool PageBreaks() const { return pageBreaks_; }
    void SetPageBreaks(bool value) { pageBreaks_ = value; }
    bool PageEndLines() const { return pageEndLines_; }
    void SetPageEndLines(bool value) { pageEndLines_ = value; }
    bool SingleFile() const { return singleFile_; }
    void SetSingleFile(bool value) { singleFile_ = value; }
    double XScaleFactor() const { return xScaleFactor_; }
    void SetXScaleFactor(double value) { xScaleFactor_ = value; }
    QStringList StoredProperties() const;

private:
    bool exportRichText_ = true;
    TTextLineSpacing lineSpacing_ = lsOneBlank;
    bool pageBreaks_ = true;
    bool pageEndLines_ = true;
    bool singleFile_ = true;
    double xScaleFactor_ = 1.0;
};

// The GIF and BMP settings.
class TJxQRBitmapSettings
{
public:
    bool Monochrome() const { return monochrome_; }
    void SetMonochrome(bool value) { monochrome_ = value; }
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat value) { pixelFormat_ = value; }
    QStringList StoredProperties() const;

private:
    bool monochrome_ = false;
    TPixelFormat pixelFormat_ = pf24bit;
};

class TJxQRGIFSettings : public TJxQRBitmapSettings
{
public:
    void Assign(const TJxQRGIFSettings& source) { *this = source; }
};

class TJxQRBMPSettings : public TJxQRBitmapSettings
{
public:
    void Assign(const TJxQRBMPSettings& source) { *this = source; }
};

class TJxQRJPEGSettings : public TJxQRBitmapSettings
{
public:
    void Assign(const TJxQRJPEGSettings& source) { *this = source; }
    bool ProgressiveEncoding() const { return progressiveEncoding_; }
    void SetProgressiveEncoding(bool value) { progressiveEncoding_ = value; }
    TJPEGQualityRange Quality() const { return quality_; }
    void SetQuality(TJPEGQualityRange value) { quality_ = ClampJPEGQuality(value); }
    QStringList StoredProperties() const;

private:
    bool progressiveEncoding_ = true;
    TJPEGQualityRange quality_ = 100;
};

class TJxQRMetafileSettings
{
public:
    void Assign(const TJxQRMetafileSettings& source) { *this = source; }
    bool FillUnusedArea() const { return fillUnusedArea_; }
    void SetFillUnusedArea(bool value) { fillUnusedArea_ = value; }
    QStringList StoredProperties() const;

private:
    bool fillUnusedArea_ = true;
};

// The filter class of each kind, null while the kind's writer is not built: such a kind is kept in
// the visible set but offers nothing to the save dialog.
using TJxQRFilterClassTable = std::array<const TQRExportFilterClass*, JxQRFilterKindCount>;
const TJxQRFilterClassTable& JxQRFilterClasses();

// A picture file the HTML writer has written, with the report object it came from.
struct TJxQRImageFile {
    QString FileName;
    const QObject* Object = nullptr;
};

class TJxQRExportSettings
{
public:
    // Registers the filter classes of every kind with the engine's registry.
    explicit TJxQRExportSettings(const TJxQRFilterClassTable& classes = JxQRFilterClasses());
    // Removes every class still registered.
    virtual ~TJxQRExportSettings();
    TJxQRExportSettings(const TJxQRExportSettings&) = delete;
    TJxQRExportSettings& operator=(const TJxQRExportSettings&) = delete;

    QList<TJxQRImageFile> ImageFileList;
    QStringList PageFileList;

    TJxQRVisibleFilters VisibleFilters() const { return visibleFilters_; }
    // Removes the classes of the kinds leaving the set and then adds those of the kinds entering
    // it, each in kind order; kinds in both sets, or in neither, are not touched.
    void SetVisibleFilters(TJxQRVisibleFilters filters);

    TJxQRHTMLSettings& HTML() { return html_; }
    TJxQRPDFSettings& PDF() { return pdf_; }
    TJxQRRTFSettings& RTF() { return rtf_; }
    TJxQRExcelSettings& Excel() { return excel_; }
    TJxQRTextSettings& Text() { return text_; }
    TJxQRGIFSettings& GIF() { return gif_; }
    TJxQRJPEGSettings& JPEG() { return jpeg_; }
    TJxQRBMPSettings& BMP() { return bmp_; }
    TJxQRMetafileSettings& EMF() { return emf_; }
    TJxQRMetafileSettings& WMF() { return wmf_; }
    // Writing a per-format property copies the given settings into the owned object.
    void SetHTML(const TJxQRHTMLSettings& value) { html_.Assign(value); }
    void SetPDF(const TJxQRPDFSettings& value) { pdf_.Assign(value); }
    void SetRTF(const TJxQRRTFSettings& value) { rtf_.Assign(value); }
    void SetExcel(const TJxQRExcelSettings& value) { excel_.Assign(value); }
    void SetText(const TJxQRTextSettings& value) { text_.Assign(value); }
    void SetGIF(const TJxQRGIFSettings& value) { gif_.Assign(value); }
    void SetJPEG(const TJxQRJPEGSettings& value) { jpeg_.Assign(value); }
    void SetBMP(const TJxQRBMPSettings& value) { bmp_.Assign(value); }
    void SetEMF(const TJxQRMetafileSettings& value) { emf_.Assign(value); }
    void SetWMF(const TJxQRMetafileSettings& value) { wmf_.Assign(value); }

    TJxQRNotifyEvent OnBeginJob;
    TJxQRNotifyEvent OnBeginPage;
    TJxQRNotifyEvent OnEndJob;
    TJxQRNotifyEvent OnEndPage;
    TCreateBitmapEvent OnCreateBitmap;
    TEncodeGraphicEvent OnEncodeGraphic;
    TEncodeGraphicDoneEvent OnEncodeGraphicDone;
    TErrorMessageEvent OnErrorMessage;
    TMakeImgFileNameEvent OnMakeImgFileName;
    TMakeRepFileNameEvent OnMakeRepFileName;

private:
    TJxQRFilterClassTable classes_;
    TJxQRVisibleFilters visibleFilters_;
    TJxQRHTMLSettings html_;
    TJxQRPDFSettings pdf_;
    TJxQRRTFSettings rtf_;
    TJxQRExcelSettings excel_;
    TJxQRTextSettings text_;
    TJxQRGIFSettings gif_;
    TJxQRJPEGSettings jpeg_;
    TJxQRBMPSettings bmp_;
    TJxQRMetafileSettings emf_;
    TJxQRMetafileSettings wmf_;
};

// The one settings object: made when the program starts (before its main window) and freed when it
// ends.
extern TJxQRExportSettings* GlobalExportSettings;
// Makes the settings, which register the writers with the engine, when there are none yet.
void StartExportSettings();
// Frees them, withdrawing the writers.
void EndExportSettings();

// A format's settings, or its defaults in a program without the global settings.
template <class T> const T& FormatSettings(T& (TJxQRExportSettings::*format)())
{
    static const T defaults;
    return GlobalExportSettings ? (GlobalExportSettings->*format)() : defaults;
}

// ---------------------------------------------------------------------------------------------
// Records

struct TJxQrExtRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

struct TJxQrExtPoint {
    double X = 0;
    double Y = 0;
};

struct TJxQrFontAttrib {
    quint8 Charset = DEFAULT_CHARSET;
    QString Name;
    TFontPitch Pitch = fpDefault;
    int Size = 0; // points, the absolute value of the font's size
    TColor Color = clBlack;
    TFontStyles Style = 0;
};

struct TJxQrTextRec {
    TJxQrExtPoint Pos;
    TJxQrExtPoint Extent;
    TJxQrFontAttrib Font;
    TColor BGColor = clNone;
    TAlignment Alignment = taLeftJustify;
    QString Text;
    int Column = 0;
    quint8 CellKind = 0;
    // The box the preview cuts the text at, in output units; not cut when Clipped is false.
    bool Clipped = false;
    TJxQrExtRect Clip;
};

// Whether a text running from Left over Width leaves its record's clip box on either side.
bool CrossesClip(const TJxQrTextRec& Rec, double Left, double Width);

TJxQrFontAttrib FontAttribOf(const TFont& font);

// ---------------------------------------------------------------------------------------------
// The base of the filters

class TJxQRExportFilter : public TQRExportFilter
{
public:
    using TQRExportFilter::TQRExportFilter;

    QString GetDescription() const override;
    QString GetVendorName() const override;
    bool GetStreaming() const override { return false; }
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void EndPage() override;
    void NewPage() override;
    // The page-begin hook: raises OnBeginPage. Overrides call it first.
    virtual void DoBeginPage();

    bool Aborted() const { return aborted_; }
    const QString& WorkFileName() const { return workFileName_; }
    int PageNumber() const { return pageNumber_; }
    int LastEndedPage() const { return lastEndedPage_; }
    // Text, picture, shape and page-end output is done only while this holds: a page is begun, not
    // yet ended, and the output has not failed.
    bool PageWorkAllowed() const;

    // "%s%.4d.%s": the file name part of WorkFileName (no folder), the page number with at least
    // four digits, the extension.
    QString MakePageFileName(int PageNo) const;
    // A picture's box at (Left, Top): its pixel size through the printer object's factors (the
    // engine's fixed 96 per inch when the filter runs without a printer object).
    TJxQrExtRect GraphicExtRect(const QImage& Graphic, double Left, double Top) const;

    // The target name without its extension (the part after the last dot of the file name, when
    // there is one), for the one-file-per-page outputs.
    static QString WithoutExtension(const QString& fileName);

protected:
    void SetAborted(bool aborted) { aborted_ = aborted; }
    void SetWorkFileName(const QString& name) { workFileName_ = name; }

private:
    bool aborted_ = false;
    QString workFileName_;
    int pageNumber_ = 0;
    int lastEndedPage_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Pictures

// The picture JPEG-encoded at a quality (1 to 100). Raises Exception when it cannot be encoded.
QByteArray GraphicToJPEGStream(const QImage& Graphic, int Quality);
// Writes the picture as BaseName + ".jpg" (ifJPG at Quality; ifGIF at the encoder's default 90,
// since no GIF encoder exists) or BaseName + ".bmp", and sets FileName to the name written. The file
// is written whole under a temporary name and then takes the final one, so a failure leaves no
// half-written picture. Raises Exception on failure.
void SaveGraphicAs(const QImage& Graphic, TJxImageFormat ImageFormat, QString& FileName,
                   const QString& BaseName, int Quality);

// ---------------------------------------------------------------------------------------------
// Shared routines

// Replaces every occurrence of OldPattern, found without regard to case, left to right; replaced text
// is not searched again. An empty pattern changes nothing.
QString ReplaceString(const QString& S, const QString& OldPattern, const QString& NewPattern);
// The path with a "/" added when it does not end in a path delimiter ("/" or "\"); an empty path
// stays empty.
QString AddBackslash(const QString& Path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceFolder(const QString& Path);
// "RRGGBB", upper-case, system colours resolved.
QString ColorToHTMLHex(TColor Color);
// Two hexadecimal digits (0 when not hexadecimal) divided by 255, "%1.4f" with a "." whatever the
// locale.
QString HexToUnitFraction(const QString& Hex);
QString ColorToPDFRGB(TColor Color);
QString HexToDecimalText(const QString& Hex);
// Index 0 red, 1 green, 2 blue.
QString ColorComponentText(int Index, TColor Color);
// Inserts the record so that the list stays ordered by Y, then X; equal positions keep their order
// of arrival.
void AddSortedByPosition(const TJxQrTextRec& Record, QList<TJxQrTextRec>& List);
TJxQrExtRect MakeExtRect(double Left, double Top, double Width, double Height);
TJxQrExtRect ControlExtRect(const TQRPrintable& Control, int OfsX, int OfsY);
TJxQrExtRect BandExtRect(const TQRCustomBand& Band);
bool AllFrameSides(const TQRFrame& Frame);
// Dash and gap lengths, in pen widths, of the line the preview draws in the style; empty for a solid
// line.
QList<qreal> DashPattern(TPenStyle Style);
// In pixels at ScreenPixelsPerInch: the advance width and ascent + descent; (0, 0) for "".
QSize GetTextExtent(const TFont& Font, const QString& Text);
// Whether the control is the last one of its band that counts: an enabled one (ByFlag False), or
// one still printing content from an earlier page (ByFlag True).
bool IsLastControlInBand(const QObject* Control, bool ByFlag);
bool NeedsBackground(const TQRPrintable& Control, bool Optimize);

// Reports a failure of a filter (or of a setting, with no sender): OnErrorMessage when assigned,
// else an error box with one OK button. Never raises.
void ReportError(TJxQRExportFilter* Sender, const QString& Msg);
// Tells of something the save changed: OnErrorMessage when assigned, else a warning box with one OK
// button. Never raises.
void ReportWarning(TJxQRExportFilter* Sender, const QString& Msg);
