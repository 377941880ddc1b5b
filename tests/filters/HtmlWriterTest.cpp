// The HTML writer driven the way a save drives it: the exact fragments of its elements, its head and
// its navigator, single and per-page files, styles and the style sheet, pictures written beside the
// page, escaping of the report's data, files that cannot be made; and whole reports saved through the
// preview, read back by a browser's parser (html5lib).

#include "FilterTest.h"
#include "platform/report/ReportBands.h"
#include "RunTool.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrHtml.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Texts shown as text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace
{

const QString CRLF = QStringLiteral("\r\n");
const TFont Arial(QStringLiteral("Arial"), 10);

// The pages are written in the ANSI code page, hence FromAnsi and not UTF-8. A file that cannot be
// opened gives a visible marker instead of an empty text, so an expected empty style sheet is not
// confused with an absent one and a failed comparison names the file.
QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<no file %1>").arg(fileName);
    return vcl::FromAnsi(file.readAll());
}

// The lines of a page file's body: after the BODY tag, before the end tags.
QStringList bodyLines(const QString& page)
{
    // The tag is matched without its closing bracket because a page with a floating navigator
    // carries an onLoad attribute there.
    const QString start = QStringLiteral("<BODY BGCOLOR = \"#FFFFFF\"");
    qsizetype at = page.indexOf(start);
    if (at < 0) return {QStringLiteral("<no body>")};
    // Moves past the rest of the BODY line and its two-character line end, to where the first
    // element starts.
    at = page.indexOf(CRLF, at) + 2;
    const qsizetype end = page.lastIndexOf(QStringLiteral("</BODY>"));
    // Empty parts are dropped, so a page without elements gives an empty list, and index 0 is the
    // first element.
    return page.mid(at, end - at).split(CRLF, Qt::SkipEmptyParts);
}

// The BODY line is included, since its onLoad attribute belongs to what the head tests check.
// Without a BODY tag the whole page comes back, which makes the failure message show what was
// written.
QString headOf(const QString& page)
{
    const qsizetype at = page.indexOf(QStringLiteral("<BODY BGCOLOR"));
    return at < 0 ? page : page.left(page.indexOf(CRLF, at) + 2);
}

// Coordinates here are already pixels: a y of 50 comes out as top:50px. TextOut, by contrast,
// takes tenths of a millimetre, where 254 becomes 96 px. The defaults match the document font
// given to Start, so such an item needs no class of its own.
TJxQrTextRec textRec(double x, double y, double width, TAlignment alignment, const char* text,
                     TFontStyles style = 0, TColor color = clBlack)
{
    return TextRec(x, y, width, 16, alignment, QString::fromUtf8(text),
                   TFont(QStringLiteral("Arial"), 10, style, color));
}

// A writer that reports another system code page.
class CodePageWriter : public TJxQRHTMLFilter
{
public:
    CodePageWriter(const QString& fileName, int codePage) : TJxQRHTMLFilter(fileName), codePage_(codePage) {}

protected:
    // The charset in the head is derived from this number, so overriding it lets a test choose a
    // code page whatever the machine runs with; 437, for instance, yields an empty CHARSET.
    int SystemCodePage() const override { return codePage_; }

private:
    int codePage_;
};

class HtmlWriterTest : public FilterTest
{
protected:
    HtmlWriterTest()
    {
        // Failures are gathered instead of shown, so a test can check both their texts and their
        // number. The handler refers to this fixture, and the settings scope of FilterTest puts
        // the earlier handler back.
        GlobalExportSettings->OnErrorMessage = [this](TJxQRExportFilter*, const QString& message) {
            errors << message;
        };
    }

    TJxQRHTMLSettings& Html() { return GlobalExportSettings->HTML(); }
    // Paths are relative to the test's folder and reach into subfolders, such as
    // img/rep_I0001.jpg. Hidden files are listed too, so a leftover temporary file would show.
    // Folders are not listed and need their own check. The list is sorted because the iterator
    // promises no order.
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    using PageBody = std::function<void(TJxQRHTMLFilter&, int page)>;
    // A save of `pages` pages of a report whose first pass counted `counted` pages (the pages by
    // default); `body` fills each page.
    void Save(TJxQRHTMLFilter& filter, int pages, const PageBody& body, TCustomQuickRep* report = nullptr,
              int counted = 0)
    {
        // The announced count is separate from the pages written, so a save can run past it or
        // stop short: 3 pages with 2 counted, or 2 pages with 3 counted. Zero means that both are
        // equal. It is set before Start, because links to later pages depend on it.
        printer.SetKnownPageCount(counted > 0 ? counted : pages);
        // The printer brings the page count and the title, the report its frame and margins. With
        // a null report no page frame is drawn.
        filter.Attach(report, &printer);
        filter.Start(2100, 2970, Arial);
        for (int page = 1; page <= pages; ++page) {
            filter.NewPage();
            // An empty body is allowed and gives pages with nothing but what the writer adds
            // itself.
            if (body) body(filter, page);
            filter.EndPage();
        }
        filter.Finish();
    }
    // The writer lives only inside this call, so it is already destroyed when the caller reads the
    // files. A test that asks the writer something afterwards, such as Aborted, must create it
    // itself and use the other overload.
    void Save(const QString& target, int pages, const PageBody& body, TCustomQuickRep* report = nullptr,
              int counted = 0)
    {
        TJxQRHTMLFilter filter(target);
        Save(filter, pages, body, report, counted);
    }

    QStringList errors;
    // The size is A4 in tenths of a millimetre. At 96 DPI that is 2100 / 254 × 96 = 794 by 2970 /
    // 254 × 96 = 1123 pixels, the numbers that return in the expected places of navigator, frame
    // and page ends. The title is used when the Title setting is empty.
    TQRPrinter printer{2100, 2970, poPortrait, QStringLiteral("Planilla")};
};

// ---------------------------------------------------------------------------------------------
// Fragments

