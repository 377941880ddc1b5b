// The registry, the engine's own text, CSV and HTML filters, the preview window and rich text.

#include "platform/report/QtPrinters.h"
#include "Recording.h"

#include "platform/db/MemoryDataSet.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/report/RichText.h"
#include "platform/vcl/Exception.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Three separate types, because the registry identifies a filter by its class. The inherited
// constructor lets the class object create one from a file name.
class First : public RecordingFilter
{
public:
    using RecordingFilter::RecordingFilter;
    QString GetFilterName() const override { return QStringLiteral("First"); }
};
class Second : public RecordingFilter
{
public:
    using RecordingFilter::RecordingFilter;
    QString GetFilterName() const override { return QStringLiteral("Second"); }
};
class Third : public RecordingFilter
{
public:
    using RecordingFilter::RecordingFilter;
    QString GetFilterName() const override { return QStringLiteral("Third"); }
};

// In the registry's own order, which the tests compare as well.
QStringList names(const TQRExportFilterLibrary& library)
{
    QStringList out;
    for (const auto& entry : library.Entries())
        out << entry.Name;
    return out;
}

TEST(RegistryTest, AddAndRemoveKeepTheOrderAndIgnoreRepeats)
{
    TQRExportFilterLibrary library;
    QStringList log;
    // Logs real changes only. The callback gets the class, so it creates a filter to learn the
    // name.
    library.OnChange = [&](bool added, const TQRExportFilterClass* cls) {
        log << (added ? "+" : "-") + cls->Create(QString())->GetFilterName();
    };
    library.AddFilter(FilterClass<First>());
    library.AddFilter(FilterClass<Second>());
    library.AddFilter(FilterClass<Third>());
    // A repeated add neither moves the entry nor reports a change; the same goes for the second
    // removal below.
    library.AddFilter(FilterClass<First>());
    library.RemoveFilter(FilterClass<Second>());
    library.RemoveFilter(FilterClass<Second>());
    // A class added again goes to the end, not back to its old place: First, Third, Second.
    library.AddFilter(FilterClass<Second>());
    EXPECT_EQ(names(library), (QStringList{"First", "Third", "Second"}));
    // Seven calls, but five entries, as the two repeats are silent.
    EXPECT_EQ(log, (QStringList{"+First", "+Second", "+Third", "-Second", "+Second"}));
    EXPECT_EQ(library.Entries()[0].Extension, QStringLiteral("rec"));
}

TEST(RegistryTest, TheEngineFilterComponentsOfferTheirClassWhileOneExists)
{
    // This registry is shared by the whole program, so the test starts by checking that the class
    // is absent and ends with the registry empty.
    TQRExportFilterLibrary& library = QRExportFilterLibrary();
    const auto* text = FilterClass<TQRAsciiExportFilter>();
    ASSERT_FALSE(library.Contains(text));
    // On the heap so that each can be deleted at a chosen moment.
    auto* one = new TQRTextFilter;
    auto* two = new TQRTextFilter;
    {
        TQRCSVFilter csv;
        TQRHTMLFilter html;
        // Two text components give a single entry.
        EXPECT_EQ(names(library), (QStringList{"ASCII Text File", "Comma Separated Values", "HTML File"}));
    }
    delete one;
    // The entry stays while the second component lives; only deleting the last one withdraws the
    // class.
    EXPECT_TRUE(library.Contains(text));
    delete two;
    EXPECT_TRUE(library.Filters().isEmpty());
}

// A one-page list: a title line, and for each employee its code right-aligned and its name.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set.AddFieldDef(QStringLiteral("code"), db::TFieldType::ftInteger);
        set.AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 40);
        // The fields have to be defined before this call, and records can be appended only after
        // it.
        set.CreateDataSet();
        // Each record exercises a rule: a comma and accents here, then quotes and a tag, then a
        // code of another width to show the right alignment.
        set.AppendRecord({7, QStringLiteral("Peña, José")});
        set.AppendRecord({12, QStringLiteral("Ruiz \"el <b>\"")});
        set.AppendRecord({345, QStringLiteral("Álvarez")});
        report.SetDataSet(&set);
        // The angle brackets are there for the HTML title, which must escape them.
        report.SetReportTitle(QStringLiteral("Lista <1>"));
        auto* header = new TQRBand(&report, rbPageHeader);
        header->SetLength(100);
        auto* title = new TQRLabel(header);
        title->SetCaption(QStringLiteral("Listado"));
        title->SetSize(0, 0, 800, 40);
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(60);
        auto* code = new TQRDBText(detail);
        code->SetDataSet(&set);
        code->SetDataField(QStringLiteral("code"));
        code->SetAlignment(taRightJustify);
        // The right edge is at 100 + 300 = 400, where the codes of one, two and three digits all
        // end.
        code->SetSize(0, 0, 300, 40);
        auto* name = new TQRDBText(detail);
        name->SetDataSet(&set);
        name->SetDataField(QStringLiteral("name"));
        name->SetSize(400, 0, 1000, 40);
    }

    QByteArray Export(TQRExportFilter& filter)
    {
        report.ExportToFilter(&filter);
        QFile file(filter.FileName());
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
    db::TMemoryDataSet set;
    TQuickRep report;
};

