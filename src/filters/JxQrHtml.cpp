/*
 * Turns a report into HTML, as one file with all pages below each other or as one file per page,
 * with pictures saved as separate files. BeginDocument fixes the settings, folders and names; page
 * output then collects in body_, and the header is put before it when a file is completed, because
 * only then are its style classes known. Completed files wait under temporary names in written_
 * until EndDocument renames them, so that a failed export can be discarded together with its
 * pictures.
 */
#include "filters/JxQrHtml.h"

#include "filters/JxQrConsts.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace
{

const QString CRLF = QStringLiteral("\r\n");
// A text that starts with this mark keeps its ordinary spaces in EscapeText; the mark itself is
// cut off.
const QString RawPrefix = QStringLiteral("\x01\x01\x01");

const TJxQRHTMLSettings& globalSettings()
{
    return FormatSettings(&TJxQRExportSettings::HTML);
}

// The file name part of a path written with either delimiter.
QString namePart(const QString& path)
{
    // Without a delimiter both searches give -1, so the name starts at 0 and the whole path is
    // returned.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

bool hasExtension(const QString& path)
{
    return namePart(path).contains(u'.');
}

QString changeExtension(const QString& path, const QString& extension)
{
    const QString name = namePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return path + extension;
    // Removes the name's tail from its last dot: "a.b/rep.html" has a name of 8 characters with
    // the dot at 3, so 5 go and ".css" makes "a.b/rep.css". A dot in a folder name is not touched.
    return path.left(path.size() - (name.size() - dot)) + extension;
}

QString forwardSlashes(const QString& path)
{
    return ReplaceString(path, QStringLiteral("\\"), QStringLiteral("/"));
}

// A file name as a link's target: the characters that end a path in a URL are percent-encoded.
QString linkTarget(const QString& name)
{
    QString target = name;
    // The percent sign has to go first; replaced later, it would turn the "%23" made from a # into
    // "%2523".
    target.replace(u'%', QLatin1String("%25"));
    target.replace(u'#', QLatin1String("%23"));
    target.replace(u'?', QLatin1String("%3F"));
    return TJxQRHTMLFilter::HtmlText(target);
}

bool sameFontAttrib(const TJxQrFontAttrib& a, const TJxQrFontAttrib& b)
{
    return a.Size == b.Size && a.Name == b.Name && a.Style == b.Style && a.Color == b.Color;
}

QString meta(const char* name, const QString& content)
{
    // Both places are filled by one arg call, so a "%1" or "%2" inside the content is left as it
    // is.
    return QStringLiteral("<META NAME=\"%1\" CONTENT=\"%2\">")
               .arg(QLatin1String(name), TJxQRHTMLFilter::HtmlText(content)) +
           CRLF;
}

} // namespace

TJxQRHTMLFilter::TJxQRHTMLFilter(const QString& fileName)
    : TJxQRDocumentFilter(fileName), settings_(globalSettings())
{
}

TJxQRHTMLFilter::~TJxQRHTMLFilter()
{
    // Covers a filter that is destroyed before its export was committed: temporary pages and saved
    // pictures go with it.
    if (!committed_) Discard();
}

QString TJxQRHTMLFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SHTMLDocument);
}

QStringList& TJxQRHTMLFilter::PageFiles()
{
    // With global settings the names outlive the filter and can be read after the export, until
    // the next BeginDocument clears them.
    return GlobalExportSettings ? GlobalExportSettings->PageFileList : ownPageFiles_;
}

