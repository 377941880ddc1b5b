#pragma once
// The RTF writer: the pages of a report as one RTF document. Every text is a paragraph in a frame
// placed absolutely on its page, every page one group of the body ending in a page break; pictures
// are picture groups (JPEG data, or a Windows metafile around the bitmap in hexadecimal), boxes are
// drawing objects, and the RTF of a rich-text control is merged in as a text box. Positions are
// twips. The body grows in memory and moves to a temporary file when it gets large; at the end it
// goes to the target behind the header (font and colour tables, information, paper, margins,
// orientation and page border).

#include "filters/JxQrDocument.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <memory>

class QSaveFile;
class QTemporaryFile;

class TJxQRRTFFilter : public TJxQRDocumentFilter
{
public:
    explicit TJxQRRTFFilter(const QString& fileName);
    ~TJxQRRTFFilter() override;

    QString GetExtension() const override { return QStringLiteral("rtf"); }
    QString GetFilterName() const override;
    void EndPage() override;
    void DoBeginPage() override;

    QString WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                        bool UniqueImage) override;
    QString WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect) override;
    QString WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                          bool PaintBackground, bool TextFrame, bool FixedHeight, bool FixedWidth) override;
    TJxQrExtPoint PointToDevice(QPoint P) override;
    // "\", "{" and "}" get a backslash; characters beyond ASCII become \'xx of their Windows-1252
    // code, or \uN? when the code page lacks them.
    QString EscapeText(const QString& S) override;
    double ConvertX(double X) override;
    double ConvertY(double Y) override;
    void BeginDocument() override;
    void WriteTextItem(const TJxQrTextRec& Rec) override;
    // The width of a text's frame (twips): the measured width and room for a reader's wider layout.
    static double FrameWidth(double TextWidth);
    void EndDocument() override;
    void BeginTextBlock(QObject* Control, int X, int Y) override;
    void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream, double X,
                       double Y, bool ByFlag) override;

    // The colour's number in the written colour table (1 for the first entry); a colour not yet
    // there is added.
    int ColorIndex(TColor Color);
    // Appends to the body, moving the body to the temporary file once it outgrows memory.
    void WriteBody(const QString& Text);

    // A positioned paragraph holding the picture: JPEG data or a metafile in hexadecimal by the
    // settings' image format, scaled back to the unscaled size, with a border when the frame draws
    // all four sides.
    QString PictureGroup(const QImage& Bitmap, const TJxQrExtRect& Rect, const TQRFrame* Frame,
                         bool WithFrame, int UnscaledWidth, int UnscaledHeight);
    QString RectangleObject(double X1, double Y1, double X2, double Y2);
    QString LineObject(const QString& LineWords, double X1, double Y1, double X2, double Y2);
    // The drawing-object word of a line drawn in the style.
    static QString LineStyleWord(TPenStyle Style);
    // The metafile's size on the page: "\\picwgoal" and "\\pichgoal" with the bitmap's size in twips.
    QString MetafileGoalWords(const QImage& Bitmap);
    QString FrameLineObjects(const TJxQrExtRect& Rect, const TQRFrame& Frame, const QString& LineWords);
    // The rich text as a text box at Rect, its fonts and colours renumbered into the document's.
    QString MergeRichText(const QByteArray& Stream, const TJxQrExtRect& Rect);

    // The bitmap in the Windows bitmap file format, in the depth of its image format.
    static QByteArray BitmapFileBytes(const QImage& Bitmap);
    // The text of the metafile around a bitmap file, up to its header line's CR LF.
    static QString MetafileHeaderText(const QByteArray& BitmapFile, int Width, int Height);
    static QString BytesToHex(const QByteArray& S);
    static QString LittleEndianHex(const QString& H);
    // The position of Sub in S at or after Start (counted from 1); 0 when absent.
    static qsizetype PosFrom(const QString& Sub, const QString& S, qsizetype Start);

    // The body size at which it moves to the temporary file.
    static qint64 BodyMemoryLimit();
    static void SetBodyMemoryLimit(qint64 bytes);
    bool TempFileUsed() const { return FTempUsed; }
    const QString& TempFileName() const { return FTempFileName; }

protected:
    // Characters outside the code page are written as Unicode escapes.
    bool KeepsEveryCharacter() const override { return true; }
    // Band boxes and band output also go through the body.
    void WriteOutput(const QString& Text) override;

private:
    int FontNumber(const TJxQrFontAttrib& Font);
    QString FontTableText();
    QString ColorTableText() const;
    QString HeaderText();
    // The frame width in pixels as twips.
    double FrameWidthTwips(const TQRFrame& Frame);
    void SpillBodyToTempFile(const QByteArray& Bytes);
    void WriteToTarget(const QByteArray& Bytes);
    void Release();

    QStringList FColorTable;
    QStringList FFontTable;
    QString FMergedFonts;
    QString FCloseWords;
    QString FOpenWords;
    QString FTempFileName;
    std::unique_ptr<QTemporaryFile> FTempStream;
    bool FTempUsed = false;
    std::unique_ptr<QSaveFile> FRTFFile;
    QByteArray body_;
    std::unique_ptr<QBuffer> bodyStream_;
};
