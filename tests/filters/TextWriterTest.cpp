// The plain-text writer: how a text is written into its line, the exact lines of a page for each line
// spacing and alignment, columns and rows from report positions and the horizontal scale, one file or
// one file per page with their names, files that cannot be made, and a whole report saved through the
// preview, read back byte by byte.

#include "FilterTest.h"
#include "GridReport.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrText.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const TFont Arial(QStringLiteral("Arial"), 10);

// A text record as the document filter hands it over, its position in columns and rows.
TJxQrTextRec textRec(double x, double y, const char* text, TAlignment alignment = taLeftJustify)
{
    return TextRec(x, y, 0, 0, alignment, QString::fromUtf8(text), Arial);
}

// The paper that holds this many columns and rows of Arial 10 cells.
int paperFor(int cells, double cellPixels)
{
    return int(std::lround(cells * cellPixels / TQRPrinter::Factor));
}

QByteArray line(const QByteArray& text)
{
    return text + "\r\n";
}

QByteArray blanks(int n)
{
    return line(QByteArray(n, ' '));
}

class TextWriterTest : public FilterTest
{
protected:
    // One page of the given records on a paper of columns × rows cells; the file's bytes.
    QByteArray SavePage(int columns, int rows, const QList<TJxQrTextRec>& recs)
    {
        const QSizeF cell = TJxQRGridFilter::CellOf(Arial);
        const QString file = Path("page.txt");
        TJxQRTextFilter filter(file);
        filter.Start(paperFor(columns, cell.width()), paperFor(rows, cell.height()), Arial);
        filter.NewPage();
        for (const TJxQrTextRec& rec : recs)
            filter.WriteTextItem(rec);
        filter.EndPage();
        filter.Finish();
        return ReadFileBytes(file);
    }
};

