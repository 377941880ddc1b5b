// Generations over the demo database, as a table of report shapes, seen through a filter that
// records every call: the order of the protocol and the positions (tenths of a millimetre) of the
// texts on each page.

#include "DemoDatabase.h"
#include "Recording.h"

#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"

#include <functional>

namespace
{

// A4 portrait with 10 mm margins: page header 100 long, detail 50, page footer 80. The body runs
// from 200 (below the header) to 2970 - 100 - 80 = 2790.
constexpr double HeaderTop = 100;
constexpr double BodyTop = 200;
constexpr double FooterTop = 2790;
constexpr double Detail = 50;

// Declared ahead because Shape's functions take the fixture, while the fixture's base needs the
// complete Shape.
class GenerationTest;

// One report variant. The test opens the query, applies configure, exports, and then runs check on
// the recorded calls.
struct Shape {
    const char* name;
    // Must return cod_empl and ape_empl, since Open binds a text to each.
    QString sql;
    // May be null. It runs after Open, so the data set is already there for extra bands and
    // controls.
    std::function<void(GenerationTest&)> configure;
    std::function<void(GenerationTest&, const RecordingFilter&)> check;
};

class GenerationTest : public DemoDatabaseTest, public ::testing::WithParamInterface<Shape>
{
public:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this the
        // report would be built on a failed setup.
        if (HasFatalFailure()) return;
        report.SetReportTitle(QStringLiteral("Empleados"));
        header = new TQRBand(&report, rbPageHeader);
        header->SetLength(100);
        auto* caption = new TQRLabel(header);
        caption->SetCaption(QStringLiteral("Empleados por empresa"));
        caption->SetSize(0, 0, 1000, 60);
        auto* pageNo = new TQRSysData(header);
        pageNo->SetData(qrsPageNumber);
        // The text is a prefix to the number: page 2 prints "Página 2", which expectFrame looks
        // for.
        pageNo->SetText(QStringLiteral("Página "));
        pageNo->SetAlignment(taRightJustify);
        // The box ends at 100 + 1500 + 400 = 2000 from the paper's edge, and that right end is the
        // x the filter gets for right-aligned text.
        pageNo->SetSize(1500, 0, 400, 60);

        detail = new TQRBand(&report, rbDetail);
        detail->SetLength(Detail);
        footer = new TQRBand(&report, rbPageFooter);
        footer->SetLength(80);
        auto* foot = new TQRLabel(footer);
        foot->SetCaption(QStringLiteral("Pie de página"));
        foot->SetSize(0, 0, 600, 50);
    }

    // Call it once the bands exist, as both fields go on the detail. With the 100 margin the codes
    // print at x 100 and the surnames at x 400.
    void Open(const QString& sql)
    {
        query = Query(sql);
        query->Open();
        report.SetDataSet(query.get());
        field(QStringLiteral("cod_empl"), 0, 300);
        field(QStringLiteral("ape_empl"), 300, 800);
    }

    // Without a band the text goes on the detail. The query must be open already, because its
    // pointer is handed to the control here.
    TQRDBText* field(const QString& name, double left, double width, TQRCustomBand* band = nullptr)
    {
        auto* text = new TQRDBText(band ? band : detail);
        text->SetDataSet(query.get());
        text->SetDataField(name);
        text->SetSize(left, 0, width, 45);
        return text;
    }

    // Checks find these by position: a left of 800 prints at x 900.
    TQRExpr* expression(TQRCustomBand* band, const QString& text, double left)
    {
        auto* expr = new TQRExpr(band);
        expr->SetExpression(text);
        expr->SetSize(left, 0, 400, 45);
        return expr;
    }

    // The rows of the open query, for the expectations.
    QString Value(int row, const QString& field) const
    {
        // Rows count from 0 and are read by index, so expectations do not depend on where the
        // export left the query.
        return query->ValueAt(row, query->FieldByName(field)->Index()).toString();
    }