TEST_F(ListTest, TheTextFilterLaysTheTextsOutInCharacterCells)
{
    TQRAsciiExportFilter filter(dir.filePath(QStringLiteral("list.txt")));
    const QByteArray bytes = Export(filter);
    // Splitting at the line feed leaves the carriage return on each line, hence the \r in the
    // expected texts.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Rows of a sixth of an inch: the header at 100 is row 2, the details at 200, 260, 320 rows
    // 5, 6 and 8; columns of a tenth of an inch: the margin is column 4, the names column 20 and
    // the codes end at column 16.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[2], "    Listado\r");
    // The literal is split after \xf1 because the "a" that follows is a hexadecimal digit and
    // would be read as part of the escape. The file is in a one-byte encoding, so ñ is a single
    // byte.
    EXPECT_EQ(lines[5], "               7    Pe\xf1"
                        "a, Jos\xe9\r");
    EXPECT_EQ(lines[6], "              12    Ruiz \"el <b>\"\r");
    // Row 7 stays blank through rounding: the third detail is at 320 / 42.33 = 7.56, which goes to
    // row 8.
    EXPECT_EQ(lines[7], "\r");
    EXPECT_EQ(lines[8], "             345    \xc1lvarez\r");
}

TEST_F(ListTest, TheCSVFilterWritesOneLinePerBandAndQuotesWhatNeedsIt)
{
    TQRCommaSeparatedFilter filter(dir.filePath(QStringLiteral("list.csv")));
    // The header band gives a line too. A field is quoted for the separator or a quote inside it,
    // and inner quotes are doubled.
    EXPECT_EQ(Export(filter), "Listado\r\n7,\"Pe\xf1"
                              "a, Jos\xe9\"\r\n12,\"Ruiz \"\"el <b>\"\"\"\r\n345,\xc1lvarez\r\n");
    // The same filter can export again and replaces the file. With a semicolon as separator the
    // comma in the first name no longer needs quotes, while the inner quotes of the second still
    // do.
    filter.SetSeparator(u';');
    EXPECT_EQ(Export(filter), "Listado\r\n7;Pe\xf1"
                              "a, Jos\xe9\r\n12;\"Ruiz \"\"el <b>\"\"\"\r\n345;\xc1lvarez\r\n");
}