QList<TJxQRImageFile>& TJxQRHTMLFilter::ImageFiles()
{
    return GlobalExportSettings ? GlobalExportSettings->ImageFileList : ownImageFiles_;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString TJxQRHTMLFilter::HtmlText(const QString& S)
{
    // Escaping comes first, on the whole string. The references added below contain an ampersand,
    // which a later escape would spoil.
    const QString escaped = HtmlEscape(S);
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        // A character that has an ANSI code passes unchanged. One without becomes a decimal
        // reference, such as &#20013; for U+4E2D, so the conversion to ANSI bytes cannot lose it.
        if (vcl::AnsiCode(c) >= 0) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        // The two halves of a surrogate pair must give one reference: U+1F600 is stored as D83D
        // DE00 and comes out as &#128512;. The ++i skips the second half; a half without its
        // partner is written with its own code.
        if (c.isHighSurrogate() && i + 1 < escaped.size() && escaped[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, escaped[++i]);
        out += QStringLiteral("&#%1;").arg(static_cast<uint>(code));
    }
    return out;
}

QString TJxQRHTMLFilter::EscapeText(const QString& S)
{
    if (S.startsWith(RawPrefix)) return HtmlText(S.mid(RawPrefix.size()));
    // Browsers run several spaces into one, so here each becomes a non-breaking one. This has to
    // follow HtmlText, which would otherwise escape the ampersand of the entity.
    return HtmlText(S).replace(u' ', QLatin1String("&nbsp;"));
}

QString TJxQRHTMLFilter::CharsetOfCodePage(int CodePage)
{
    static const struct {
        int codePage;
        const char* charset;
    } table[] = {
        {874, "ISO-8859-11"},   {932, "Windows-932"},  {936, "gb2312-80"},   {949, "Windows-949"},
        {950, "csbig5"},        {1200, "ISO-10646"},   {1250, "ISO-8859-2"}, {1251, "ISO-8859-5"},
        {1252, "windows-1252"}, {1253, "ISO-8859-7"},  {1254, "ISO-8859-9"}, {1255, "ISO-8859-8"},
        {1256, "ISO-8859-6"},   {1257, "ISO-8859-13"},
    };
    for (const auto& entry : table)
        if (entry.codePage == CodePage) return QString::fromLatin1(entry.charset);
    // An unlisted code page gives an empty name. The Content-Type line of the header does not
    // depend on this result.
    return QString();
}

// The result has to follow "font:" directly, because it starts with the value of that property and
// then adds declarations of its own. Arial of size 10, bold and underlined, gives "bold 10pt
// Arial; text-decoration: underline; color:#" and the colour.
QString TJxQRHTMLFilter::FontSpec(const TJxQrFontAttrib& Font)
{
    QString spec;
    if (Font.Style & fsItalic) spec += QStringLiteral(" italic");
    if (Font.Style & fsBold) spec += QStringLiteral(" bold");
    if (!spec.isEmpty()) spec += u' ';
    // The sign is dropped because CSS does not accept a negative font size.
    spec += QString::number(std::abs(Font.Size)) + QStringLiteral("pt ") + Font.Name;
    if (Font.Style & (fsUnderline | fsStrikeOut)) {
        spec += QStringLiteral("; text-decoration:");
        if (Font.Style & fsUnderline) spec += QStringLiteral(" underline");
        if (Font.Style & fsStrikeOut) spec += QStringLiteral(" line-through");
    }
    return spec.trimmed() + QStringLiteral("; color:#") + ColorToHTMLHex(Font.Color);
}

int TJxQRHTMLFilter::StyleClass(const QString& Style)
{
    // Styles that differ only in case share one class.
    const QString key = Style.toCaseFolded();
    const auto it = styleIndex_.constFind(key);
    if (it != styleIndex_.constEnd()) return *it;
    FStyles.append(Style);
    // The index is the class number that elements already written refer to, so entries may be
    // appended but not removed or reordered while their page is unfinished.
    const int index = static_cast<int>(FStyles.size()) - 1;
    styleIndex_.insert(key, index);
    return index;
}

QString TJxQRHTMLFilter::TextFontStyle(const TJxQrFontAttrib& Font)
{
    // The result is pasted into a STYLE attribute that is still open. In this form it simply adds
    // declarations. In the other form its leading quote ends STYLE and starts a Class attribute,
    // whose closing quote the caller writes.
    if (!settings_.OptimizeForIE()) return QStringLiteral("; font:") + FontSpec(Font);
    // The DIV rule in the header already sets DefaultFont, so a text in that font needs no class.
    if (sameFontAttrib(Font, DefaultFont)) return QString();
    return QStringLiteral("\" Class=\"S") +
           QString::number(StyleClass(QStringLiteral("font:") + FontSpec(Font)));
}

namespace
{

// The CSS border of a frame line drawn in the style (CSS has no dash-dot: those are dashed).
QString borderStyle(TPenStyle style)
{
    switch (style) {
    case psDash:
    case psDashDot:
    case psDashDotDot:
        return QStringLiteral("dashed");
    case psDot:
        return QStringLiteral("dotted");
    default:
        return QStringLiteral("solid");
    }
}

} // namespace

QString TJxQRHTMLFilter::FrameStyle(const TQRFrame& Frame, bool WithColor, TColor Color)
{
    QString style;
    if (WithColor) style = QStringLiteral("background-color:#") + ColorToHTMLHex(Color);
    if (Frame.AnySide()) {
        const QString line = QString::number(Frame.Width) + QStringLiteral("px ") +
                             borderStyle(Frame.Style) + QStringLiteral(" #") + ColorToHTMLHex(Frame.Color);
        if (Frame.DrawTop) style += QStringLiteral("; border-top:") + line;
        if (Frame.DrawRight) style += QStringLiteral("; border-right:") + line;
        if (Frame.DrawBottom) style += QStringLiteral("; border-bottom:") + line;
        if (Frame.DrawLeft) style += QStringLiteral("; border-Left:") + line;
    }
    // Neither a background nor a side: the caller's element stays as it is. With sides but no
    // background the style starts with a semicolon, which gives "font:0pt; ; border-top:" and so
    // on; CSS ignores the empty declaration.
    if (style.isEmpty()) return style;
    if (settings_.OptimizeForIE())
        return QStringLiteral("\" Class=\"S") +
               QString::number(StyleClass(QStringLiteral("font:0pt; ") + style));
    return QStringLiteral("; font:0pt; ") + style;
}

QString TJxQRHTMLFilter::StylesToText() const
{
    QString text;
    // The number in the selector is the index StyleClass returned, so entry 0 becomes ".S0 {...}".
    // Each rule starts with a line break; the separate CSS file trims the first one off.
    for (qsizetype i = 0; i < FStyles.size(); ++i)
        text += CRLF + QStringLiteral(".S") + QString::number(i) + QStringLiteral(" {") + FStyles[i] + u'}';
    return text;
}

int TJxQRHTMLFilter::PageOffsetY() const
{
    if (!settings_.SingleFile()) return 0;
    // All pages of a single file share one coordinate system. With a page height of 1000, page 3
    // starts at (1000 + 2) * 2 = 2004. Whatever writes an element adds this to its top.
    return static_cast<int>(std::nearbyint((PageHeight + 2) * (PageNumber() - 1)));
}

// ---------------------------------------------------------------------------------------------
// The document

QString TJxQRHTMLFilter::ResolveOutputFolder(const QString& Name) const
{
    if (Name.isEmpty()) return targetFolder_;
    // An absolute Name stays as it is, a relative one is taken from the target's folder. Only the
    // part up to the last slash is used, so a folder has to be passed with a closing delimiter,
    // while "css/site.css" resolves to the css folder.
    const QString full = QDir(targetFolder_).absoluteFilePath(forwardSlashes(Name));
    QString folder = QDir::cleanPath(full.left(full.lastIndexOf(u'/') + 1));
    // cleanPath drops the closing slash, but callers append a file name directly to the result.
    if (!folder.endsWith(u'/')) folder += u'/';
    ForceFolder(folder);
    return folder;
}

void TJxQRHTMLFilter::BeginDocument()
{
    // The export works on this copy, so a change to the global HTML settings while it runs does
    // not give later pages another layout.
    settings_ = globalSettings();
    OptimizeBackground = settings_.OptimizeBackgroundPainting();
    // setData has no effect on an open buffer, so body_ is closed before it is emptied.
    body_.close();
    body_.setData(QByteArray());
    body_.open(QIODevice::WriteOnly);
    OutputStream = &body_;
    FStyles.clear();
    styleIndex_.clear();
    committed_ = false;

    if (settings_.UseTextLinks()) {
        FNavFirst = HtmlText(settings_.FirstLinkText());
        FNavPrev = HtmlText(settings_.PrevLinkText());
        FNavNext = HtmlText(settings_.NextLinkText());
        FNavLast = HtmlText(settings_.LastLinkText());
        FNavFont = QStringLiteral("Arial");
    } else if (settings_.GraphicNavUseWebdings()) {
        // These characters mean something only in the symbol font set below, so characters and
        // font have to be changed together.
        FNavFirst = QChar(0x39);
        FNavPrev = QChar(0x33);
        FNavNext = QChar(0x34);
        FNavLast = QChar(0x3A);
        FNavFont = QStringLiteral("Webdings");
    } else {
        FNavFirst = QChar(0xD9);
        FNavPrev = QChar(0xD7);
        FNavNext = QChar(0xD8);
        FNavLast = QChar(0xDA);
        FNavFont = QStringLiteral("Wingdings");
    }

    const QString target = FileName();
    // Cuts the extension and its dot by length: "rep.html" with a four-letter extension keeps 8 -
    // 5 = 3 characters, "rep". The lower bound of 0 covers a name shorter than that. Picture names
    // are built from the result.
    SetWorkFileName(target.left(std::max<qsizetype>(0, target.size() - (GetExtension().size() + 1))));
    targetFolder_ = QFileInfo(target).absolutePath();
    if (!targetFolder_.endsWith(u'/')) targetFolder_ += u'/';

    FCSSLink = settings_.CSSFileName().trimmed();
    // An empty setting takes the target's own name, so "rep.html" gets "rep.css". FCSSLink is what
    // the pages link to, and FCSSFile is where the sheet is written.
    if (FCSSLink.isEmpty()) FCSSLink = changeExtension(namePart(target), QStringLiteral(".css"));
    if (!hasExtension(FCSSLink)) FCSSLink += QStringLiteral(".css");
    FCSSFile = ResolveOutputFolder(FCSSLink) + namePart(FCSSLink);

    QString imageDir = settings_.ImageDir().trimmed();
    // An empty setting stays empty: pictures then go to the target's folder and are linked by
    // their bare names. FImagePath is for saving, FImageLink for the links.
    if (!imageDir.isEmpty()) imageDir = AddBackslash(imageDir);
    FImagePath = ResolveOutputFolder(imageDir);
    FImageLink = forwardSlashes(imageDir);
    FCSSLink = forwardSlashes(FCSSLink);

    // The lists may be the global ones and still hold an earlier export. PageFileName relies on an
    // empty list to start with page 1, and FindReusableImage would otherwise return pictures that
    // belong to other pages.
    PageFiles().clear();
    ImageFiles().clear();
    // With a file per page, PageFileName is called for its side effect of storing the name. The
    // list is then filled up to PageCount before the first page is written.
    if (settings_.SingleFile())
        PageFiles().append(namePart(target));
    else
        for (int page = 1; page <= PageCount; ++page)
            PageFileName(page);

    // In the optimized form the header's DIV rule sets the absolute position, so the elements
    // leave it out.
    FPositionStyle = settings_.OptimizeForIE() ? QString() : QStringLiteral("position:absolute; ");
    MeasureNavigator();
}

QString TJxQRHTMLFilter::PageFileName(int PageNo)
{
    // PageNo counts from 1. Names are made in page order and kept, so the handler is asked once
    // for a page, and the links to it use the same name as its file.
    QStringList& names = PageFiles();
    // Pages beyond the count known at the start are named as they come.
    while (names.size() < PageNo) {
        const int page = static_cast<int>(names.size()) + 1;
        QString name = MakePageFileName(page);
        if (GlobalExportSettings && GlobalExportSettings->OnMakeRepFileName)
            GlobalExportSettings->OnMakeRepFileName(this, name, page);
        names.append(name);
    }
    return names[PageNo - 1];
}

void TJxQRHTMLFilter::MeasureNavigator()
{
    // FNavFirst has been through HtmlText for text links and may hold references such as &#20013;,
    // so the unescaped setting is measured instead.
    const QString first = settings_.UseTextLinks() ? settings_.FirstLinkText() : FNavFirst;
    const QSize extent = GetTextExtent(TFont(FNavFont, 18), first + u' ');
    // An estimate: all four links are taken to be as wide as the first one with a space.
    FNavWidth = 4.0 * extent.width();
    FNavHeight = extent.height();
}

void TJxQRHTMLFilter::EndDocument()
{
    // A page begun and not ended, and a single file whose last page never came, are completed.
    if (PageWorkAllowed()) EndPage();
    // EndPage leaves the file of a SingleFile export open, so this is where it is completed in the
    // normal case too.
    if (FPageFile && !Aborted()) CompletePageFile();
    OutputStream = nullptr;
    body_.close();
    if (Aborted()) return;

    // The sheet can be written only now, because any page may have added a style. A failure is
    // reported, but it does not set Aborted here.
    if (settings_.OptimizeForIE() && settings_.OutputStylesToCSSFile()) {
        QSaveFile file(FCSSFile);
        const QByteArray bytes = vcl::ToAnsi(StylesToText().trimmed());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            ReportError(this, LoadResString(JxQrConsts::SCSSFileNotCreated));
    }
    FStyles.clear();
    styleIndex_.clear();
    CommitPageFiles();
}

void TJxQRHTMLFilter::Finish()
{
    TJxQRDocumentFilter::Finish();
    // Whatever EndDocument has not committed by now, after an abort or a failed rename, is thrown
    // away.
    if (!committed_) Discard();
}

// ---------------------------------------------------------------------------------------------
// Page files

void TJxQRHTMLFilter::DoBeginPage()
{
    TJxQRDocumentFilter::DoBeginPage();
    if (Aborted()) return;
    // In a single file only page 1 opens the file and empties body_; later pages add to the same
    // buffer.
    if (settings_.SingleFile() && PageNumber() != 1) return;
    OpenPageFile();
    if (Aborted()) return;
    body_.buffer().clear();
    // Clearing the bytes does not move the write position. Without the seek the next page would
    // start at the old offset, behind a gap.
    body_.seek(0);
    // When the styles stand in the page's own header, their numbering can start again with each
    // page. A shared CSS file needs the styles of all pages, so then the list keeps growing.
    if (!settings_.OutputStylesToCSSFile()) {
        FStyles.clear();
        styleIndex_.clear();
    }
}

void TJxQRHTMLFilter::OpenPageFile()
{
    pageFileName_ = settings_.SingleFile() ? QFileInfo(FileName()).absoluteFilePath()
                                           : targetFolder_ + PageFileName(PageNumber());
    FPageFile.reset();
    // A folder in the way would make the rename fail only at the very end, so it is detected
    // before the page is written.
    if (QFileInfo(pageFileName_).isDir()) {
        FailPageFile();
        return;
    }
    // The page takes its name when the save completes.
    auto file = std::make_unique<QTemporaryFile>(pageFileName_ + QStringLiteral(".XXXXXX"));
    // The temporary file lies next to its target because a rename cannot move a file to another
    // file system.
    if (!file->open()) {
        FailPageFile();
        return;
    }
    FPageFile = std::move(file);
}

void TJxQRHTMLFilter::FailPageFile()
{
    FPageFile.reset();
    // Set before the report, so that whoever handles the error already finds the export aborted.
    SetAborted(true);
    ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
}

void TJxQRHTMLFilter::CompletePageFile()
{
    WriteOutput(QStringLiteral("</BODY>") + CRLF + QStringLiteral("</HTML>") + CRLF);
    // The header is made after the body because its style rules have to cover the classes the body
    // used. The closing tags above must already be in body_ when its data is read.
    const QByteArray bytes = vcl::ToAnsi(WriteDocumentHeader()) + body_.data();
    if (FPageFile->write(bytes) != bytes.size() || !FPageFile->flush()) {
        FailPageFile();
        return;
    }
    FPageFile->close();
    // QTemporaryFile creates a file that only its owner can read, and the page would keep those
    // rights after the rename.
    FPageFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The move empties FPageFile, which tells EndDocument that no file is left to complete.
    written_.push_back(PageFile{pageFileName_, std::move(FPageFile)});
}

void TJxQRHTMLFilter::CommitPageFiles()
{
    for (PageFile& page : written_) {
        const QString temporary = page.file->fileName();
        // On POSIX systems std::rename replaces an existing file, so a page of an earlier export
        // is overwritten; QFile::rename would refuse.
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(page.name).constData()) != 0) {
            ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
            // The first failure ends the loop. Pages renamed before it keep their final names; the
            // others are still temporary and are removed by Discard.
            SetAborted(true);
            return;
        }
        // The file now belongs under the page's name, so its object must no longer delete anything
        // when written_ is cleared.
        page.file->setAutoRemove(false);
    }
    written_.clear();
    // Only the list is emptied. The pictures stay on disk, because the committed pages link to
    // them.
    pictures_.clear();
    committed_ = true;
}

