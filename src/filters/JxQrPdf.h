#pragma once
// The PDF writer: the pages of a report as one PDF 1.3 file with plain (uncompressed) content
// streams, texts in non-embedded TrueType fonts, the page frame as stroked lines, and pictures as
// image objects (JPEG or raw RGB). Every line ends with CR LF; numbers have four decimals and a
// point whatever the locale; positions are points from the page's lower-left corner.

#include "filters/JxQrDocument.h"
#include "filters/JxQrPdfFonts.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

class QBuffer;
class QSaveFile;

class TJxQRPDFFilter : public TJxQRDocumentFilter
{
public:
    explicit TJxQRPDFFilter(const QString& fileName);
    ~TJxQRPDFFilter() override;

    QString GetExtension() const override { return QStringLiteral("pdf"); }
    QString GetFilterName() const override;
    void EndPage() override;
    void DoBeginPage() override;

    QString WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                        bool UniqueImage) override;
    QString WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect) override;
    QString WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                          bool PaintBackground, bool TextFrame, bool FixedHeight, bool FixedWidth) override;
    TJxQrExtRect RectToDevice(const TJxQrExtRect& R) override;
    TJxQrExtPoint PointToDevice(QPoint P) override;
    QString EscapeText(const QString& S) override;
    // From the width table of the text's font, which gives what shaping the text would.
    QSize TextExtent(const TFont& Font, const QString& Text) override;
    double ConvertX(double X) override;
    double ConvertY(double Y) override;
    QString FormatNumber(double Value) override;
    void BeginDocument() override;
    void WriteTextItem(const TJxQrTextRec& Rec) override;
    void EndDocument() override;
    void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream, double X,
                       double Y, bool ByFlag) override;

    static QString ObjectHeader(int n);
    static QString ObjectRef(int n);
    // "%.10d %.5d %c": one line of the cross-reference table without its line end.
    static QString XRefEntryText(qint64 Offset, int Generation, char Kind);
    // The creation date's offset from UTC: "+01'00'", "-03'30'".
    static QString TimeZoneOffsetText(int OffsetMinutes);
    // "D:" + the local date and time + the offset of the zone's standard time (daylight saving is not
    // applied).
    static QString CreationDateText(const QDateTime& Local, int StandardOffsetMinutes);
    // A value of the document information as a PDF string: as written in the code page when
    // PDFDocEncoding reads those bytes alike, else UTF-16BE with its byte-order mark, so that a "€"
    // or a "Ł" shows as itself.
    QString InfoString(const QString& Value);

    // The fragment of a frame's drawn sides along a box (output units, Top its upper edge).
    QString FrameToPDF(const TQRFrame& Frame, const TJxQrExtRect& Rect);
    // The frame's line pattern as a dash operator after a line break; empty for a solid line.
    static QString DashArray(const TQRFrame& Frame);
    QString PlaceImage(int ImageIndex, const TJxQrExtRect& Rect, bool WithFrame, const TQRFrame* Frame);
    int FindReusableImage(QObject* Control, bool& UniqueImage);

protected:
    void WriteOutput(const QString& Text) override;

private:
    struct FontEntry {
        QString Name;
        std::unique_ptr<TJxQRFontInfo> Info;
    };
    struct ImageEntry {
        int Object;
        QObject* Control;
    };
    struct PageImage {
        qint64 Offset; // inside FImageObjects
        int Object;
    };

    int NextObjectNumber();
    std::unique_ptr<TJxQRFontInfo> CreateFontInfo(const TJxQrFontAttrib& Attrib);
    int AddFont(const QString& Name, const TJxQrFontAttrib& Attrib);
    int FontNumberOf(const TJxQrFontAttrib& Attrib);
    void AddXRefEntry(qint64 Offset, int n);
    void WriteObject(const QString& Text, int n, bool WithEndObj);
    void WriteToFile(const QByteArray& Bytes);
    void WritePage();
    QString WriteImageObject(const QImage& Bitmap, const TJxQrExtRect& Rect, bool WithFrame,
                             QObject* Control);
    QByteArray NumberBytes(double Value) const;
    const QByteArray& ColorBytes(TColor Color);
    QByteArray DecorationLine(int Thickness, int Offset, double X, double Width, double Y) const;
    void Release();

    std::unique_ptr<QSaveFile> FFileStream;
    qint64 fileSize_ = 0;
    std::vector<FontEntry> FFontList;
    QHash<QString, int> fontIndex_; // upper-cased name to index in FFontList
    QByteArray FImageObjects;
    QList<ImageEntry> FImageList;
    QList<PageImage> FPageImageOffsets;
    int FObjectCount = 0;
    int FPageObject = 0;
    int FContentsObject = 0;
    int FLengthObject = 0;
    QString FKids;
    int kidsCount_ = 0;
    std::vector<qint64> FXRef; // byte offset of each object by number; -1 while not written
    QByteArray pageContent_;
    std::unique_ptr<QBuffer> pageStream_;

    // The character spacing in force in the content stream, known unless text state was written
    // out of order (text blocks gathered for their band).
    double charSpacing_ = 0;
    bool charSpacingUnknown_ = false;

    TJxQrTextWidths textWidths_;

    // The last font and colour looked up, since texts mostly repeat them.
    QString lastFontName_;
    TFontStyles lastFontStyle_ = 0;
    int lastFontIndex_ = -1;
    TColor lastColor_ = clNone;
    QByteArray lastColorBytes_;
};