    int Rows() const { return query->RecordCount(); }

    TQuickRep report;
    std::unique_ptr<db::TQuery> query;
    TQRBand* header = nullptr;
    TQRBand* detail = nullptr;
    TQRBand* footer = nullptr;
};

// The texts of a page whose X is the detail's first column (the employee codes), in order.
std::vector<FilterCall> codes(const std::vector<FilterCall>& page, const GenerationTest&)
{
    // The margin x is shared with the caption, the footer and the group headers, so length and
    // first character decide: "Sexo F" has 6 characters and starts with a letter, a code has 8 and
    // starts with a digit.
    std::vector<FilterCall> out;
    for (const FilterCall& call : page)
        if (call.x == 100 && call.text.size() == 8 && call.text[0].isDigit()) out.push_back(call);
    return out;
}

// Gives the first exact match or null. The pointer leads into the given page, so the caller has to
// keep that page alive in a variable.
const FilterCall* find(const std::vector<FilterCall>& page, const QString& text)
{
    for (const FilterCall& call : page)
        if (call.text == text) return &call;
    return nullptr;
}

// Every page has the header (caption at the margin, page number right-aligned at the right edge of
// its box) and, unless told otherwise, the footer at the body's end.
void expectFrame(const std::vector<std::vector<FilterCall>>& pages, bool lastFooter = true)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("page %1").arg(i + 1).toStdString());
        const FilterCall* caption = find(pages[i], QStringLiteral("Empleados por empresa"));
        // A failed ASSERT leaves only this function; the check that called it goes on.
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->x, 100);
        EXPECT_EQ(caption->y, HeaderTop);
        const FilterCall* number = find(pages[i], QStringLiteral("Página %1").arg(i + 1));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->alignment, taRightJustify);
        EXPECT_EQ(number->x, 100 + 1500 + 400);
        const FilterCall* foot = find(pages[i], QStringLiteral("Pie de página"));
        // Only the last page may lack its footer, and then it must really be absent; earlier pages
        // still need theirs.
        if (i + 1 == pages.size() && !lastFooter) {
            EXPECT_EQ(foot, nullptr);
        } else {
            ASSERT_NE(foot, nullptr);
            EXPECT_EQ(foot->y, FooterTop);
        }
    }
}

// A page's texts count as one T however many there are, so two pages give "S N T E N T E F".
QString protocolOf(int pages)
{
    QString out = QStringLiteral("S");
    for (int i = 0; i < pages; ++i)
        out += QStringLiteral(" N T E");
    return out + QStringLiteral(" F");
}

// Ends in a blank inside an open where clause, so shapes can append either "order by ..." or "and
// 1 = 0".
const QString company4 = QStringLiteral(
    "select cod_empr, cod_empl, ape_empl, nom_empl, sex_empl, per_carg from bi_emple where cod_empr = 4 ");

// Company 3's first employees by code, both sexes, in the order the groups need.
QString company3(int rows)
{
    // The limit is applied by code in the inner query and the sorting by sex outside it. Sorting
    // first would fill the limit with one sex and leave a single group.
    return QStringLiteral("select * from (select cod_empr, cod_empl, ape_empl, nom_empl, sex_empl, per_carg "
                          "from bi_emple where cod_empr = 3 order by cod_empl limit %1) e "
                          "order by sex_empl, cod_empl")
        .arg(rows);
}

// Found by the test library through the argument's namespace; failures then show the shape's name
// instead of its raw bytes.
void PrintTo(const Shape& shape, std::ostream* os)
{
    *os << shape.name;
}