TEST_F(TextWriterTest, ATextIsWrittenOverItsLine)
{
    const struct {
        const char* line;
        const char* text;
        int column;
        const char* expected;
    } cases[] = {
        {"..........", "abc", 1, "abc......."},
        {"..........", "abc", 4, "...abc...."},
        {"..........", "abc", 9, "........abc"}, // runs past the end and lengthens the line
        {"..........", "abc", 10, ".........abc"},
        {"..........", "abc", 11, "..........abc"}, // right after the last character
        {"..........", "abc", 25, "..........abc"},
        {"..........", "abc", 0, "abc.........."}, // pushed in front
        {"..........", "abc", -3, "abc.........."},
        {"..........", "", 3, ".........."},
        {"", "abc", 1, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TJxQRTextFilter::OverwriteAt(QString::fromLatin1(c.line), QString::fromLatin1(c.text), c.column),
            QString::fromLatin1(c.expected))
            << c.text << " at " << c.column;
}

// The lines of one page: texts by row and column, the blank lines of each spacing, the page-end and
// form-feed lines, and how texts on one line overwrite each other.
TEST_F(TextWriterTest, TheLinesOfAPage)
{
    const QByteArray ends = line("----------") + line("\f");
    const struct {
        const char* what;
        TTextLineSpacing spacing;
        int rows;
        QList<TJxQrTextRec> recs;
        QByteArray expected;
    } cases[] = {
        {"one text", lsNoBlank, 5, {textRec(3, 1, "ABCDE")}, line("  ABCDE   ") + ends},
        {"one blank line",
         lsOneBlank,
         5,
         {textRec(1, 2.2, "a"), textRec(3, 2.4, "b"), textRec(1, 5, "c")},
         blanks(10) + line("a b       ") + blanks(10) + line("c         ") + blanks(10) + ends},
        {"no blank line",
         lsNoBlank,
         5,
         {textRec(1, 2.2, "a"), textRec(3, 2.4, "b"), textRec(1, 5, "c")},
         line("a b       ") + line("c         ") + ends},
        {"two blank lines",
         lsTwoBlank,
         5,
         {textRec(1, 1, "a"), textRec(1, 2, "b")},
         blanks(10) + blanks(10) + line("a         ") + blanks(10) + blanks(10) + line("b         ") +
             blanks(10) + blanks(10) + ends},
        {"actual rows, filled to the page",
         lsActual,
         8,
         {textRec(1, 2.2, "a"), textRec(3, 2.4, "b"), textRec(1, 5, "c")},
         blanks(10) + line("a b       ") + blanks(10) + blanks(10) + line("c         ") + blanks(10) +
             blanks(10) + blanks(10) + ends},
        {"halves to even",
         lsActual,
         4,
         {textRec(1, 2.5, "x"), textRec(1, 3.5, "y")},
         blanks(10) + line("x         ") + blanks(10) + line("y         ") + ends},
        {"above the first line's middle",
         lsActual,
         2,
         {textRec(1, 0.3, "top")},
         line("top       ") + blanks(10) + ends},
        {"right-justified and centred",
         lsNoBlank,
         5,
         {textRec(9, 1, "xyz", taRightJustify), textRec(9, 2, "abcd", taCenter)},
         line("      xyz ") + line("       abcd") + ends},
        // A text never covers one before it on its line: it starts after it and one blank, and the
        // line grows past the page's width when it must.
        {"the one further right gives way",
         lsNoBlank,
         5,
         {textRec(3, 1, "BB"), textRec(2, 1, "AAAA")},
         line(" AAAA BB  ") + ends},
        {"at one position the later one follows",
         lsNoBlank,
         5,
         {textRec(1, 1, "first"), textRec(1, 1, "later")},
         line("first later") + ends},
        {"touching texts get a blank between",
         lsNoBlank,
         5,
         {textRec(1, 1, "abc"), textRec(4, 1, "de")},
         line("abc de    ") + ends},
        {"a row of dates and an amount in narrow columns",
         lsNoBlank,
         5,
         {textRec(1, 1, "28/07/2022"), textRec(7, 1, "24/01/2023"),
          textRec(16, 1, "7167979.41", taRightJustify)},
         line("28/07/2022 24/01/2023 7167979.41") + ends},
        {"after a text that ends the line, one blank further",
         lsNoBlank,
         5,
         {textRec(6, 1, "12345"), textRec(14, 1, "x")},
         line("     12345 x") + ends},
        {"texts of rows rounded alike, left to right",
         lsNoBlank,
         5,
         {textRec(5, 1.2, "right"), textRec(1, 1.4, "left")},
         line("left right") + ends},
        {"a text with a line break keeps its second line",
         lsActual,
         4,
         {textRec(3, 1, "uno\r\ndos"), textRec(1, 3, "fin")},
         line("  uno     ") + line("  dos     ") + line("fin       ") + blanks(10) + ends},
        {"a second line gives way like any text",
         lsNoBlank,
         5,
         {textRec(1, 1, "ab\ncd"), textRec(2, 2, "XY")},
         line("ab        ") + line("cd XY     ") + ends},
        {"beyond the end and in front",
         lsNoBlank,
         5,
         {textRec(14, 1, "x"), textRec(0, 2, "zz")},
         line("          x") + line("zz          ") + ends},
        {"no texts, actual rows", lsActual, 3, {}, blanks(10) + blanks(10) + blanks(10) + ends},
        {"no texts, one blank line", lsOneBlank, 3, {}, blanks(10) + ends},
        {"no texts, no blank line", lsNoBlank, 3, {}, ends},
    };
    for (const auto& c : cases) {
        GlobalExportSettings->Text().SetLineSpacing(c.spacing);
        EXPECT_EQ(SavePage(10, c.rows, c.recs), c.expected) << c.what;
    }

    GlobalExportSettings->Text().SetLineSpacing(lsNoBlank);
    GlobalExportSettings->Text().SetPageEndLines(false);
    EXPECT_EQ(SavePage(10, 5, {textRec(1, 1, "a")}), line("a         ") + line("\f"));
    GlobalExportSettings->Text().SetPageBreaks(false);
    EXPECT_EQ(SavePage(10, 5, {textRec(1, 1, "a")}), line("a         "));
}

// The lines of a rich text are placed like any other text; without the setting nothing of it is
// written.
TEST_F(TextWriterTest, TheLinesOfARichText)
{
    GlobalExportSettings->Text().SetLineSpacing(lsNoBlank);
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    auto* rich = new TQRRichText(band);
    rich->SetSize(100, 50, 1000, 100);
    const auto save = [&] {
        const QString file = Path("rich.txt");
        {
            TJxQRTextFilter filter(file);
            filter.Attach(&report, nullptr);
            filter.Start(2100, 2970, Arial);
            filter.NewPage();
            filter.WriteRichText(*rich, QImage(300, 100, QImage::Format_RGB32),
                                 QByteArray("{\\rtf1\\ansi uno\\par dos\\par tres}"), 100, 50, false);
            filter.TextOut(100, 2000, Arial, clNone, taLeftJustify, QStringLiteral("fin"));
            filter.EndPage();
            filter.Finish();
        }
        QStringList texts;
        for (const QByteArray& l : ReadFileBytes(file).split('\n'))
            for (const QByteArray& word : l.simplified().split(' '))
                if (!word.isEmpty() && !word.startsWith('-') && word != "\f")
                    texts << QString::fromLatin1(word);
        return texts;
    };
    EXPECT_EQ(save(), (QStringList{"uno", "dos", "tres", "fin"}));
    GlobalExportSettings->Text().SetExportRichText(false);
    EXPECT_EQ(save(), QStringList{"fin"});
}

// Through TextOut: a report position becomes the column of as many "W" widths, narrowed by the
// horizontal scale; a scale of 0 or less leaves the width of "W".
TEST_F(TextWriterTest, ColumnsFromPositionsAndTheHorizontalScale)
{
    GlobalExportSettings->Text().SetLineSpacing(lsNoBlank);
    GlobalExportSettings->Text().SetPageEndLines(false);
    GlobalExportSettings->Text().SetPageBreaks(false);
    const QSizeF cell = TJxQRGridFilter::CellOf(Arial);
    const struct {
        double scale;
        double charWidth;
    } cases[] = {{1.0, cell.width()}, {2.0, cell.width() / 2}, {0.0, cell.width()}, {-1.0, cell.width()}};
    for (const auto& c : cases) {
        GlobalExportSettings->Text().SetXScaleFactor(c.scale);
        const QString file = Path("scale.txt");
        TJxQRTextFilter filter(file);
        filter.Start(2100, 2970, Arial);
        EXPECT_DOUBLE_EQ(filter.CharWidth(), c.charWidth) << c.scale;
        EXPECT_DOUBLE_EQ(filter.CharHeight(), cell.height());
        EXPECT_DOUBLE_EQ(filter.PageColumns(), 2100 * TQRPrinter::Factor / c.charWidth);
        filter.NewPage();
        filter.TextOut(300, 100, Arial, clNone, taLeftJustify, QStringLiteral("X"));
        filter.EndPage();
        filter.Finish();
        const QByteArray page = ReadFileBytes(file);
        const int column = int(std::nearbyint(300 * TQRPrinter::Factor / c.charWidth));
        EXPECT_EQ(page.indexOf('X'), column - 1) << c.scale;
        EXPECT_EQ(page.indexOf("\r\n"), qsizetype(std::nearbyint(filter.PageColumns()))) << c.scale;
    }
}

// One file: replaced by the save, its pages one after the other, its name the one entry of the
// page file list.
TEST_F(TextWriterTest, OneFileHoldsEveryPage)
{
    GlobalExportSettings->Text().SetLineSpacing(lsNoBlank);
    GlobalExportSettings->PageFileList = QStringList{QStringLiteral("old entry")};
    const QString file = Path("rep.txt");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older contents that are longer than the new ones");
    }
    const QSizeF cell = TJxQRGridFilter::CellOf(Arial);
    TJxQRTextFilter filter(file);
    filter.Start(paperFor(4, cell.width()), paperFor(3, cell.height()), Arial);
    for (const char* text : {"uno", "dos"}) {
        filter.NewPage();
        filter.TextOut(0, 0, Arial, clNone, taLeftJustify, QString::fromLatin1(text));
        filter.EndPage();
    }
    filter.Finish();
    EXPECT_EQ(ReadFileBytes(file), "uno    \r\n----\r\n\f\r\ndos    \r\n----\r\n\f\r\n");
    EXPECT_EQ(GlobalExportSettings->PageFileList, QStringList{QStringLiteral("rep.txt")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rep.txt")});
}

// One file per page, named after the target without its last four characters; the file-name event
// may rename a page.
TEST_F(TextWriterTest, OneFilePerPage)
{
    GlobalExportSettings->Text().SetSingleFile(false);
    GlobalExportSettings->Text().SetLineSpacing(lsNoBlank);
    GlobalExportSettings->OnMakeRepFileName = [](TJxQRExportFilter*, QString& name, int page) {
        if (page == 2) name = QStringLiteral("x.txt");
    };
    const struct {
        const char* target;
        QStringList names;
    } cases[] = {
        {"rep.txt", {"rep0001.txt", "x.txt", "rep0003.txt"}},
        {"report", {"re0001.txt", "x.txt", "re0003.txt"}},
    };
    for (const auto& c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        TJxQRTextFilter filter(Path(c.target));
        filter.Start(2100, 2970, Arial);
        for (int page = 1; page <= 3; ++page) {
            filter.NewPage();
            filter.TextOut(0, 0, Arial, clNone, taLeftJustify, QStringLiteral("page %1").arg(page));
            filter.EndPage();
        }
        filter.Finish();
        EXPECT_EQ(GlobalExportSettings->PageFileList, c.names) << c.target;
        QStringList files = c.names;
        files.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files) << c.target;
        for (int page = 1; page <= 3; ++page)
            EXPECT_TRUE(ReadFileBytes(dir.filePath(c.names[page - 1]))
                            .startsWith("page " + QByteArray::number(page)))
                << c.target << " " << page;
    }
}

TEST_F(TextWriterTest, FilesThatCannotBeMade)
{
    QList<QPair<TJxQRExportFilter*, QString>> reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter* sender, const QString& message) {
        reported.append({sender, message});
    };
    // One file: reported once, the save runs to its end, and nothing is written.
    GlobalExportSettings->PageFileList = QStringList{QStringLiteral("kept")};
    {
        TJxQRTextFilter filter(Path("missing/rep.txt"));
        filter.Start(2100, 2970, Arial);
        EXPECT_TRUE(filter.Aborted());
        filter.NewPage();
        filter.TextOut(0, 0, Arial, clNone, taLeftJustify, QStringLiteral("nada"));
        filter.EndPage();
        filter.Finish();
        ASSERT_EQ(reported.size(), 1);
        EXPECT_EQ(reported[0].first, &filter);
        EXPECT_EQ(reported[0].second, LoadResString(JxQrConsts::SFileNotCreated));
    }
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_EQ(GlobalExportSettings->PageFileList, QStringList{QStringLiteral("kept")});
    {
        EmployeeReport employees;
        ExpectAPreviewSaveIntoAMissingFolderIsReported(employees.report, FilterClass<TJxQRTextFilter>(),
                                                       dir);
    }

    // One file per page: a page file that cannot be made raises out of the page's end; the pages
    // before it stay written.
    GlobalExportSettings->Text().SetSingleFile(false);
    GlobalExportSettings->OnMakeRepFileName = [](TJxQRExportFilter*, QString& name, int page) {
        if (page == 2) name = QStringLiteral("missing/x.txt");
    };
    TJxQRTextFilter filter(Path("rep.txt"));
    filter.Start(2100, 2970, Arial);
    filter.NewPage();
    filter.EndPage();
    filter.NewPage();
    try {
        filter.EndPage();
        ADD_FAILURE() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Cannot create file \"%1\"").arg(Path("missing/x.txt"))))
            << e.Message().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rep0001.txt")});
    EXPECT_EQ(reported.size(), 1);
}