TEST_F(HtmlWriterTest, TextsOutsideTheSettings)
{
    // ó and € exist in windows-1252 and stay as they are, while Ł (U+0141) becomes reference 321.
    // The emoji takes two surrogates in a QString but must give one reference, 128512. The prefix
    // that turns off the fixed blanks needs three characters 1; with two, they are kept as data
    // and blanks are still converted.
    const struct {
        const char* text;
        const char* escaped;
    } texts[] = {
        {"Hola mundo", "Hola&nbsp;mundo"},
        {"", ""},
        // The report's data is text: markup characters become entities.
        {"<script>alert('x')</script>", "&lt;script&gt;alert('x')&lt;/script&gt;"},
        {"A & \"B\"", "A&nbsp;&amp;&nbsp;&quot;B&quot;"},
        // Characters the code page lacks survive as character references.
        {"Łódź €", "&#321;ód&#378;&nbsp;€"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        // Three characters 1: dropped, and the blanks stay blanks.
        {"\x01\x01\x01<b>x y</b>", "&lt;b&gt;x y&lt;/b&gt;"},
        {"\x01\x01x y", "\x01\x01x&nbsp;y"},
    };
    // Escaping works on a writer that was never started, so no file is made here.
    TJxQRHTMLFilter writer(Path("x.htm"));
    for (const auto& t : texts)
        EXPECT_EQ(writer.EscapeText(QString::fromUtf8(t.text)), QString::fromUtf8(t.escaped)) << t.text;

    // 437 and 0 have no entry in the table and must give an empty text, not some default charset.
    const struct {
        int codePage;
        const char* charset;
    } charsets[] = {{874, "ISO-8859-11"},   {932, "Windows-932"},  {950, "csbig5"}, {1200, "ISO-10646"},
                    {1252, "windows-1252"}, {1257, "ISO-8859-13"}, {437, ""},       {0, ""}};
    for (const auto& c : charsets)
        EXPECT_EQ(TJxQRHTMLFilter::CharsetOfCodePage(c.codePage), QString::fromLatin1(c.charset))
            << c.codePage;

    const auto font = [](const char* name, int size, TFontStyles style, TColor color) {
        TJxQrFontAttrib attrib;
        attrib.Name = QString::fromLatin1(name);
        attrib.Size = size;
        attrib.Style = style;
        attrib.Color = color;
        return attrib;
    };
    // Italic comes before bold, both decorations share one property, and plain text gets no
    // decoration at all. A negative size loses its sign: -8 is written as 8pt.
    const struct {
        TJxQrFontAttrib font;
        const char* spec;
    } specs[] = {
        {font("Arial", 10, 0, clBlack), "10pt Arial; color:#000000"},
        {font("Arial", 10, fsBold | fsItalic | fsUnderline, clRed),
         "italic bold 10pt Arial; text-decoration: underline; color:#FF0000"},
        {font("Times New Roman", 12, fsUnderline | fsStrikeOut, clBlue),
         "12pt Times New Roman; text-decoration: underline line-through; color:#0000FF"},
        {font("Courier New", -8, fsBold, clBlack), "bold 8pt Courier New; color:#000000"},
    };
    for (const auto& s : specs)
        EXPECT_EQ(TJxQRHTMLFilter::FontSpec(s.font), QString::fromLatin1(s.spec)) << s.spec;
}

// Each element as the page file holds it, inline (OptimizeForIE off) and through classes.
TEST_F(HtmlWriterTest, ElementsOfThePage)
{
    // Width and colour are left at their defaults here, which the expected fragments show as 1px
    // solid #000000.
    TQRFrame top;
    top.DrawTop = true;
    TQRFrame all;
    all.SetAll(true);
    all.Width = 2;
    all.Color = clRed;
    const TQRFrame none;
    // The returned function keeps a reference to the frame, so the frames must be named objects
    // that outlive the table; the colour and the paint flag are copied.
    const auto box = [](const TQRFrame& frame, TColor color, bool paint) {
        return [=, &frame](TJxQRHTMLFilter& w) {
            return w.WriteFrameBox(MakeExtRect(20, 10, 30, 40), color, frame, paint, false, true, true);
        };
    };
    // Returns an empty text because the item goes straight to the page. The loop below takes that
    // as the sign to read the element from the file.
    const auto text = [](TJxQrTextRec rec) {
        return [rec](TJxQRHTMLFilter& w) {
            w.WriteTextItem(rec);
            return QString();
        };
    };
    // The DIV is 2.5 times as wide as the measured text, but the text's own width sets its place:
    // right-aligned at 500 with width 100 it starts at 500 - 100 - 2 = 398, centred at 500 - 50 -
    // 1 = 449. For width 41, 102.5 comes out as 102. A box with neither sides nor paint gives no
    // element.
    const struct {
        const char* what;
        bool optimizeForIE;
        std::function<QString(TJxQRHTMLFilter&)> write;
        const char* element;
        const char* classes;
    } cases[] = {
        {"left text", false, text(textRec(100, 50, 40, taLeftJustify, "Hola")),
         "<DIV STYLE=\"position:absolute; top:50px; left:100px; width:100px; font:10pt Arial; "
         "color:#000000\">Hola</DIV>",
         ""},
        {"right text", false, text(textRec(500, 50, 100, taRightJustify, "Total")),
         "<DIV STYLE=\"position:absolute; top:50px; left:398px; width:250px; font:10pt Arial; "
         "color:#000000\">Total</DIV>",
         ""},
        {"centred text, width rounded to even", false, text(textRec(500, 50, 41, taCenter, "Hoja")),
         "<DIV STYLE=\"position:absolute; top:50px; left:478px; width:102px; font:10pt Arial; "
         "color:#000000\">Hoja</DIV>",
         ""},
        {"centred text", false, text(textRec(500, 50, 100, taCenter, "Hoja")),
         "<DIV STYLE=\"position:absolute; top:50px; left:449px; width:250px; font:10pt Arial; "
         "color:#000000\">Hoja</DIV>",
         ""},
        {"text in the document font", true, text(textRec(100, 50, 40, taLeftJustify, "Hola")),
         "<DIV STYLE=\"top:50px; left:100px; width:100px\">Hola</DIV>", ""},
        {"text in another font", true,
         text(textRec(100, 50, 40, taLeftJustify, "Hola", fsBold | fsItalic | fsUnderline, clRed)),
         "<DIV STYLE=\"top:50px; left:100px; width:100px\" Class=\"S0\">Hola</DIV>",
         "\r\n.S0 {font:italic bold 10pt Arial; text-decoration: underline; color:#FF0000}"},
        {"band box", false, box(top, clYellow, true),
         "<DIV STYLE=\"position:absolute; top:10px; left:20px; width:30px; height:40px; font:0pt; "
         "background-color:#FFFF00; border-top:1px solid #000000\"></DIV>",
         ""},
        {"band box, all sides, no background", false, box(all, clYellow, false),
         "<DIV STYLE=\"position:absolute; top:10px; left:20px; width:30px; height:40px; font:0pt; ; "
         "border-top:2px solid #FF0000; border-right:2px solid #FF0000; border-bottom:2px solid #FF0000; "
         "border-Left:2px solid #FF0000\"></DIV>",
         ""},
        {"band box through a class", true, box(top, clYellow, true),
         "<DIV STYLE=\"top:10px; left:20px; width:30px; height:40px\" Class=\"S0\"></DIV>",
         "\r\n.S0 {font:0pt; background-color:#FFFF00; border-top:1px solid #000000}"},
        {"band box without sides or background", false, box(none, clYellow, false), "", ""},
    };
    for (const auto& c : cases) {
        // Set before the save, which builds its own writer, so each case starts with fresh class
        // numbers and S0 is the first one. The file name is the same in each round and is written
        // over.
        Html().SetOptimizeForIE(c.optimizeForIE);
        QString fragment;
        Save(Path(QStringLiteral("fragment.htm")), 1,
             [&](TJxQRHTMLFilter& w, int) { fragment = c.write(w); });
        const QString page = readText(Path(QStringLiteral("fragment0001.htm")));
        // A box is returned to the band; a text goes to the page.
        const QString element = fragment.isEmpty() ? bodyLines(page).value(0) : fragment;
        EXPECT_EQ(element, QString::fromUtf8(c.element)) << c.what;
        if (!c.optimizeForIE) continue;
        const QString head = headOf(page);
        // Classes stand between the end of the DIV rule and the link rules. The cut starts after
        // the closing brace and stops before the line break of A:link, so each class keeps its
        // leading line break and a page without classes leaves an empty text.
        const qsizetype rule = head.indexOf(QStringLiteral("}"), head.indexOf(QStringLiteral("DIV {")));
        const QString classes = head.mid(rule + 1, head.indexOf(QStringLiteral("\r\nA:link")) - rule - 1);
        EXPECT_EQ(classes, QString::fromUtf8(c.classes)) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The head

TEST_F(HtmlWriterTest, TheHeadOfAPageFile)
{
    // Title, keywords and author are escaped as well, but differently from body text: the blank in
    // the title stays a blank and does not become nbsp.
    Html().SetTitle(QStringLiteral("Planilla <2026>"));
    Html().SetKeywords(QStringLiteral("nómina"));
    Html().SetAuthor(QStringLiteral("Ana \"Q\""));
    Save(Path(QStringLiteral("rep.htm")), 1,
         [](TJxQRHTMLFilter& w, int) { w.WriteTextItem(textRec(10, 10, 10, taLeftJustify, "x", fsBold)); });
    const QString expected =
        QStringLiteral(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 transitional//EN\">\r\n"
            "<HTML> <HEAD>\r\n"
            "<TITLE>Planilla &lt;2026&gt;</TITLE>\r\n"
            "<META HTTP-EQUIV=\"Content-Style-Type\" CONTENT=\"text/css\" CHARSET=\"windows-1252\">\r\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
            "<META NAME=\"Keywords\" CONTENT=\"nómina\">\r\n"
            "<META NAME=\"Author\" CONTENT=\"Ana &quot;Q&quot;\">\r\n"
            "<META NAME=\"Creator\" CONTENT=\"QuickReport\">\r\n"
            "<META NAME=\"Producer\" CONTENT=\"") +
        ProducerText() +
        QStringLiteral(
            "\">\r\n"
            "<STYLE>\r\n"
            "<!--\r\n"
            "DIV {position:absolute; font:10pt Arial; color:#000000}\r\n"
            ".S0 {font:bold 10pt Arial; color:#000000}\r\n"
            "A:link {font:18pt Wingdings; text-decoration:none; color:#0000FF; background-color:#FFFFFF}\r\n"
            "A:visited {font:18pt Wingdings; text-decoration:none; color:#0000FF; "
            "background-color:#FFFFFF}\r\n"
            "A:hover {font:18pt Wingdings; text-decoration:none; color:#FFFFFF;background-color:#0000FF}\r\n"
            "SPAN {position: absolute; visibility: hidden}\r\n"
            "-->\r\n"
            "</STYLE>\r\n"
            "</HEAD>\r\n"
            "<BODY BGCOLOR = \"#FFFFFF\">\r\n");
    // One page: named after the target with 0001, no navigator, no script, no onLoad.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("rep0001.htm")});
    const QString page = readText(Path(QStringLiteral("rep0001.htm")));
    EXPECT_EQ(headOf(page), expected);
    // The closing tags are written by the end of the save, directly after the last element.
    EXPECT_TRUE(page.endsWith(QStringLiteral("</DIV>\r\n</BODY>\r\n</HTML>\r\n")));

    // One file with the styles in a style sheet, a subject, and a code page outside the table; the
    // title is the report's when the setting is empty.
    Html().SetTitle(QString());
    Html().SetSubject(QStringLiteral("Sueldos"));
    // A single file takes the target's name as it is, without the 0001 of page files.
    Html().SetSingleFile(true);
    Html().SetOutputStylesToCSSFile(true);
    // The name is normalised: outer blanks go, the backslash becomes a slash and the missing
    // extension is added, giving css/estilos.css both in the link and on disk, with the css folder
    // created.
    Html().SetCSSFileName(QStringLiteral(" css\\estilos "));
    {
        CodePageWriter writer(Path(QStringLiteral("uno.htm")), 437);
        Save(writer, 1, nullptr);
    }
    const QString head = headOf(readText(Path(QStringLiteral("uno.htm"))));
    EXPECT_TRUE(head.contains(QStringLiteral("<TITLE>Planilla</TITLE>\r\n")));
    EXPECT_TRUE(head.contains(QStringLiteral("CONTENT=\"text/css\" CHARSET=\"\">\r\n")));
    EXPECT_TRUE(head.contains(
        QStringLiteral("<META NAME=\"Creator\" CONTENT=\"QuickReport\">\r\n"
                       "<META NAME=\"Subject\" CONTENT=\"Sueldos\">\r\n<META NAME=\"Producer\"")));
    // The DIV rule stays in the page although classes go to the style sheet. SPAN follows it
    // directly, since a single file has no navigator and so no link rules.
    EXPECT_TRUE(head.contains(
        ProducerText() + QStringLiteral("\">\r\n<LINK rel=\"stylesheet\" href=\"css/estilos.css\" "
                                        "type=\"text/css\">\r\n<STYLE>\r\n<!--\r\nDIV {position:absolute; "
                                        "font:10pt Arial; color:#000000}\r\nSPAN {")))
        << head.toStdString();
    // The page used no class, so the sheet is empty; it must exist all the same, because readText
    // would return its marker for a missing file.
    EXPECT_EQ(readText(Path(QStringLiteral("css/estilos.css"))), QString());

    // Inline styles: no DIV rule and no classes.
    Html().SetSingleFile(false);
    // The style sheet setting is still on at this point. Inline styles override it, which is why
    // no LINK may appear below.
    Html().SetOptimizeForIE(false);
    Save(Path(QStringLiteral("inline.htm")), 1, nullptr);
    const QString inlineHead = headOf(readText(Path(QStringLiteral("inline0001.htm"))));
    EXPECT_TRUE(inlineHead.contains(QStringLiteral("\">\r\n<STYLE>\r\n<!--\r\nA:link {")))
        << inlineHead.toStdString();
    EXPECT_FALSE(inlineHead.contains(QStringLiteral("<LINK")));
}

// ---------------------------------------------------------------------------------------------
// Page files and the navigator

QString navigatorLinks(const char* first, const char* prev, const char* next, const char* last,
                       const QString (&glyphs)[4])
{
    // An empty target leaves out HREF and keeps the anchor with its title, as on the first page
    // for First and Previous. The HREF text carries its own trailing blank, so both forms are
    // spaced correctly.
    const auto anchor = [](const char* target, const char* title, const QString& glyph) {
        const QString href = *target ? QStringLiteral("HREF=\"%1\" ").arg(QLatin1String(target)) : QString();
        return QStringLiteral("<A %1TITLE=\"%2\">%3</A>").arg(href, QLatin1String(title), glyph);
    };
    return anchor(first, "First Page", glyphs[0]) + QStringLiteral("&nbsp;") +
           anchor(prev, "Previous Page", glyphs[1]) + QStringLiteral("&nbsp;") +
           anchor(next, "Next Page", glyphs[2]) + QStringLiteral("&nbsp;") +
           anchor(last, "Last Page", glyphs[3]);
}

// Checks three things that depend on one another: the names of the page files, the links built
// from these names, and the script that keeps the navigator in view. The second half repeats the
// save with the navigator fixed to the page and with a page count that was too low.
TEST_F(HtmlWriterTest, ThreePagesWithTheNavigatorFixedToTheScreen)
{
    QList<int> named;
    // Renames the last page alone. Since page 1 already links to final.htm, the names of later
    // pages must be settled before those pages are written.
    GlobalExportSettings->OnMakeRepFileName = [&](TJxQRExportFilter*, QString& name, int page) {
        named << page;
        if (page == 3) name = QStringLiteral("final.htm");
    };
    Save(Path(QStringLiteral("rep.htm")), 3, [](TJxQRHTMLFilter& w, int page) {
        w.TextOut(254, 254, Arial, clNone, taLeftJustify, QStringLiteral("Página %1").arg(page));
    });
    // One request per page and in page order, even though a name is used in the links of several
    // pages.
    EXPECT_EQ(named, (QList<int>{1, 2, 3}));
    // Files gives the names sorted, so final.htm comes first, while PageFileList on the next line
    // keeps the order of the pages.
    EXPECT_EQ(Files(), (QStringList{"final.htm", "rep0001.htm", "rep0002.htm"}));
    EXPECT_EQ(GlobalExportSettings->PageFileList, (QStringList{"rep0001.htm", "rep0002.htm", "final.htm"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    const QString glyphs[4] = {QChar(0xD9), QChar(0xD7), QChar(0xD8), QChar(0xDA)};
    const struct {
        const char* file;
        QString links;
    } pages[] = {
        {"rep0001.htm", navigatorLinks("", "", "rep0002.htm", "final.htm", glyphs)},
        {"rep0002.htm", navigatorLinks("rep0001.htm", "rep0001.htm", "final.htm", "final.htm", glyphs)},
        {"final.htm", navigatorLinks("rep0001.htm", "rep0002.htm", "", "", glyphs)},
    };
    // Measured at run time because the extent depends on the fonts installed. One link is taken as
    // a glyph and a blank; four of them give the width that is subtracted from the right edge.
    const QSize nav = GetTextExtent(TFont(QStringLiteral("Wingdings"), 18), QString(QChar(0xD9)) + u' ');
    const QString T =
        QStringLiteral("document.body.scrollTop + document.body.clientHeight - %1").arg(nav.height());
    const QString L =
        QStringLiteral("document.body.scrollLeft + document.body.clientWidth - %1").arg(4 * nav.width());
    // Placement for browsers with document.all: the bottom right corner of the visible area,
    // recomputed from the scroll position. Other browsers get the placement of follow, at the top
    // left of the visible area.
    const QString place = QStringLiteral("document.all.JxNavigator.style.pixelTop = %1;"
                                         "document.all.JxNavigator.style.pixelLeft = %2;")
                              .arg(T, L);
    const QString follow =
        QStringLiteral("document.getElementById('JxNavigator').style.top = window.pageYOffset + 'px';"
                       "document.getElementById('JxNavigator').style.left = window.pageXOffset + 'px';");
    // Both placements occur in each of the three functions: floating, initialising and resizing. A
    // change in how the writer places the navigator therefore has to show in all of them;
    // initNavigator alone also makes it visible.
    const QString script =
        QStringLiteral("<SCRIPT LANGUAGE=\"JavaScript\">\r\n<!--\r\n") +
        QStringLiteral("function floatNavigator(){\r\n\tif (document.all){") + place +
        QStringLiteral("}\r\n") + QStringLiteral("\telse if(document.getElementById){") + follow +
        QStringLiteral("}\r\n}\r\n") +
        QStringLiteral(
            "if (document.all){window.onresize = SetResizeLeft;window.onscroll = floatNavigator;}\r\n"
            "else setInterval ('floatNavigator()', 100);\r\n"
            "function initNavigator(){\r\nif (document.all){") +
        place + QStringLiteral("document.all.JxNavigator.style.visibility = 'visible';}\r\n") +
        QStringLiteral("\telse if (document.getElementById){") + follow +
        QStringLiteral("document.getElementById('JxNavigator').style.visibility = 'visible';}\r\n}\r\n"
                       "function SetResizeLeft(){\r\n\tif (document.all){") +
        place + QStringLiteral("}\r\n\telse if (document.getElementById){") + follow +
        QStringLiteral("}\r\n}\r\n-->\r\n</SCRIPT>\r\n</HEAD>\r\n<BODY BGCOLOR = \"#FFFFFF\" "
                       "onLoad=\"initNavigator()\">\r\n");
    for (const auto& p : pages) {
        const QString page = readText(Path(QString::fromLatin1(p.file)));
        EXPECT_TRUE(
            page.endsWith(QStringLiteral("<SPAN ID=\"JxNavigator\">\r\n<DIV STYLE=\"font:18pt Wingdings; "
                                         "color:#0000FF\">") +
                          p.links + QStringLiteral("</DIV>\r\n</SPAN></BODY>\r\n</HTML>\r\n")))
            << p.file << "\n"
            << page.right(400).toStdString();
        // The script is in the head after the styles, and onLoad starts it; the SPAN it moves
        // stands at the end of the body.
        EXPECT_TRUE(headOf(page).endsWith(QStringLiteral("</STYLE>\r\n") + script))
            << headOf(page).toStdString();
    }

    // Fixed to the page, with text links: a DIV at the bottom right corner and no script.
    GlobalExportSettings->OnMakeRepFileName = nullptr;
    Html().SetNavigatorType(ntFixedToPage);
    Html().SetUseTextLinks(true);
    Html().SetFirstLinkText(QStringLiteral("<< Primera"));
    Save(Path(QStringLiteral("fija.htm")), 2, nullptr);
    // The first link's text with a blank is the measure for all four links, so the navigator
    // starts four such widths from the right edge of the 794-pixel page and one height above its
    // bottom at 1123.
    const QSize text = GetTextExtent(TFont(QStringLiteral("Arial"), 18), QStringLiteral("<< Primera "));
    const QString page = readText(Path(QStringLiteral("fija0002.htm")));
    // The second of two pages is the last one: First and Previous both lead to page 1, while Next
    // and Last have no HREF. The brackets in the link text are escaped.
    EXPECT_EQ(
        bodyLines(page).value(0),
        QStringLiteral("<DIV STYLE=\"top: %1px; left: %2px; font:18pt Arial; color:#0000FF\">")
                .arg(1123 - text.height())
                .arg(794 - 4 * text.width()) +
            QStringLiteral("<A HREF=\"fija0001.htm\" TITLE=\"First Page\">&lt;&lt; Primera</A>&nbsp;"
                           "<A HREF=\"fija0001.htm\" TITLE=\"Previous Page\">Previous</A>&nbsp;"
                           "<A TITLE=\"Next Page\">Next</A>&nbsp;<A TITLE=\"Last Page\">Last</A></DIV>"));
    EXPECT_FALSE(page.contains(QStringLiteral("<SCRIPT")));
    EXPECT_FALSE(page.contains(QStringLiteral("onLoad")));
    EXPECT_TRUE(page.contains(QStringLiteral("A:link {font:18pt Arial; ")));

    // More pages than the first pass counted: the later ones are named as they come.
    Save(Path(QStringLiteral("mas.htm")), 3, nullptr, nullptr, 2);
    // Two pages were announced and three written. The third still gets its file and a link back to
    // the second.
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("mas0003.htm"))));
    EXPECT_TRUE(readText(Path(QStringLiteral("mas0003.htm")))
                    .contains(QStringLiteral("<A HREF=\"mas0002.htm\" TITLE=\"Previous Page\">")));
}

// One file: the pages one below the other, a line at each page end, no navigator; the file is
// complete even when the save ends before the page count of the first pass.
TEST_F(HtmlWriterTest, OneFileForTheWholeReport)
{
    Html().SetSingleFile(true);
    // Bold on pages 1 and 2 and italic on page 3 give exactly two classes, so the test sees both
    // reuse across pages and a class added late.
    const auto body = [](TJxQRHTMLFilter& w, int page) {
        w.TextOut(254, 254, TFont(QStringLiteral("Arial"), 10, page == 3 ? fsItalic : fsBold), clNone,
                  taLeftJustify, QStringLiteral("P%1").arg(page));
    };
    Save(Path(QStringLiteral("rep.htm")), 3, body);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("rep.htm")});
    EXPECT_EQ(GlobalExportSettings->PageFileList, QStringList{QStringLiteral("rep.htm")});
    const QString page = readText(Path(QStringLiteral("rep.htm")));
    const QStringList lines = bodyLines(page);
    // Each page contributes two lines: its text at index 2(n - 1) and the rule that ends it at 2n
    // - 1.
    ASSERT_EQ(lines.size(), 6) << page.toStdString();
    const int offsets[] = {0, 1125, 2250}; // Round((1123 + 2) × (n − 1))
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(lines[2 * (n - 1)].startsWith(
            QStringLiteral("<DIV STYLE=\"top:%1px; left:96px; width:").arg(96 + offsets[n - 1])))
            << lines[2 * (n - 1)].toStdString();
        // The comparison turns into 0 or 1, so pages 1 and 2 expect class S0 and page 3 expects
        // S1.
        EXPECT_TRUE(
            lines[2 * (n - 1)].endsWith(QStringLiteral("\" Class=\"S%1\">P%2</DIV>").arg(n == 3).arg(n)))
            << lines[2 * (n - 1)].toStdString();
        // The rules lie at 1123, 2246 and 3369, multiples of the page height alone, whereas the
        // page tops advance by 1125. The two must not be computed with the same step.
        EXPECT_EQ(
            lines[2 * n - 1],
            QStringLiteral("<DIV STYLE=\"top:%1px\"><HR SIZE= 2 WIDTH= 784 NOSHADE></DIV>").arg(1123 * n));
    }
    // The classes gather over the pages of the one file; no navigator rules or script.
    EXPECT_TRUE(page.contains(QStringLiteral(".S0 {font:bold 10pt Arial; color:#000000}\r\n"
                                             ".S1 {font:italic 10pt Arial; color:#000000}\r\nSPAN {")));
    EXPECT_FALSE(page.contains(QStringLiteral("A:link")));
    EXPECT_FALSE(page.contains(QStringLiteral("JxNavigator")));

    // Two pages of three counted: the file is still completed.
    Html().SetPageEndLines(false);
    // Finish has to write the end tags itself, since the announced third page never comes.
    Save(Path(QStringLiteral("corto.htm")), 2, body, nullptr, 3);
    const QString shorter = readText(Path(QStringLiteral("corto.htm")));
    EXPECT_TRUE(shorter.endsWith(QStringLiteral(">P2</DIV>\r\n</BODY>\r\n</HTML>\r\n")))
        << shorter.toStdString();
    EXPECT_FALSE(shorter.contains(QStringLiteral("<HR")));
}