void TJxQRHTMLFilter::Discard()
{
    FPageFile.reset();
    written_.clear(); // the temporary files go with their objects
    // Unlike the pages, pictures are saved under their final names at once, so they have to be
    // deleted by name.
    for (const QString& picture : std::as_const(pictures_))
        QFile::remove(picture);
    pictures_.clear();
}

void TJxQRHTMLFilter::EndPage()
{
    if (PageWorkAllowed()) {
        if (!BandBuffer.isEmpty()) {
            WriteOutput(BandBuffer);
            // Written once: a band left open must not carry its output into the next page again.
            BandBuffer.clear();
            BandBufferOpen = false;
        }
        if (PageFrame && PageFrame->AnySide()) {
            // The frame runs along the margins: a page 800 wide with margins of 50 and 30 gives a
            // box 720 wide that starts at 50.
            const double left = PageMargins.Left;
            const double top = PageOffsetY() + PageMargins.Top;
            const double width = PageWidth - PageMargins.Left - PageMargins.Right;
            const double height = PageHeight - PageMargins.Top - PageMargins.Bottom;
            WriteOutput(QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
                        FormatNumber(top) + QStringLiteral("px; left:") + FormatNumber(left) +
                        QStringLiteral("px; width:") + FormatNumber(width) + QStringLiteral("px; height:") +
                        FormatNumber(height) + QStringLiteral("px ") +
                        FrameStyle(*PageFrame, false, clNone) + QStringLiteral("\"></DIV>") + CRLF);
        }
        if (settings_.SingleFile()) {
            if (settings_.PageEndLines())
                WriteOutput(QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
                            FormatNumber(PageNumber() * PageHeight) + QStringLiteral("px\">") +
                            QStringLiteral("<HR SIZE= 2 WIDTH= ") + FormatNumber(PageWidth - 10) +
                            QStringLiteral(" NOSHADE></DIV>") + CRLF);
        } else {
            // The navigator has to be written before CompletePageFile, which appends the closing
            // tags.
            if (NavigatorShown()) WriteOutput(Navigator());
            if (FPageFile) CompletePageFile();
        }
    }
    TJxQRDocumentFilter::EndPage();
}