// Positions are in pixels at 96 to the inch: the first detail, at 200 tenths of a millimetre, is
// at 200 * 96 / 254 = 75.6. Right-aligned text is placed from the paper's right side, here (2100 -
// 400) * 96 / 254 = 642.5.
TEST_F(ListTest, TheHTMLFilterPlacesEscapedTextsOnPages)
{
    TQRHTMLDocumentFilter filter(dir.filePath(QStringLiteral("list.html")));
    const QString html = QString::fromUtf8(Export(filter));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Lista &lt;1&gt;</title>")));
    EXPECT_EQ(html.count(QStringLiteral("class=\"page\"")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral(">Ruiz &quot;el &lt;b&gt;&quot;</div>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    // The code is right-aligned: its right end 400 tenths of a millimetre from the paper's left.
    EXPECT_TRUE(html.contains(
        QStringLiteral("right:%1px;top:75.6px").arg(2100 * 96 / 254.0 - 400 * 96 / 254.0, 0, 'f', 1)))
        << html.toStdString();
}

TEST_F(ListTest, AFileThatCannotBeWrittenRaisesAndLeavesNothing)
{
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString target = dir.filePath(QStringLiteral("missing/list.txt"));
    TQRAsciiExportFilter filter(target);
    EXPECT_THROW(report.ExportToFilter(&filter), Exception);
    EXPECT_FALSE(QFile::exists(target));
    // Looks in the existing parent folder as well, so that no partial or temporary file stays
    // there.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ListTest, ThePreviewNavigatesZoomsSavesAndShowsThePages)
{
    // Makes 103 records; at 44 details of 60 to a page they take three pages, enough for first,
    // middle and last.
    for (int i = 0; i < 100; ++i)
        set.AppendRecord({1000 + i, QStringLiteral("Empleado número %1").arg(i)});
    // Puts the text format in the registry for as long as this test runs; otherwise the preview
    // would have no format to offer.
    TQRTextFilter textComponent;
    // The form shows pages that are already prepared, so this has to come first.
    ASSERT_TRUE(report.PreparePrint());
    TQRPreviewForm form(report);
    EXPECT_EQ(form.PageCount(), 3);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Página 1 de 3   Zoom 100 %"));
    form.LastPage();
    EXPECT_EQ(form.PageNumber(), 3);
    // At either end the navigation stays where it is instead of wrapping round or failing.
    form.NextPage();
    EXPECT_EQ(form.PageNumber(), 3);
    // The action is found by its object name, so renaming it breaks this test.
    form.findChild<QAction*>(QStringLiteral("ActFirst"))->trigger();
    EXPECT_EQ(form.PageNumber(), 1);
    form.PriorPage();
    EXPECT_EQ(form.PageNumber(), 1);
    // Fitting depends on the window's size. An A4 page 800 wide would be about 1131 high, more
    // than 900, so the whole page needs a smaller zoom than the width does.
    form.resize(800, 900);
    form.show();
    form.ZoomToFit();
    const int whole = form.Zoom();
    form.ZoomToWidth();
    EXPECT_GT(form.Zoom(), whole);
    form.SetZoom(75);
    EXPECT_EQ(form.Zoom(), 75);
    // Too large a zoom is cut to the limit of 500 and not rejected.
    form.SetZoom(5000);
    EXPECT_EQ(form.Zoom(), 500);
    form.ZoomToWidth();
    // Only what the registry holds is offered.
    EXPECT_EQ(form.SaveFilterNames(), (QStringList{"ASCII Text File (*.txt)"}));
    // Given without an extension; SaveTo adds the one of the chosen filter.
    const QString target = dir.filePath(QStringLiteral("saved"));
    form.SaveTo(FilterClass<TQRAsciiExportFilter>(), target);
    QFile saved(target + QStringLiteral(".txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Form feeds separate the pages, so three pages have two.
    EXPECT_EQ(saved.readAll().count('\x0c'), 2);
    // A picture of the window, for a look.
    const QString shot = QStringLiteral(NUVREL_BINARY_DIR "/report-preview.png");
    // Goes to the build folder and not to the temporary one, so that it is still there after the
    // test.
    EXPECT_TRUE(form.grab().save(shot));
    report.DonePrint();
}

TEST_F(ListTest, PreviewPreparesByItselfAndHandsTheWindowOver)
{
    int shown = 0;
    // The hook receives the form in place of a user, and is shared by all previews.
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm& form) {
        ++shown;
        EXPECT_EQ(form.PageCount(), 1);
    });
    report.Preview();
    // Must be cleared here, because the lambda refers to a local variable that ends with this
    // test.
    TQRPreviewForm::SetShowHook(nullptr);
    EXPECT_EQ(shown, 1);
    // Preview freed what it prepared.
    EXPECT_EQ(report.QRPrinter(), nullptr);
}

TEST(RichTextTest, ReadsTheCommonRtfAndLaysItOutInRuns)
{
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                       "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Editor}"
                       "\\pard\\qc\\f0\\fs20 {\\b Hola} mundo\\par\\pard\\f1\\cf1 Se\\'f1or \\u8364?\\par}");
    // The font table, the colour table and the group marked \* add no text, and each \par ends a
    // line.
    EXPECT_EQ(qr::RichTextToPlain(rtf), QStringLiteral("Hola mundo\nSeñor €\n"));
    qr::RichLayout layout;
    // The font and alignment passed in are only defaults: \qc in the text overrides the left
    // alignment.
    const auto& lines = layout.Layout(rtf, TFont(QStringLiteral("Arial"), 10), taLeftJustify, 400);
    ASSERT_GE(lines.size(), 2);
    ASSERT_EQ(lines[0].runs.size(), 2);
    EXPECT_EQ(lines[0].runs[0].text, QStringLiteral("Hola"));
    EXPECT_TRUE(lines[0].runs[0].font.HasStyle(fsBold));
    EXPECT_FALSE(lines[0].runs[1].font.HasStyle(fsBold));
    EXPECT_GT(lines[0].runs[0].x, 100); // centred
    EXPECT_EQ(lines[1].runs[0].font.Name(), QStringLiteral("Courier New"));
    // Colour 1 is red because the table's first entry, before the leading semicolon, is empty and
    // counts as 0.
    EXPECT_EQ(lines[1].runs[0].font.Color(), clRed);
    // \fs20 means 20 half-points, so 10 points, or 10 * 96 / 72 = 13.3 pixels. \pard resets the
    // paragraph but not the size, so it still holds on the second line.
    EXPECT_EQ(lines[1].runs[0].font.Height(), 13);
}

TEST(RichTextTest, ARichTextControlPrintsItsRunsAndNothingReachesTheFilters)
{
    TQuickRep report;
    // The report has no data set, and the detail prints once all the same.
    auto* detail = new TQRBand(&report, rbDetail);
    auto* rich = new TQRRichText(detail);
    rich->SetLines(QStringLiteral("{\\rtf1 uno {\\i dos}\\par tres}"));
    rich->SetSize(0, 0, 800, 200);
    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    // There is no T: the page is opened and closed without a text, although the control does
    // print.
    EXPECT_EQ(filter.Protocol(), QStringLiteral("S N E F"));
    ASSERT_TRUE(report.PreparePrint());
    QStringList drawn;
    // The prepared page does hold the runs as text items. They are trimmed because a run keeps the
    // blanks next to it.
    for (const qr::PageItem& item : report.QRPrinter()->Page(1).Items())
        if (item.kind == qr::ItemKind::Text) drawn << item.text.trimmed();
    EXPECT_EQ(drawn, (QStringList{"uno", "dos", "tres"}));
}

} // namespace