// Class numbers start again in each page file, unless the classes go to one style sheet, which then
// holds those of every page; the style sheet and the picture folder are made beside the page.
TEST_F(HtmlWriterTest, ClassesPerPageFileOrInTheStyleSheet)
{
    // Page 1 uses bold twice, page 2 italic and then bold. Classes are numbered by first use, so
    // page 2 on its own has italic as S0 and bold as S1; with numbering shared over both pages it
    // is the other way round.
    const auto body = [](TJxQRHTMLFilter& w, int page) {
        w.WriteTextItem(textRec(10, 10, 10, taLeftJustify, "a", page == 1 ? fsBold : fsItalic));
        w.WriteTextItem(textRec(10, 30, 10, taLeftJustify, "b", fsBold));
    };
    Html().SetImageDir(QStringLiteral("img"));
    Save(Path(QStringLiteral("rep.htm")), 2, body);
    // The picture folder is made even though no picture was written into it.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("img"))).isDir());
    const QString second = readText(Path(QStringLiteral("rep0002.htm")));
    EXPECT_TRUE(second.contains(QStringLiteral(".S0 {font:italic 10pt Arial; color:#000000}\r\n"
                                               ".S1 {font:bold 10pt Arial; color:#000000}\r\nA:link")));
    EXPECT_EQ(bodyLines(second).value(0),
              QStringLiteral("<DIV STYLE=\"top:10px; left:10px; width:25px\" Class=\"S0\">a</DIV>"));

    Html().SetOutputStylesToCSSFile(true);
    Save(Path(QStringLiteral("hoja.htm")), 2, body);
    // Without a CSS file name the sheet is named after the target. It holds each style once,
    // although bold occurs on both pages, and ends without a line break.
    EXPECT_EQ(
        readText(Path(QStringLiteral("hoja.css"))),
        QStringLiteral(
            ".S0 {font:bold 10pt Arial; color:#000000}\r\n.S1 {font:italic 10pt Arial; color:#000000}"));
    for (const char* name : {"hoja0001.htm", "hoja0002.htm"}) {
        const QString page = readText(Path(QString::fromLatin1(name)));
        EXPECT_TRUE(
            page.contains(QStringLiteral("<LINK rel=\"stylesheet\" href=\"hoja.css\" type=\"text/css\">")));
        EXPECT_FALSE(page.contains(QStringLiteral(".S0 {")));
    }
    EXPECT_TRUE(readText(Path(QStringLiteral("hoja0002.htm"))).contains(QStringLiteral(">a</DIV>")));
    // The same text that was S0 in the page file above is S1 here, because bold took S0 on page 1
    // and the numbers run on.
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("hoja0002.htm")))).value(0),
              QStringLiteral("<DIV STYLE=\"top:10px; left:10px; width:25px\" Class=\"S1\">a</DIV>"));

    // Without OptimizeForIE there is no style sheet.
    Html().SetOptimizeForIE(false);
    // The style sheet setting is still on; turning off OptimizeForIE is enough to suppress both
    // the sheet and its link.
    Save(Path(QStringLiteral("sin.htm")), 1, body);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("sin.css"))));
    EXPECT_FALSE(readText(Path(QStringLiteral("sin0001.htm"))).contains(QStringLiteral("<LINK")));
}