// A save that breaks off before its end leaves the older file whole and no other.
TEST_F(TextWriterTest, ASaveThatBreaksOffLeavesTheOlderFile)
{
    ExpectABrokenSaveKeepsTheOlderFile<TJxQRTextFilter>(dir, QStringLiteral("kept.txt"));
}

class TextReportTest : public TextWriterTest
{
protected:
    EmployeeReport employees;
};

// The whole report saved through the preview: lines ended by CR LF only, Windows-1252 letters, a
// page-end line and a form feed after each page, a header on each page and one line per employee
// with its fields in order, in the same columns.
TEST_F(TextReportTest, TheSavedFileReadsBackByteByByte)
{
    SaveThroughThePreview(employees.report, FilterClass<TJxQRTextFilter>(),
                          QStringLiteral("Text Document (*.txt)"), Path("sueldos"));
    const QByteArray bytes = ReadFileBytes(Path("sueldos.txt"));
    CopyForALook(Path("sueldos.txt"), QStringLiteral("text-demo.txt"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.endsWith("\f\r\n"));
    EXPECT_FALSE(bytes.contains("\xC3")) << "no UTF-8";

    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    int pages = 0, headers = 0, employeesRead = 0;
    qsizetype nameColumn = -1, width = -1;
    for (QByteArray l : lines) {
        ASSERT_TRUE(l.endsWith('\r'));
        l.chop(1);
        if (l == "\f") {
            ++pages;
            continue;
        }
        if (width < 0) width = l.size();
        if (!l.startsWith('-')) {
            EXPECT_EQ(l.size(), width) << l.constData();
        }
        if (l.trimmed().isEmpty() || l.startsWith('-')) continue;
        if (l.trimmed().startsWith("C\xF3"
                                   "digo")) {
            ++headers;
            EXPECT_TRUE(l.contains("Nombre") && l.contains("Sueldo")) << l.constData();
            continue;
        }
        ++employeesRead;
        const QByteArray name = vcl::ToAnsi(EmployeeReport::NameOf(employeesRead));
        const QByteArray salary = QByteArray::number(EmployeeReport::SalaryOf(employeesRead), 'f', 2);
        EXPECT_TRUE(l.trimmed().startsWith(QByteArray::number(employeesRead) + ' ')) << l.constData();
        const qsizetype at = l.indexOf(name);
        ASSERT_GT(at, 0) << l.constData();
        if (nameColumn < 0) nameColumn = at;
        EXPECT_EQ(at, nameColumn);
        const qsizetype salaryAt = l.indexOf(salary.right(6)); // "012.50" of "1,012.50"
        ASSERT_GT(salaryAt, at) << l.constData();
    }
    EXPECT_EQ(employeesRead, EmployeeReport::Rows);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(headers, pages);
    EXPECT_EQ(bytes.count("\f\r\n"), pages);
    EXPECT_TRUE(bytes.contains("N\xFA\xF1"
                               "ez Pe\xF1"
                               "a 1 "))
        << "Windows-1252 letters";
}

} // namespace
