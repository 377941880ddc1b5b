#pragma once
// The base of the writers that turn a report into one document (HTML, PDF, RTF, spreadsheet, text):
// each TextOut becomes a text record in the writer's own units, handed to the writer at once; the
// page's size, margins, frame, title and count are kept for the writer; the document is opened and
// closed around the save; and the report controls that know these filters hand over pictures,
// shapes and rich text, whose output is gathered per band and written behind the band's own box.

#include "filters/JxQrExport.h"

#include <QImage>
#include <QRectF>
#include <QStringList>

#include <memory>

class QIODevice;
class TQRShape;

// "JxQRFilters V2.11 for QuickReport" and the maker's address in parentheses: the producer note of
// the HTML, PDF and RTF documents.
QString ProducerText();

struct TJxQrPageMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

class TJxQRDocumentFilter : public TJxQRExportFilter
{
public:
    using TJxQRExportFilter::TJxQRExportFilter;
    ~TJxQRDocumentFilter() override;

    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                 const QString& Text) override;
    // The text's record carries the box, for the writers that cut a text as the preview does.
    void ClippedTextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                        const QString& Text, const QRectF& Clip) override;
    // Between the two, the texts of the band are gathered with its controls' output; at its end the
    // band's box is written and then, over it, what was gathered.
    void BeginBand(TQRCustomBand& Band) override;
    void EndBand(TQRCustomBand& Band) override;
    // After the save, tells the user once how many texts lost characters the file cannot hold.
    void Finish() override;

    // Output fragments of pictures, shapes and boxes; Rect is in output units.
    virtual QString WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                                bool UniqueImage) = 0;
    virtual QString WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect) = 0;
    virtual QString WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                                  bool PaintBackground, bool TextFrame, bool FixedHeight,
                                  bool FixedWidth) = 0;
    // Report units to output units.
    virtual TJxQrExtRect RectToDevice(const TJxQrExtRect& R);
    // A size in screen pixels to output units.
    virtual TJxQrExtPoint PointToDevice(QPoint P);
    virtual QString EscapeText(const QString& S);
    // The text's extent in screen pixels, as GetTextExtent gives it.
    virtual QSize TextExtent(const TFont& Font, const QString& Text);
    virtual double ConvertX(double X);
    virtual double ConvertY(double Y);
    virtual QString FormatNumber(double Value);
    virtual void ResetBuffer();
    // Makes OutputStream, sets OptimizeBackground and writes the document's start.
    virtual void BeginDocument() = 0;
    virtual void WriteTextItem(const TJxQrTextRec& Rec) = 0;
    // The band's background and frame box, then what the band's controls gathered.
    virtual void WritePanelBox(const TQRCustomBand& Band, const TJxQrExtRect& Rect);
    virtual void EndDocument() {}
    virtual void BeginTextBlock(QObject* Control, int X, int Y);
    virtual void ExportTextControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag);
    // Left and Top in report units.
    virtual void ExportGraphic(QObject* AObject, const QImage& Graphic, double Left, double Top,
                               bool UniqueImage, bool ByFlag);
    virtual void ExportImageControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag);
    // Rich text as plain lines: Stream holds the RTF text, Graphic sizes the text's box, X and Y are
    // where the control's text starts (report units).
    virtual void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream,
                               double X, double Y, bool ByFlag);
    void ExportShape(TQRShape& Shape, int OfsX, int OfsY, bool ByFlag) override;
    // A text control's own colour as a box without frame: in a band it goes with the band's other
    // such boxes right over the band's box, beneath every text of the band.
    void ExportBackground(TQRPrintable& Control, const QRectF& Box) override;

    // The control drawn into a new bitmap of its pixel size: a TQRImage's picture, or a TQRDBImage's
    // blob or the picture file its field names. Null for other controls.
    QImage ImageControlToBitmap(const TQRPrintable& Control, TPixelFormat PixelFormat) const;
    QImage ShapeToBitmap(const TQRShape& Shape, TPixelFormat PixelFormat) const;
    // The graphic stretched to its size × DPI / 72; null for no graphic. A size that would pass the
    // largest picture raises Exception before any pixel is made.
    static QImage ScaleGraphicToDPI(const QImage& Graphic, int DPI);
    // The picture as an ImageDPI setting asks: its own pixels for -1 (and for any value of 0 or less),
    // else ScaleGraphicToDPI. A value outside the setting's range raises Exception.
    static QImage PictureAtImageDPI(const QImage& Graphic, int DPI);
    void DoEncodeGraphicDone(QObject* AObject, int ObjectImageIndex);
    QString ShapeAsFrame(const TQRShape& Shape, TJxQrExtRect R);
    void FlushTextLines();

    // The printer object's pixels per report unit (the engine's fixed factor without one).
    double XFactor() const;
    double YFactor() const;

    // The texts since Start that held a character the file could not keep.
    int ReplacedTexts() const { return replacedTexts_; }

protected:
    // Writes text to OutputStream as ANSI bytes; nothing without a stream.
    virtual void WriteOutput(const QString& Text);
    // A text item's output: gathered behind the box of the band that is printing, else written.
    void WriteItemOutput(const QString& Text);
    // Whether output goes to the band buffer now: a band is printing.
    bool GatheringBand() const { return printingBand_ != nullptr; }
    // Writes the control's band when the control is its last one, unless the engine tells the
    // band's end itself.
    void WriteBandWhenLast(QObject* Control, bool ByFlag);
    // Whether the writer keeps every character of a text (as references or escapes): when not, the
    // characters outside the code page are replaced and the user is told.
    virtual bool KeepsEveryCharacter() const { return false; }

    QObject* TextBlockControl = nullptr;
    bool BandBufferOpen = false;
    QString BandBuffer;
    bool OptimizeBackground = false;
    int PageCount = 0;
    double PageHeight = 0;
    TJxQrPageMargins PageMargins;
    double PageWidth = 0;
    TJxQrFontAttrib DefaultFont;
    std::unique_ptr<TQRFrame> PageFrame;
    QString ReportTitle;
    QIODevice* OutputStream = nullptr; // made and freed by the writer
    bool InTextBlock = false;
    int TextCount = 0;
    std::unique_ptr<QStringList> TextLines;

private:
    void addToBand(const QString& fragment);

    QRectF textClip_;                             // of the ClippedTextOut in progress
    const TQRCustomBand* printingBand_ = nullptr; // between BeginBand and EndBand
    QString bandBackgrounds_;                     // the text controls' boxes of the printing band
    int replacedTexts_ = 0;
};

// The image format of a pixel format.
QImage::Format ImageFormatOf(TPixelFormat PixelFormat);