TEST_F(HtmlWriterTest, ThePageFrameAlongTheMargins)
{
    TQuickRep report;
    report.Frame().DrawTop = true;
    report.Frame().DrawLeft = true;
    report.Frame().Width = 2;
    report.Frame().Color = clBlue;
    // The frame is taken from the attached report. A margin of 38 pixels on both sides leaves 794
    // - 76 = 718 by 1123 - 76 = 1047. The box has its full size even with two sides drawn; the
    // missing sides are just absent from its class.
    Save(Path(QStringLiteral("marco.htm")), 1, nullptr, &report);
    const QString page = readText(Path(QStringLiteral("marco0001.htm")));
    // Margins of 100 tenths of a millimetre are 38 pixels.
    EXPECT_EQ(bodyLines(page).value(0),
              QStringLiteral(
                  "<DIV STYLE=\"top:38px; left:38px; width:718px; height:1047px \" Class=\"S0\"></DIV>"));
    EXPECT_TRUE(page.contains(QStringLiteral(".S0 {font:0pt; ; border-top:2px solid #0000FF; "
                                             "border-Left:2px solid #0000FF}")));
}

// ---------------------------------------------------------------------------------------------
// Pictures

class HtmlPictureTest : public HtmlWriterTest
{
protected:
    HtmlPictureTest() : band(new TQRBand(&report, rbDetail)), image(new TQRImage(band))
    {
        // The picture is 20 by 10 and the control 30 by 12, so a test can tell whether a saved
        // file took its size from the control or from the picture.
        picture = QImage(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        image->Picture().SetImage(picture);
        image->SetBounds(5, 6, 30, 12);
        Html().SetImageDir(QStringLiteral("img"));
        // Without the navigator the body holds nothing but the elements under test, and whole
        // lists of lines can be compared.
        Html().SetShowNavigator(false);
        // The index is the picture's place in ImageFileList; a reused picture reports the index of
        // the file it shares.
        GlobalExportSettings->OnEncodeGraphicDone = [this](TJxQRExportFilter*, QObject*, int index) {
            done << index;
        };
    }

    // The order matters: the constructor builds the band on the report and the image on the band,
    // and members are initialised in the order of declaration.
    TQuickRep report;
    TQRBand* band;
    TQRImage* image;
    QImage picture;
    QList<int> done;
};

TEST_F(HtmlPictureTest, APictureControlBecomesAFileBesideThePage)
{
    Save(
        Path(QStringLiteral("rep.htm")), 1,
        [this](TJxQRHTMLFilter& w, int) { w.ExportImageControl(*image, 0, 0, false); }, &report);
    EXPECT_EQ(Files(), (QStringList{"img/rep_I0001.jpg", "rep0001.htm"}));
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("rep0001.htm")))),
              QStringList{QStringLiteral("<DIV STYLE=\"top:6px; left:5px; width:30px; height:12px\"><IMG "
                                         "SRC=\"img/rep_I0001.jpg\" ALT=\"\" "
                                         "Width=30 Height=12></DIV>")});
    QImage saved(Path(QStringLiteral("img/rep_I0001.jpg")), "JPEG");
    // The picture was scaled to the control's 30 by 12 before it was saved, so the browser need
    // not stretch it.
    EXPECT_EQ(saved.size(), QSize(30, 12));
    // JPEG is lossy, so pure red may come back slightly changed; a lower bound is checked instead
    // of 255.
    EXPECT_GT(qRed(saved.pixel(10, 5)), 200);
    EXPECT_EQ(done, QList<int>{0});
    ASSERT_EQ(GlobalExportSettings->ImageFileList.size(), 1);
    EXPECT_EQ(GlobalExportSettings->ImageFileList[0].FileName, QStringLiteral("img/rep_I0001.jpg"));
    // The object is kept with its file, which is what makes reuse by object possible on a later
    // page.
    EXPECT_EQ(GlobalExportSettings->ImageFileList[0].Object, image);
}