// ---------------------------------------------------------------------------------------------
// Texts on the page

void TJxQRHTMLFilter::WriteTextItem(const TJxQrTextRec& Rec)
{
    const double top = Rec.Pos.Y + PageOffsetY();
    double left = Rec.Pos.X;
    // Pos.X is the right edge or the centre of an aligned text, but a DIV is placed by its left
    // edge. With X 200 and a width of 60, a right-aligned text starts at 200 - 60 - 2 = 138 and a
    // centred one at 200 - 30 - 1 = 169.
    if (Rec.Alignment == taRightJustify)
        left = Rec.Pos.X - Rec.Extent.X - 2;
    else if (Rec.Alignment == taCenter)
        left = Rec.Pos.X - Rec.Extent.X / 2 - 1;
    // An unclipped text gets 2.5 times its measured width, so that it does not wrap in a browser
    // whose font runs wider.
    const QString element = CrossesClip(Rec, left, Rec.Extent.X)
                                ? ClippedTextElement(Rec, top, left)
                                : QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
                                      FormatNumber(top) + QStringLiteral("px; left:") + FormatNumber(left) +
                                      QStringLiteral("px; width:") + FormatNumber(2.5 * Rec.Extent.X) +
                                      QStringLiteral("px") + TextFontStyle(Rec.Font) +
                                      QStringLiteral("\">") + Rec.Text + QStringLiteral("</DIV>");
    if (InTextBlock) {
        // Lines of a text block are handed to the collector instead of the page; without a
        // collector the line is dropped.
        if (TextLines) TextLines->append(element);
        return;
    }
    WriteItemOutput(element + CRLF);
}