// Built at program start from company4 and company3, so company4 has to stay defined above it in
// this file.
const Shape shapes[] = {
    {"OnePage", company4 + "order by cod_empl limit 10", nullptr,
     [](GenerationTest& t, const RecordingFilter& f) {
         EXPECT_EQ(f.Protocol(), protocolOf(1));
         // The first call describes the whole document: paper size in x and y, a font name in
         // text, and the page count, which is thus known before any page is sent.
         EXPECT_EQ(f.calls.front().x, 2100);
         EXPECT_EQ(f.calls.front().y, 2970);
         EXPECT_EQ(f.calls.front().text, QStringLiteral("Arial"));
         EXPECT_EQ(f.calls.front().pageCount, 1);
         const auto pages = f.Pages();
         expectFrame(pages);
         const auto rows = codes(pages[0], t);
         ASSERT_EQ(rows.size(), 10u);
         for (int i = 0; i < 10; ++i) {
             // Details follow each other without gaps: row 3 is at 200 + 3 * 50 = 350.
             EXPECT_EQ(rows[i].y, BodyTop + i * Detail);
             EXPECT_EQ(rows[i].text, t.Value(i, "cod_empl"));
         }
         // find returns the first match, so this needs a surname that no earlier row has.
         const FilterCall* name = find(pages[0], t.Value(3, "ape_empl"));
         ASSERT_NE(name, nullptr);
         EXPECT_EQ(name->x, 100 + 300);
         EXPECT_EQ(name->y, BodyTop + 3 * Detail);
     }},
    {"BandThatDoesNotFit", company4 + "order by cod_empl", nullptr,
     [](GenerationTest& t, const RecordingFilter& f) {
         // (2790 - 200) / 50 = 51.8: 51 details a page.
         ASSERT_EQ(t.Rows(), 60);
         EXPECT_EQ(f.Protocol(), protocolOf(2));
         EXPECT_EQ(f.calls.front().pageCount, 2);
         const auto pages = f.Pages();
         expectFrame(pages);
         const auto first = codes(pages[0], t), second = codes(pages[1], t);
         ASSERT_EQ(first.size(), 51u);
         ASSERT_EQ(second.size(), 9u);
         // The 51st detail starts at 200 + 50 * 50 = 2700 and ends at 2750. One more would end at
         // 2800, past the footer's top at 2790.
         EXPECT_EQ(first.back().y, BodyTop + 50 * Detail);
         EXPECT_EQ(second.front().y, BodyTop);
         // Row 51, counting from 0, is the first that moved; none is lost or repeated at the
         // break.
         EXPECT_EQ(second.front().text, t.Value(51, "cod_empl"));
     }},
    {"ForcedNewPage", company3(70),
     [](GenerationTest& t) {
         // A new group begins whenever the expression's value changes, which is why the query has
         // to deliver the rows sorted by sex.
         auto* group = new TQRGroup(&t.report);
         group->SetExpression(QStringLiteral("sex_empl"));
         group->SetLength(60);
         group->SetForceNewPage(true);
         t.expression(group, QStringLiteral("'Sexo ' + sex_empl"), 0);
     },
     [](GenerationTest& t, const RecordingFilter& f) {
         // Each group starts a page; the first needs none, since the page is still empty.
         int women = 0;
         // F sorts before M, so this count is also the index of the first man's row.
         for (int i = 0; i < t.Rows(); ++i)
             women += t.Value(i, "sex_empl") == u"F";
         // With a single sex there would be no change of group and nothing to test.
         ASSERT_GT(women, 0);
         ASSERT_LT(women, t.Rows());
         const auto pages = f.Pages();
         ASSERT_GE(pages.size(), 2u);
         expectFrame(pages);
         const FilterCall* first = find(pages[0], QStringLiteral("Sexo F"));
         ASSERT_NE(first, nullptr);
         EXPECT_EQ(first->y, BodyTop);
         // The first detail comes right below the group header: 200 + 60 = 260.
         EXPECT_EQ(codes(pages[0], t).front().y, BodyTop + 60);
         // The page where the men begin starts with their group header.
         size_t men = 0;
         // The page is searched for, since the women may fill more than one: below a group header
         // only (2790 - 260) / 50 = 50 details fit.
         while (men < pages.size() && !find(pages[men], QStringLiteral("Sexo M")))
             ++men;
         ASSERT_LT(men, pages.size());
         EXPECT_EQ(find(pages[men], QStringLiteral("Sexo M"))->y, BodyTop);
         EXPECT_EQ(codes(pages[men], t).front().text, t.Value(women, "cod_empl"));
         // The pages before the men's must hold every woman and nobody else, so the break came
         // neither early nor late.
         int before = 0;
         for (size_t i = 0; i < men; ++i)
             before += static_cast<int>(codes(pages[i], t).size());
         EXPECT_EQ(before, women);
     }},
    {"GroupsWithFooters", company3(15),
     [](GenerationTest& t) {
         auto* group = new TQRGroup(&t.report);
         group->SetExpression(QStringLiteral("sex_empl"));
         group->SetLength(60);
         t.expression(group, QStringLiteral("'Sexo ' + sex_empl"), 0);
         auto* groupFooter = new TQRBand(&t.report, rbGroupFooter);
         groupFooter->SetLength(60);
         // The footer band belongs to the group only through this link; it then prints when the
         // group ends.
         group->SetFooterBand(groupFooter);
         auto* count = t.expression(groupFooter, QStringLiteral("'Total ' + STR(COUNT)"), 0);
         // Without the reset the second footer would go on from the first and show all 15 rows
         // instead of the men alone.
         count->SetResetAfterPrint(true);
         auto* sum = t.expression(groupFooter, QStringLiteral("SUM(per_carg)"), 800);
         sum->SetResetAfterPrint(true);
     },
     [](GenerationTest& t, const RecordingFilter& f) {
         // Fifteen details and four bands of 60 take 750 + 240 = 990 of the 2590 available. The
         // sums of positions below hold only on a single page.
         ASSERT_EQ(f.Pages().size(), 1u) << "the shape is meant to fit one page";
         // A copy, so the pointers find returns stay valid to the end of the check.
         const auto page = f.Pages()[0];
         int women = 0, womenLoad = 0, menLoad = 0;
         for (int i = 0; i < t.Rows(); ++i) {
             const bool woman = t.Value(i, "sex_empl") == u"F";
             women += woman;
             (woman ? womenLoad : menLoad) += t.Value(i, "per_carg").toInt();
         }
         const int men = t.Rows() - women;
         ASSERT_GT(women, 0);
         ASSERT_GT(men, 0);
         // Header F, women, footer F, header M, men, footer M: one after the other.
         const double womenFooter = BodyTop + 60 + women * Detail;
         std::vector<FilterCall> totals;
         for (const FilterCall& call : page)
             if (call.text.startsWith(QStringLiteral("Total "))) totals.push_back(call);
         ASSERT_EQ(totals.size(), 2u);
         EXPECT_EQ(totals[0].text, QStringLiteral("Total %1").arg(women));
         EXPECT_EQ(totals[1].text, QStringLiteral("Total %1").arg(men));
         EXPECT_EQ(totals[0].y, womenFooter);
         EXPECT_EQ(find(page, QStringLiteral("Sexo M"))->y, womenFooter + 60);
         // With 6 women and 9 men, for example, the first footer is at 560, the men's header at
         // 620 and their footer at 560 + 120 + 450 = 1130.
         EXPECT_EQ(totals[1].y, womenFooter + 120 + men * Detail);
         std::vector<QString> sums;
         for (const FilterCall& call : page)
             if (call.x == 900) sums.push_back(call.text);
         // Compared as text, which also requires that whole sums print without decimals, the
         // women's first.
         EXPECT_EQ(sums, (std::vector<QString>{QString::number(womenLoad), QString::number(menLoad)}));
     }},
    {"Summary", company4 + "order by cod_empl",
     [](GenerationTest& t) {
         // These expressions are not reset, so they cover all the records, across the page break.
         auto* summary = new TQRBand(&t.report, rbSummary);
         summary->SetLength(60);
         t.expression(summary, QStringLiteral("'Empleados: ' + STR(COUNT)"), 0);
         t.expression(summary, QStringLiteral("AVERAGE(per_carg) * 1000"), 800);
     },
     [](GenerationTest& t, const RecordingFilter& f) {
         const auto pages = f.Pages();
         ASSERT_EQ(pages.size(), 2u);
         const FilterCall* total = find(pages[1], QStringLiteral("Empleados: 60"));
         ASSERT_NE(total, nullptr);
         // The second page holds 60 - 51 = 9 details, so the summary follows at 200 + 450 = 650.
         EXPECT_EQ(total->y, BodyTop + 9 * Detail);
         const double average =
             t.Scalar("select avg(per_carg) * 1000 from bi_emple where cod_empr = 4").toDouble();
         // Found by its x of 100 + 800, because its text is not known beforehand.
         const FilterCall* mean = nullptr;
         for (const FilterCall& call : pages[1])
             if (call.x == 900) mean = &call;
         ASSERT_NE(mean, nullptr);
         // Compared as numbers, since the printed text and the database may carry different
         // numbers of digits.
         EXPECT_NEAR(mean->text.toDouble(), average, 1e-6);
     }},
    {"LastPageFooterOff", company4 + "order by cod_empl",
     [](GenerationTest& t) { t.report.SetOptions(FirstPageHeader); },
     [](GenerationTest&, const RecordingFilter& f) {
         // The options replace the whole set: naming only the first page's header leaves out the
         // last page's footer. The number of pages stays the same.
         EXPECT_EQ(f.Protocol(), protocolOf(2));
         expectFrame(f.Pages(), false);
     }},
    {"PrintIfEmptyOnAnEmptyResult", company4 + "and 1 = 0",
     [](GenerationTest& t) {
         auto* summary = new TQRBand(&t.report, rbSummary);
         summary->SetLength(60);
         t.expression(summary, QStringLiteral("'Empleados: ' + STR(COUNT)"), 0);
     },
     [](GenerationTest& t, const RecordingFilter& f) {
         // One page with the bands that need no record; no detail.
         EXPECT_EQ(f.Protocol(), protocolOf(1));
         const auto pages = f.Pages();
         expectFrame(pages);
         EXPECT_TRUE(codes(pages[0], t).empty());
         // COUNT over no records prints 0 rather than an empty text.
         const FilterCall* total = find(pages[0], QStringLiteral("Empleados: 0"));
         ASSERT_NE(total, nullptr);
         // With no details above it, the summary takes the top of the body.
         EXPECT_EQ(total->y, BodyTop);
     }},
    {"NothingWhenEmptyAndNotPrintIfEmpty", company4 + "and 1 = 0",
     [](GenerationTest& t) { t.report.SetPrintIfEmpty(false); },
     [](GenerationTest& t, const RecordingFilter& f) {
         // Not even the opening and closing calls of the protocol arrive, so a real filter would
         // have nothing to write.
         EXPECT_TRUE(f.calls.empty());
         EXPECT_FALSE(t.report.PreparePrint());
     }},
};

// The order matters: configure needs the open query, and check needs a finished export. The query
// and report are still alive in check, which reads its expected values from the rows.
TEST_P(GenerationTest, DrivesTheFilterPageByPage)
{
    const Shape& shape = GetParam();
    Open(shape.sql);
    if (shape.configure) shape.configure(*this);
    // The name is just a placeholder for the constructor; what counts is the list of calls kept in
    // memory.
    RecordingFilter filter(QStringLiteral("unused"));
    report.ExportToFilter(&filter);
    shape.check(*this, filter);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GenerationTest, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters and digits only.
                             return std::string(info.param.name);
                         });

} // namespace