// The same object printed on two pages may reuse its file; OnEncodeGraphic decides otherwise, and a
// reuse index beyond the list is no picture to reuse.
TEST_F(HtmlPictureTest, PicturesReusedByObject)
{
    auto* other = new TQRImage(band);
    // One answer for each of the four pictures. With -1 the writer decides for itself: it makes a
    // file for the image on page 1 and shares that file on page 2. 7 lies beyond the list and
    // leads to a new file, and 0 names the first file even though another object asks.
    QList<int> reuse = {-1, -1, 7, 0};
    int call = 0;
    GlobalExportSettings->OnEncodeGraphic = [&](TJxQRExportFilter*, QObject*, bool&, int& index) {
        index = reuse.value(call++, -1);
    };
    // A name is asked for when a new file is made, not on reuse. The alternative text set here
    // therefore appears on two of the four pictures, and the reused ones have an empty ALT.
    GlobalExportSettings->OnMakeImgFileName = [](TJxQRExportFilter*, QString&, QString& alt, int page) {
        alt = QStringLiteral("Logo & %1").arg(page);
    };
    Save(
        Path(QStringLiteral("rep.htm")), 2,
        [&](TJxQRHTMLFilter& w, int page) {
            w.ExportGraphic(image, picture, 254, 0, false, false);
            if (page == 2) {
                w.ExportGraphic(other, picture, 0, 0, false, false); // index 7: a new file
                w.ExportGraphic(other, picture, 0, 0, false, false); // index 0: image's file
            }
        },
        &report);
    EXPECT_EQ(Files(),
              (QStringList{"img/rep_I0001.jpg", "img/rep_I0002.jpg", "rep0001.htm", "rep0002.htm"}));
    // Reuse is reported as well: four pictures give four entries, though just two files exist.
    EXPECT_EQ(done, (QList<int>{0, 0, 1, 0}));
    // The places are filled in two steps: the first arg call takes the left position, the second
    // fills file number and alternative text together.
    const QString element =
        QStringLiteral("<DIV STYLE=\"top:0px; left:%1px; width:20px; height:10px\">"
                       "<IMG SRC=\"img/rep_I%2.jpg\" ALT=\"%3\" Width=20 Height=10></DIV>");
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("rep0001.htm")))),
              QStringList{element.arg(96).arg(QStringLiteral("0001"), QStringLiteral("Logo &amp; 1"))});
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("rep0002.htm")))),
              (QStringList{element.arg(96).arg(QStringLiteral("0001"), QString()),
                           element.arg(0).arg(QStringLiteral("0002"), QStringLiteral("Logo &amp; 2")),
                           element.arg(0).arg(QStringLiteral("0001"), QString())}));
}