QString TJxQRHTMLFilter::ClippedTextElement(const TJxQrTextRec& Rec, double Top, double Left)
{
    // The box hides what runs past it; inside it the text keeps its place on one line.
    const TJxQrExtRect& box = Rec.Clip;
    // The inner DIV is positioned relative to the outer one, so the box's corner is subtracted.
    // Top already includes the page offset, which therefore goes too: with an offset of 1002, a
    // box at 100 and Top 1105, the text sits at 1105 - 1002 - 100 = 3.
    return QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
           FormatNumber(box.Top + PageOffsetY()) + QStringLiteral("px; left:") + FormatNumber(box.Left) +
           QStringLiteral("px; width:") + FormatNumber(box.Width) + QStringLiteral("px; height:") +
           FormatNumber(box.Height) + QStringLiteral("px; overflow:hidden\"><DIV STYLE=\"") +
           FPositionStyle + QStringLiteral("top:") + FormatNumber(Top - PageOffsetY() - box.Top) +
           QStringLiteral("px; left:") + FormatNumber(Left - box.Left) +
           QStringLiteral("px; white-space:nowrap") + TextFontStyle(Rec.Font) + QStringLiteral("\">") +
           Rec.Text + QStringLiteral("</DIV></DIV>");
}

// ---------------------------------------------------------------------------------------------
// The head and the navigator

