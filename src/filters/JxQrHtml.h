#pragma once
// The HTML writer: the pages of a report as HTML 4.0 pages that look like the printed ones, every
// text an absolutely positioned DIV at the place the engine puts it. One file per page linked by a
// navigator, or one file for the whole report with the pages one below the other; text styles
// inline, in a style block of each file, or in one style sheet; pictures as files in a picture
// folder.
//
// The page files of a save are written under temporary names and take their names only when the
// save completes, so a save that fails or breaks off leaves neither part of a set nor a file that
// looks whole (and an older set of the same names stays as it was).

#include "filters/JxQrDocument.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

class TJxQRHTMLFilter : public TJxQRDocumentFilter
{
public:
    explicit TJxQRHTMLFilter(const QString& fileName);
    ~TJxQRHTMLFilter() override;

    QString GetExtension() const override { return QStringLiteral("htm"); }
    QString GetFilterName() const override;
    void EndPage() override;
    void DoBeginPage() override;
    void Finish() override;

    QString WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                        bool UniqueImage) override;
    QString WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect) override;
    QString WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                          bool PaintBackground, bool TextFrame, bool FixedHeight, bool FixedWidth) override;
    // Markup characters become entities (a report's data is text, never markup) and characters that
    // the ANSI code page lacks become character references; blanks become "&nbsp;" unless the text
    // starts with three characters 1, which are dropped.
    QString EscapeText(const QString& S) override;
    void BeginDocument() override;
    void WriteTextItem(const TJxQrTextRec& Rec) override;
    void EndDocument() override;
    void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream, double OfsX,
                       double OfsY, bool ByFlag) override;

    // The name of an ANSI code page as the head's META element gives it; empty for a code page the
    // table does not hold.
    static QString CharsetOfCodePage(int CodePage);
    // The value of a CSS font shorthand followed by the colour: "italic bold 10pt Arial;
    // text-decoration: underline; color:#FF0000".
    static QString FontSpec(const TJxQrFontAttrib& Font);
    // The background and border part of an element's style: a class reference (" Class="S<n>")
    // with OptimizeForIE, else the style text itself; empty when there is neither.
    QString FrameStyle(const TQRFrame& Frame, bool WithColor, TColor Color);
    // How far down the elements of the current page go: the pages of a single file stand one below
    // the other, 2 pixels apart.
    int PageOffsetY() const;
    QString NavigatorScript();

    // Text escaped for HTML content and attribute values, characters outside the ANSI code page as
    // character references.
    static QString HtmlText(const QString& S);

protected:
    // The system's ANSI code page (the files are written in Windows-1252).
    virtual int SystemCodePage() const { return 1252; }
    // Characters outside the code page are written as character references.
    bool KeepsEveryCharacter() const override { return true; }

private:
    struct PageFile {
        QString name; // the final name
        std::unique_ptr<QTemporaryFile> file;
    };

    QString TextFontStyle(const TJxQrFontAttrib& Font);
    // A text wider than its box: the box with hidden overflow, the text inside it on one line.
    QString ClippedTextElement(const TJxQrTextRec& Rec, double Top, double Left);
    int StyleClass(const QString& Style);
    QString StylesToText() const;
    QString ResolveOutputFolder(const QString& Name) const;
    void MeasureNavigator();
    QString NavigatorLinks();
    QString Navigator();
    bool NavigatorShown() const;
    bool ScreenNavigatorShown() const;
    QString PageFileName(int PageNo);
    QString WriteDocumentHeader();
    void OpenPageFile();
    void CompletePageFile();
    void FailPageFile();
    int FindReusableImage(QObject* AObject, bool& UniqueImage);
    QString MakeImageFileName();
    QString PictureElement(QObject* AObject, const TJxQrExtRect& Rect, const QString& AltText,
                           const QString& Name);
    // The picture element of AObject: an earlier picture file of it when one may be reused, else a
    // new file of the picture that Draw makes.
    QString WritePicture(QObject* AObject, const std::function<QImage()>& Draw, const TJxQrExtRect& Rect,
                         bool UniqueImage);
    QStringList& PageFiles();
    QList<TJxQRImageFile>& ImageFiles();
    void CommitPageFiles();
    void Discard();

    TJxQRHTMLSettings settings_; // as they were when the save began
    QStringList FStyles;
    QHash<QString, int> styleIndex_; // case-folded style text to its class number
    QString FCSSFile;
    QString FCSSLink;
    QString FImagePath;
    QString FImageLink;
    QString FNavFirst, FNavPrev, FNavNext, FNavLast;
    QString FNavFont;
    double FNavWidth = 0;
    double FNavHeight = 0;
    QString FPositionStyle;
    QString targetFolder_; // the target's folder, ending in "/"

    QBuffer body_;
    std::unique_ptr<QTemporaryFile> FPageFile;
    QString pageFileName_;          // the final name of the open page file
    std::vector<PageFile> written_; // complete page files waiting for the end of the save
    QStringList pictures_;          // picture files written by this save
    bool committed_ = false;
    QStringList ownPageFiles_; // stand-ins for the global lists when there are no global settings
    QList<TJxQRImageFile> ownImageFiles_;
};