TEST_F(HtmlPictureTest, FormatsResolutionAndPicturesOff)
{
    // Suffix, leading bytes and size are checked separately, because the format asked for need not
    // be the one written: GIF gives a jpg file with JPEG data. 144 DPI doubles the 20 by 10
    // picture to 40 by 20, and -1 leaves its pixels as they are.
    const struct {
        const char* what;
        TJxImageFormat format;
        int dpi;
        const char* file;
        const char* magic;
        QSize size;
    } cases[] = {
        {"JPEG at 144 DPI", ifJPG, 144, "img/a_I0001.jpg", "\xFF\xD8", QSize(40, 20)},
        {"GIF is JPEG data", ifGIF, -1, "img/b_I0001.jpg", "\xFF\xD8", QSize(20, 10)},
        {"BMP", ifBMP, -1, "img/c_I0001.bmp", "BM", QSize(20, 10)},
    };
    char name = 'a';
    for (const auto& c : cases) {
        Html().SetExportImageFormat(c.format);
        Html().SetImageDPI(c.dpi);
        // Each case saves under its own letter, so no case can pass on a file left by an earlier
        // one.
        const QString base = QString(QChar(name++));
        Save(
            Path(base + QStringLiteral(".htm")), 1,
            [&](TJxQRHTMLFilter& w, int) { w.ExportGraphic(image, picture, 0, 0, true, false); }, &report);
        QFile file(Path(QString::fromLatin1(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.what;
        QImage saved;
        saved.loadFromData(bytes);
        EXPECT_EQ(saved.size(), c.size) << c.what;
        // The element keeps the size of the rectangle.
        EXPECT_TRUE(readText(Path(base + QStringLiteral("0001.htm")))
                        .contains(QStringLiteral("Width=20 Height=10>")))
            << c.what;
    }

    done.clear();
    int named = 0;
    GlobalExportSettings->OnMakeImgFileName = [&](TJxQRExportFilter*, QString&, QString&, int) { ++named; };
    Html().SetExportImages(false);
    TJxQRHTMLFilter writer(Path(QStringLiteral("off.htm")));
    printer.SetKnownPageCount(1);
    writer.Attach(&report, &printer);
    writer.Start(2100, 2970, Arial);
    writer.NewPage();
    // With pictures off the call gives no element at all. The checks below make sure that the work
    // is skipped too: no name is asked for, no event is raised and no file is made.
    EXPECT_EQ(writer.WriteBitmap(image, &picture, MakeExtRect(0, 0, 20, 10), true), QString());
    writer.EndPage();
    writer.Finish();
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(named, 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("img/off_I0001.jpg"))));
}

// Shapes drawn as pictures are reused by object; rich text is a picture, or plain lines.
TEST_F(HtmlPictureTest, ShapesAndRichText)
{
    // The circle is printed on both pages and must share one file, which leaves number 0002 to the
    // rich text on page 2.
    auto* circle = new TQRShape(band);
    circle->SetShape(qrsCircle);
    circle->SetBounds(0, 0, 16, 16);
    auto* rich = new TQRRichText(band);
    rich->SetSize(100, 50, 1000, 100);
    // Two paragraphs, so the plain text form has to produce two separate elements.
    const QByteArray rtf("{\\rtf1\\ansi uno\\par dos}");
    Save(
        Path(QStringLiteral("rep.htm")), 2,
        [&](TJxQRHTMLFilter& w, int page) {
            w.ExportShape(*circle, 0, 0, false);
            if (page == 2)
                w.WriteRichText(*rich, QImage(40, 20, QImage::Format_RGB32), rtf, 254, 254, false);
        },
        &report);
    EXPECT_EQ(Files(),
              (QStringList{"img/rep_I0001.jpg", "img/rep_I0002.jpg", "rep0001.htm", "rep0002.htm"}));
    const QStringList second = bodyLines(readText(Path(QStringLiteral("rep0002.htm"))));
    ASSERT_EQ(second.size(), 2) << second.join(u'\n').toStdString();
    EXPECT_TRUE(second[0].contains(QStringLiteral("SRC=\"img/rep_I0001.jpg\""))) << second[0].toStdString();
    // The element takes its 40 by 20 pixels from the image handed over, not from the control's own
    // size.
    EXPECT_EQ(second[1],
              QStringLiteral("<DIV STYLE=\"top:96px; left:96px; width:40px; height:20px\">"
                             "<IMG SRC=\"img/rep_I0002.jpg\" ALT=\"\" Width=40 Height=20></DIV>"));

    // As plain text the words come from the RTF, and the image passed along must leave no trace in
    // the page.
    Html().SetRichTextEncodingType(rtPlainText);
    Save(
        Path(QStringLiteral("plano.htm")), 1,
        [&](TJxQRHTMLFilter& w, int) {
            w.WriteRichText(*rich, QImage(400, 100, QImage::Format_RGB32), rtf, 254, 254, false);
        },
        &report);
    const QString plain = readText(Path(QStringLiteral("plano0001.htm")));
    EXPECT_TRUE(plain.contains(QStringLiteral(">uno</DIV>"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral(">dos</DIV>")));
    EXPECT_FALSE(plain.contains(QStringLiteral("<IMG")));

    // The encoding is still plain text here; switching off rich text takes precedence and leaves
    // the page empty.
    Html().SetExportRichText(false);
    Save(
        Path(QStringLiteral("nada.htm")), 1,
        [&](TJxQRHTMLFilter& w, int) {
            w.WriteRichText(*rich, QImage(400, 100, QImage::Format_RGB32), rtf, 254, 254, false);
        },
        &report);
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("nada0001.htm")))), QStringList());
}