bool TJxQRHTMLFilter::NavigatorShown() const
{
    // A single file or a single page leaves nothing to move between.
    return !settings_.SingleFile() && settings_.ShowNavigator() && PageCount > 1;
}

bool TJxQRHTMLFilter::ScreenNavigatorShown() const
{
    return NavigatorShown() && settings_.NavigatorType() == ntFixedToScreen;
}

QString TJxQRHTMLFilter::WriteDocumentHeader()
{
    const TJxQRHTMLSettings& s = settings_;
    const QString title = s.Title().isEmpty() ? ReportTitle : s.Title();
    QString head =
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 transitional//EN\">") + CRLF +
        QStringLiteral("<HTML> <HEAD>") + CRLF + QStringLiteral("<TITLE>") + HtmlText(title) +
        QStringLiteral("</TITLE>") + CRLF +
        QStringLiteral("<META HTTP-EQUIV=\"Content-Style-Type\" CONTENT=\"text/css\" CHARSET=\"") +
        CharsetOfCodePage(SystemCodePage()) + QStringLiteral("\">") + CRLF +
        // The one a browser reads: the code page the bytes are written in.
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">") +
        CRLF;
    head += meta("Keywords", s.Keywords()) + meta("Author", s.Author()) + meta("Creator", s.Creator());
    if (!s.Subject().isEmpty()) head += meta("Subject", s.Subject());
    head += QStringLiteral("<META NAME=\"Producer\" CONTENT=\"") + HtmlText(ProducerText()) +
            QStringLiteral("\">");
    if (s.OptimizeForIE() && s.OutputStylesToCSSFile())
        head += CRLF + QStringLiteral("<LINK rel=\"stylesheet\" href=\"") + linkTarget(FCSSLink) +
                QStringLiteral("\" type=\"text/css\">");
    // The comment marks hide the rules from browsers that do not know STYLE; the others ignore the
    // marks.
    head += CRLF + QStringLiteral("<STYLE>") + CRLF + QStringLiteral("<!--");
    if (s.OptimizeForIE()) {
        // This rule is the counterpart of the empty FPositionStyle and of the empty result
        // TextFontStyle gives for DefaultFont; the three have to change together.
        head += CRLF + QStringLiteral("DIV {position:absolute; font:") + FontSpec(DefaultFont) + u'}';
        if (!s.OutputStylesToCSSFile()) head += StylesToText();
    }
    if (!s.SingleFile() && s.ShowNavigator()) {
        const QString rule =
            QStringLiteral(" {font:18pt ") + FNavFont + QStringLiteral("; text-decoration:none; ");
        head += CRLF + QStringLiteral("A:link") + rule +
                QStringLiteral("color:#0000FF; background-color:#FFFFFF}");
        head += CRLF + QStringLiteral("A:visited") + rule +
                QStringLiteral("color:#0000FF; background-color:#FFFFFF}");
        head += CRLF + QStringLiteral("A:hover") + rule +
                QStringLiteral("color:#FFFFFF;background-color:#0000FF}");
    }
    // Hides the screen navigator until initNavigator has placed it and made it visible. The rule
    // applies to every SPAN of the page, so a SPAN written for another purpose would be hidden
    // too.
    head += CRLF + QStringLiteral("SPAN {position: absolute; visibility: hidden}") + CRLF +
            QStringLiteral("-->") + CRLF + QStringLiteral("</STYLE>");
    if (ScreenNavigatorShown())
        head += CRLF + QStringLiteral("<SCRIPT LANGUAGE=\"JavaScript\">") + CRLF + QStringLiteral("<!--") +
                CRLF + NavigatorScript() + CRLF + QStringLiteral("-->") + CRLF + QStringLiteral("</SCRIPT>");
    head += CRLF + QStringLiteral("</HEAD>") + CRLF + QStringLiteral("<BODY BGCOLOR = \"#FFFFFF\"");
    if (ScreenNavigatorShown()) head += QStringLiteral(" onLoad=\"initNavigator()\"");
    return head + u'>' + CRLF;
}

QString TJxQRHTMLFilter::NavigatorLinks()
{
    const auto anchor = [](const QString& target, int title, const QString& text) {
        return QStringLiteral("<A %1TITLE=\"%2\">%3</A>").arg(target, LoadResString(title), text);
    };
    const auto href = [this](int page) {
        return QStringLiteral("HREF=\"") + linkTarget(PageFileName(page)) + QStringLiteral("\" ");
    };
    const int page = PageNumber();
    const bool first = page <= 1;
    const bool last = page >= PageCount;
    const QString nbsp = QStringLiteral("&nbsp;");
    // On page 1 the first two links lose their HREF, on the last page the last two, but the texts
    // stay and the navigator keeps its layout. href must not run for a page that does not exist:
    // PageFileName would index the list with -1 for page 0, or add a name beyond PageCount.
    return anchor(first ? QString() : href(1), JxQrConsts::SFirstPage, FNavFirst) + nbsp +
           anchor(first ? QString() : href(page - 1), JxQrConsts::SPreviousPage, FNavPrev) + nbsp +
           anchor(last ? QString() : href(page + 1), JxQrConsts::SNextPage, FNavNext) + nbsp +
           anchor(last ? QString() : href(PageCount), JxQrConsts::SLastPage, FNavLast);
}