// What a band gathered and did not write by the end of the page is written once, at that page.
TEST_F(HtmlPictureTest, ABandsOutputLeftOpenIsWrittenOnceAtThePagesEnd)
{
    auto* line = new TQRShape(band);
    line->SetShape(qrsHorLine);
    line->SetBounds(0, 0, 40, 4);
    new TQRLabel(band); // the band's last control: the line does not write the band
    Save(
        Path(QStringLiteral("rep.htm")), 2,
        [&](TJxQRHTMLFilter& w, int page) {
            // Page 2 exports nothing, so if the output gathered on page 1 were not cleared once
            // written, it would turn up again there.
            if (page == 1) w.ExportShape(*line, 0, 0, false);
        },
        &report);
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("rep0001.htm")))),
              QStringList{QStringLiteral(
                  "<DIV STYLE=\"top:2px; left:0px; width:40px; height:4px\" Class=\"S0\"></DIV>")});
    EXPECT_EQ(bodyLines(readText(Path(QStringLiteral("rep0002.htm")))), QStringList());
}

// A picture that cannot be saved fails the save: the exception reaches the engine, and nothing of
// the save is left.
TEST_F(HtmlPictureTest, APictureThatCannotBeSavedLeavesNothing)
{
    {
        QFile blocker(Path(QStringLiteral("img")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    }
    {
        TJxQRHTMLFilter writer(Path(QStringLiteral("rep.htm")));
        // Two pages are announced and the first is complete when the failure comes, so the
        // clean-up has to cover finished pages as well as the open one.
        printer.SetKnownPageCount(2);
        writer.Attach(&report, &printer);
        writer.Start(2100, 2970, Arial);
        writer.NewPage();
        writer.EndPage();
        writer.NewPage();
        // The exception is caught here and the writer is then destroyed at the end of the block
        // without Finish. The folder is examined after that, when an unfinished save has been
        // discarded.
        EXPECT_THROW(writer.ExportGraphic(image, picture, 0, 0, true, false), Exception);
    }
    EXPECT_EQ(Files(), QStringList{QStringLiteral("img")});
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(HtmlWriterTest, AFileThatCannotBeMadeIsReportedOnceAndNothingIsLeft)
{
    {
        // Two different obstacles: archivo is a file where the path needs a folder, and the folder
        // carpeta already contains a folder with the name of the first page file.
        QFile file(Path(QStringLiteral("archivo")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkpath(QStringLiteral("carpeta/rep0001.htm"));
    const QString targets[] = {Path(QStringLiteral("archivo/sub/rep.htm")),
                               Path(QStringLiteral("carpeta/rep.htm"))};
    for (const QString& target : targets) {
        errors.clear();
        // Created outside Save so that Aborted can still be asked after Finish. Three pages are
        // attempted, yet one error is expected, so an aborted writer must ignore the later calls.
        TJxQRHTMLFilter writer(target);
        Save(writer, 3, [](TJxQRHTMLFilter& w, int) {
            w.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("nada"));
        });
        EXPECT_TRUE(writer.Aborted()) << target.toStdString();
        EXPECT_EQ(errors, QStringList{LoadResString(JxQrConsts::SFileNotCreated)}) << target.toStdString();
    }
    EXPECT_EQ(Files(), QStringList{QStringLiteral("archivo")});
    // Files does not list folders, so the obstacle itself is checked separately: the failed save
    // must not have removed it.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("carpeta/rep0001.htm"))).isDir());

    // A style sheet that cannot be made is reported; the pages are written with their link to it.
    errors.clear();
    // A folder with the style sheet's name blocks that file alone. Unlike a page that cannot be
    // made, this does not abort the save.
    QDir(dir.path()).mkpath(QStringLiteral("hoja.css"));
    Html().SetOutputStylesToCSSFile(true);
    TJxQRHTMLFilter writer(Path(QStringLiteral("hoja.htm")));
    Save(writer, 1, nullptr);
    EXPECT_FALSE(writer.Aborted());
    EXPECT_EQ(errors, QStringList{LoadResString(JxQrConsts::SCSSFileNotCreated)});
    EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("CSS File could not be created!\r\n\r\n")));
    EXPECT_TRUE(
        readText(Path(QStringLiteral("hoja0001.htm"))).contains(QStringLiteral("href=\"hoja.css\"")));
}

// A save that breaks off (the engine raises between pages) leaves none of its pages, and the pages of
// an older save of the same name stay whole.
TEST_F(HtmlWriterTest, ASaveThatBreaksOffLeavesTheOlderPages)
{
    Save(Path(QStringLiteral("rep.htm")), 2, [](TJxQRHTMLFilter& w, int page) {
        w.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("antigua %1").arg(page));
    });
    // Read before the second save starts, so that the comparison is with the contents as they
    // were.
    const QString older1 = readText(Path(QStringLiteral("rep0001.htm")));
    const QString older2 = readText(Path(QStringLiteral("rep0002.htm")));
    {
        TJxQRHTMLFilter writer(Path(QStringLiteral("rep.htm")));
        printer.SetKnownPageCount(2);
        writer.Attach(nullptr, &printer);
        writer.Start(2100, 2970, Arial);
        writer.NewPage();
        writer.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("nueva"));
        writer.EndPage();
        // One new page is complete and one is open at this point. Neither may have replaced its
        // older file, so new pages cannot take their final names before Finish.
        writer.NewPage();
        // No EndPage and no Finish: the generation failed here.
    }
    EXPECT_EQ(Files(), (QStringList{"rep0001.htm", "rep0002.htm"}));
    EXPECT_EQ(readText(Path(QStringLiteral("rep0001.htm"))), older1);
    EXPECT_EQ(readText(Path(QStringLiteral("rep0002.htm"))), older2);
    // Guards the comparisons above: had the first save written nothing, both readings would be the
    // same marker and would compare equal.
    EXPECT_TRUE(older1.contains(QStringLiteral("antigua&nbsp;1")));
}

// ---------------------------------------------------------------------------------------------
// Whole reports through the preview, read back by html5lib

QJsonObject htmlStructure(const QStringList& files)
{
    // Starts as a failure, so a successful exit has to be reported by the tool run itself.
    int code = -1;
    const QString output = RunTool(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(NUVREL_SOURCE_DIR "/tests/filters/html_structure.py")} + files, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    // The result is keyed by the paths exactly as they were passed. Output that is not JSON gives
    // an empty object, which makes the callers' comparisons fail instead of crash.
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// Undoes the fixed blanks that escaping puts into texts, so they can be compared with the original
// data. The text is taken by value, so the caller's copy is unchanged.
QString plainText(QString text)
{
    return text.replace(QChar(0xA0), u' ');
}

class HtmlReportTest : public HtmlWriterTest
{
protected:
    void SetUp() override
    {
        data.AddFieldDef(QStringLiteral("code"), db::TFieldType::ftInteger);
        data.AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 60);
        data.AddFieldDef(QStringLiteral("amount"), db::TFieldType::ftFloat);
        data.CreateDataSet();
        // The first four records take the awkward names, and from the fifth on the default
        // applies. The first ordinary name is thus Empleado 5 and the last Empleado 130.
        for (int i = 1; i <= Rows; ++i)
            data.AppendRecord({i, names.value(i - 1, QStringLiteral("Empleado %1").arg(i)), i * 100.5});
        // Appending leaves the cursor away from the start; this puts it back on the first record.
        data.First();
        report.SetDataSet(&data);
        report.SetReportTitle(QStringLiteral("Planilla <de> prueba"));
        report.Frame().SetAll(true);
        AddTitleBand(report);
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(45);
        // The last column ends at 1400 + 500 = 1900, the width that margins of 100 leave on a page
        // of 2100.
        const struct {
            const char* field;
            double left;
            double width;
            TAlignment alignment;
        } columns[] = {{"code", 0, 200, taLeftJustify},
                       {"name", 250, 1000, taLeftJustify},
                       {"amount", 1400, 500, taRightJustify}};
        for (const auto& c : columns) {
            auto* text = new TQRDBText(detail);
            text->SetDataSet(&data);
            text->SetDataField(QString::fromLatin1(c.field));
            text->SetAlignment(c.alignment);
            text->SetSize(c.left, 0, c.width, 40);
        }
        AddPageNumberFooter(report);
    }

    static constexpr int Rows = 130;
    // Markup, an ampersand and letters outside windows-1252: each name must come back from the
    // parser as the same text, once, and never as an element.
    const QStringList names = {QStringLiteral("<script>alert('x')</script>"), QStringLiteral("Tom & Jerry"),
                               QStringLiteral("Ñandú € Łódź"), QStringLiteral("<b>negrita</b>")};
    // Declared before the report that reads from it, so that it is destroyed after the report.
    db::TMemoryDataSet data;
    TQuickRep report;
};

TEST_F(HtmlReportTest, PageFilesReadBackWithABrowsersParser)
{
    SaveThroughThePreview(report, FilterClass<TJxQRHTMLFilter>(), QStringLiteral("HTML Document (*.htm)"),
                          Path("planilla"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    const QStringList files = Files();
    // At least three pages are needed, so that besides the first and the last there is one in the
    // middle with all four links active.
    ASSERT_GT(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("planilla.htm"))));
    QStringList paths;
    for (int n = 1; n <= files.size(); ++n) {
        // The number is padded to four digits, 1 giving 0001, which also makes the sorted file
        // list follow the page order that the checks below rely on.
        EXPECT_EQ(files[n - 1], QStringLiteral("planilla%1.htm").arg(n, 4, 10, QLatin1Char('0')));
        paths << Path(files[n - 1]);
    }
    const QJsonObject pages = htmlStructure(paths);
    ASSERT_EQ(pages.size(), files.size());
    // Gathered over all the pages, so the counts after the loop apply to the whole report and
    // would reveal a record lost or repeated at a page break.
    QStringList texts;
    for (int n = 1; n <= files.size(); ++n) {
        const QJsonObject page = pages.value(paths[n - 1]).toObject();
        const std::string where = files[n - 1].toStdString();
        EXPECT_EQ(page.value(QStringLiteral("encoding")).toString(), QStringLiteral("windows-1252"))
            << where;
        // The parser's one complaint is the old doctype, which puts browsers in quirks mode.
        EXPECT_EQ(page.value(QStringLiteral("errors")).toArray(),
                  QJsonArray{QStringLiteral("unknown-doctype")})
            << where;
        EXPECT_EQ(page.value(QStringLiteral("title")).toString(), QStringLiteral("Planilla <de> prueba"))
            << where;
        // No element of the report's data: the one script is the navigator's, in the head.
        EXPECT_EQ(page.value(QStringLiteral("head_scripts")).toInt(), 1) << where;
        EXPECT_EQ(page.value(QStringLiteral("body_scripts")).toInt(), 0) << where;
        EXPECT_FALSE(page.value(QStringLiteral("script_text")).toString().contains(QStringLiteral("alert")));
        EXPECT_EQ(page.value(QStringLiteral("onload")).toString(), QStringLiteral("initNavigator()"))
            << where;
        EXPECT_EQ(page.value(QStringLiteral("loose_text")).toString(), QString()) << where;
        // Every link leads to a page of the save.
        const QJsonArray anchors = page.value(QStringLiteral("anchors")).toArray();
        EXPECT_EQ(anchors.size(), 4) << where;
        int targets = 0;
        for (const QJsonValue& a : anchors) {
            const QString href = a.toObject().value(QStringLiteral("href")).toString();
            // An anchor without a target is a link that is inactive on this page; it counts among
            // the four but not among the targets.
            if (href.isEmpty()) continue;
            ++targets;
            EXPECT_TRUE(files.contains(href)) << href.toStdString();
        }
        // The first page lacks First and Previous, the last one Next and Last, so both have two
        // active links; a page in between has four.
        EXPECT_EQ(targets, (n == 1 || n == files.size()) ? 2 : 4) << where;
        // The texts in the order of the page, none of them markup.
        for (const QJsonValue& d : page.value(QStringLiteral("divs")).toArray()) {
            const QJsonObject div = d.toObject();
            EXPECT_TRUE(div.value(QStringLiteral("imgs")).toArray().isEmpty());
            texts << plainText(div.value(QStringLiteral("text")).toString());
        }
    }
    EXPECT_EQ(texts.count(QStringLiteral("Planilla <de> prueba")), 1);
    for (const QString& name : names)
        EXPECT_EQ(texts.count(name), 1) << name.toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("Empleado %1").arg(Rows)), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Página %1").arg(files.size())));
    // The list is searched for whole entries, so Empleado 5 is not mistaken for Empleado 50.
    EXPECT_LT(texts.indexOf(QStringLiteral("Empleado 5")), texts.indexOf(QStringLiteral("Empleado 6")));

    // A copy beside the build, for a look in a browser.
    const QString look = QStringLiteral(NUVREL_BINARY_DIR "/html-demo");
    // Cleared first, because QFile::copy does not replace an existing file, and pages of an
    // earlier, longer run would otherwise remain among the new ones.
    QDir(look).removeRecursively();
    QDir().mkpath(look);
    for (const QString& file : files)
        QFile::copy(Path(file), look + u'/' + file);
}

TEST_F(HtmlReportTest, OneFileReadsBackWithTheRightPlaces)
{
    Html().SetSingleFile(true);
    // Inline styles put each element's position into its own STYLE attribute, where the loop below
    // can read it.
    Html().SetOptimizeForIE(false);
    TQRPreviewForm form(report);
    form.SaveTo(FilterClass<TJxQRHTMLFilter>(), Path(QStringLiteral("planilla")));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("planilla.htm")});
    const QString file = Path(QStringLiteral("planilla.htm"));
    const QJsonObject page = htmlStructure({file}).value(file).toObject();
    EXPECT_EQ(page.value(QStringLiteral("errors")).toArray(), QJsonArray{QStringLiteral("unknown-doctype")});
    EXPECT_EQ(page.value(QStringLiteral("head_scripts")).toInt() +
                  page.value(QStringLiteral("body_scripts")).toInt(),
              0);
    EXPECT_TRUE(page.value(QStringLiteral("anchors")).toArray().isEmpty());

    // The report is prepared again to get a page count that does not come from the saved file. The
    // count is read before DonePrint ends the preparation.
    ASSERT_TRUE(report.PreparePrint());
    const int count = report.QRPrinter()->PageCount();
    report.DonePrint();
    int lines = 0;
    int lastTop = -1;
    QStringList texts;
    for (const QJsonValue& d : page.value(QStringLiteral("divs")).toArray()) {
        const QJsonObject div = d.toObject();
        const QString style = div.value(QStringLiteral("style")).toString();
        EXPECT_TRUE(style.startsWith(QStringLiteral("position:absolute; top:"))) << style.toStdString();
        // Takes what lies between the first top: and the next px, so a style starting with
        // position:absolute; top:96px gives 96. A border-top further on does no harm, as it comes
        // later.
        const int top = style.section(QStringLiteral("top:"), 1).section(QStringLiteral("px"), 0, 0).toInt();
        if (!div.value(QStringLiteral("hrs")).toArray().isEmpty()) {
            ++lines;
            // The count of rules seen so far serves as the page number, so this also checks that
            // they come in page order.
            EXPECT_EQ(top, lines * 1123) << "the line at the end of page " << lines;
            continue;
        }
        const QString text = plainText(div.value(QStringLiteral("text")).toString());
        texts << text;
        // Each page's elements lie within its band of the file.
        if (text.startsWith(QStringLiteral("Página "))) {
            // The prefix with its blank is seven characters long; the rest is the page number.
            const int n = text.mid(7).toInt();
            // For page 3 the footer must lie between 2250 and 3375, the span that begins after two
            // pages of 1123 pixels with their 2 pixels between.
            EXPECT_GT(top, (1123 + 2) * (n - 1)) << text.toStdString();
            EXPECT_LT(top, (1123 + 2) * n) << text.toStdString();
        }
        if (text.startsWith(QStringLiteral("Empleado "))) {
            // Records must go down the file without a step back, also across page ends, which
            // fails if a page's offset is not added to its elements.
            EXPECT_GT(top, lastTop) << text.toStdString();
            lastTop = top;
        }
    }
    // One rule for each page, the last page included.
    EXPECT_EQ(lines, count);
    EXPECT_GT(count, 2);
    for (const QString& name : names)
        EXPECT_EQ(texts.count(name), 1) << name.toStdString();
}

} // namespace