QString TJxQRHTMLFilter::Navigator()
{
    const QString font = QStringLiteral("font:18pt ") + FNavFont + QStringLiteral("; color:#0000FF\">");
    // The ID is the one NavigatorScript looks up. The SPAN carries no position of its own, because
    // the script sets it.
    if (settings_.NavigatorType() == ntFixedToScreen)
        return QStringLiteral("<SPAN ID=\"JxNavigator\">") + CRLF + QStringLiteral("<DIV STYLE=\"") +
               FPositionStyle + font + NavigatorLinks() + QStringLiteral("</DIV>") + CRLF +
               QStringLiteral("</SPAN>");
    // Stands in the lower right corner of the page: a height of 1100 and a navigator height of 30
    // give a top of 1070.
    return QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top: ") +
           FormatNumber(PageHeight - FNavHeight) + QStringLiteral("px; left: ") +
           FormatNumber(PageWidth - FNavWidth) + QStringLiteral("px; ") + font + NavigatorLinks() +
           QStringLiteral("</DIV>") + CRLF;
}

QString TJxQRHTMLFilter::NavigatorScript()
{
    // These are JavaScript expressions worked out in the browser: scroll position plus window size
    // minus the navigator's size, which is the lower right corner of the visible part.
    const QString top =
        QStringLiteral("document.body.scrollTop + document.body.clientHeight - ") + FormatNumber(FNavHeight);
    const QString left =
        QStringLiteral("document.body.scrollLeft + document.body.clientWidth - ") + FormatNumber(FNavWidth);
    const QString place = QStringLiteral("document.all.JxNavigator.style.pixelTop = ") + top +
                          QStringLiteral(";document.all.JxNavigator.style.pixelLeft = ") + left + u';';
    // Browsers without document.all get the navigator at the upper left corner of the visible
    // part.
    const QString follow =
        QStringLiteral("document.getElementById('JxNavigator').style.top = window.pageYOffset + 'px';"
                       "document.getElementById('JxNavigator').style.left = window.pageXOffset + 'px';");
    // With document.all the navigator follows the resize and scroll events; otherwise a timer
    // moves it every 100 milliseconds. The names used here must match the onLoad call and the
    // SPAN's ID.
    const QStringList lines = {
        QStringLiteral("function floatNavigator(){"),
        QStringLiteral("\tif (document.all){") + place + u'}',
        QStringLiteral("\telse if(document.getElementById){") + follow + u'}',
        QStringLiteral("}"),
        QStringLiteral(
            "if (document.all){window.onresize = SetResizeLeft;window.onscroll = floatNavigator;}"),
        QStringLiteral("else setInterval ('floatNavigator()', 100);"),
        QStringLiteral("function initNavigator(){"),
        QStringLiteral("if (document.all){") + place +
            QStringLiteral("document.all.JxNavigator.style.visibility = 'visible';}"),
        QStringLiteral("\telse if (document.getElementById){") + follow +
            QStringLiteral("document.getElementById('JxNavigator').style.visibility = 'visible';}"),
        QStringLiteral("}"),
        QStringLiteral("function SetResizeLeft(){"),
        QStringLiteral("\tif (document.all){") + place + u'}',
        QStringLiteral("\telse if (document.getElementById){") + follow + u'}',
        QStringLiteral("}"),
    };
    return lines.join(CRLF);
}

// ---------------------------------------------------------------------------------------------
// Pictures, shapes, boxes and rich text

int TJxQRHTMLFilter::FindReusableImage(QObject* AObject, bool& UniqueImage)
{
    int index = -1;
    // The handler can change both values. Setting UniqueImage asks for a new picture whatever the
    // index says; a valid index picks a listed one; -1 leaves the choice to the search below, and
    // an index out of range counts as -1.
    if (GlobalExportSettings && GlobalExportSettings->OnEncodeGraphic)
        GlobalExportSettings->OnEncodeGraphic(this, AObject, UniqueImage, index);
    if (UniqueImage) return -1;
    const QList<TJxQRImageFile>& images = ImageFiles();
    if (index < -1 || index >= images.size()) index = -1;
    if (index != -1) return index;
    // The search compares the object, not its content, so a control whose picture changes between
    // printings has to be passed as unique.
    for (qsizetype i = 0; i < images.size(); ++i)
        if (images[i].Object == AObject) return static_cast<int>(i);
    return -1;
}

QString TJxQRHTMLFilter::MakeImageFileName()
{
    // Numbers follow the list: with two pictures listed, the next one for "rep" is "rep_I0003".
    // The extension is missing here; the final name comes back from SaveGraphicAs.
    return FImagePath + namePart(WorkFileName()) +
           QString::asprintf("_I%.4d", static_cast<int>(ImageFiles().size()) + 1);
}

QString TJxQRHTMLFilter::PictureElement(QObject* AObject, const TJxQrExtRect& Rect, const QString& AltText,
                                        const QString& Name)
{
    const QString width = FormatNumber(Rect.Width);
    const QString height = FormatNumber(Rect.Height);
    QString element = QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
                      FormatNumber(Rect.Top + PageOffsetY()) + QStringLiteral("px; left:") +
                      FormatNumber(Rect.Left) + QStringLiteral("px; width:") + width +
                      QStringLiteral("px; height:") + height + QStringLiteral("px");
    // Only report controls have a frame to draw; for another object the cast gives null.
    if (const auto* printable = qobject_cast<const TQRPrintable*>(AObject))
        element += FrameStyle(printable->Frame(), false, clNone);
    // FrameStyle leaves the attribute open, so the quote is closed here. The size is repeated on
    // the IMG, so the browser scales the picture to the rectangle whatever resolution it was saved
    // in.
    return element + QStringLiteral("\"><IMG SRC=\"") + linkTarget(Name) + QStringLiteral("\" ALT=\"") +
           HtmlText(AltText) + QStringLiteral("\" Width=") + width + QStringLiteral(" Height=") + height +
           QStringLiteral("></DIV>");
}

QString TJxQRHTMLFilter::WritePicture(QObject* AObject, const std::function<QImage()>& Draw,
                                      const TJxQrExtRect& Rect, bool UniqueImage)
{
    // A copy, because the handler called by FindReusableImage may change it.
    bool unique = UniqueImage;
    int index = FindReusableImage(AObject, unique);
    QList<TJxQRImageFile>& images = ImageFiles();
    QString name;
    QString altText;
    if (index != -1) {
        name = images[index].FileName;
    } else {
        QString baseName = MakeImageFileName();
        if (GlobalExportSettings && GlobalExportSettings->OnMakeImgFileName)
            GlobalExportSettings->OnMakeImgFileName(this, baseName, altText, PageNumber());
        // Drawing is put off until here, so a reused picture is not rendered again.
        QImage picture = Draw();
        picture = PictureAtImageDPI(picture, settings_.ImageDPI());
        // Leaves before anything is saved or listed, so an empty picture takes no number and
        // produces no element.
        if (picture.isNull()) return QString();
        QString saved;
        SaveGraphicAs(picture, settings_.ExportImageFormat(), saved, baseName, settings_.JPEGQuality());
        // Remembered so that Discard can delete the file if the export fails.
        pictures_.append(saved);
        name = FImageLink + namePart(saved);
        images.append(TJxQRImageFile{name, AObject});
        index = static_cast<int>(images.size()) - 1;
    }
    const QString element = PictureElement(AObject, Rect, altText, name);
    DoEncodeGraphicDone(AObject, index);
    return element;
}

QString TJxQRHTMLFilter::WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                                     bool UniqueImage)
{
    if (!settings_.ExportImages()) return QString();
    // Both lambdas capture pointers, which is enough because WritePicture calls Draw before it
    // returns. Without an image the control draws itself; an object that is no report control
    // gives no output.
    if (Graphic)
        return WritePicture(
            AObject, [Graphic] { return *Graphic; }, Rect, UniqueImage);
    const auto* printable = qobject_cast<const TQRPrintable*>(AObject);
    if (!printable) return QString();
    return WritePicture(
        AObject,
        [this, printable] { return ImageControlToBitmap(*printable, settings_.ImagePixelFormat()); }, Rect,
        UniqueImage);
}

QString TJxQRHTMLFilter::WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect)
{
    // Not unique, so a shape printed on several pages shares one file unless the handler decides
    // otherwise.
    return WritePicture(
        &Shape, [this, &Shape] { return ShapeToBitmap(Shape, settings_.ImagePixelFormat()); }, Rect, false);
}

QString TJxQRHTMLFilter::WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                                       bool PaintBackground, bool, bool, bool)
{
    // A box with neither lines nor a background would be invisible, so no element is written.
    if (!Frame.AnySide() && !PaintBackground) return QString();
    return QStringLiteral("<DIV STYLE=\"") + FPositionStyle + QStringLiteral("top:") +
           FormatNumber(Rect.Top + PageOffsetY()) + QStringLiteral("px; left:") + FormatNumber(Rect.Left) +
           QStringLiteral("px; width:") + FormatNumber(Rect.Width) + QStringLiteral("px; height:") +
           FormatNumber(Rect.Height) + QStringLiteral("px") + FrameStyle(Frame, PaintBackground, Color) +
           QStringLiteral("\"></DIV>");
}

void TJxQRHTMLFilter::WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream,
                                    double OfsX, double OfsY, bool ByFlag)
{
    if (!PageWorkAllowed() || !settings_.ExportRichText()) return;
    // Plain text takes the base class's way; the other encodings put the rendered image on the
    // page.
    if (settings_.RichTextEncodingType() == rtPlainText) {
        TJxQRDocumentFilter::WriteRichText(Control, Graphic, Stream, OfsX, OfsY, ByFlag);
        return;
    }
    if (!BandBufferOpen) ResetBuffer();
    // Passed as unique because the same control can hold other text at its next printing, and a
    // search by object would return the first picture.
    BandBuffer +=
        WriteBitmap(&Control, &Graphic, RectToDevice(GraphicExtRect(Graphic, OfsX, OfsY)), true) + CRLF;
    WriteBandWhenLast(&Control, ByFlag);
}
