// The engine without the server: page settings and geometry, stretching, columns, child bands,
// sub-details, the events, failures of a layout, and the printer object with its pages.

#include "platform/report/QtPrinters.h"
#include "Recording.h"

#include "platform/db/MemoryDataSet.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Employees of three companies: code, name, company, amount.
std::unique_ptr<db::TMemoryDataSet> employees(int rows, const QString& name = QStringLiteral("Emple"))
{
    // The name matters to FindDataSet, which looks data sets up by it.
    auto set = std::make_unique<db::TMemoryDataSet>();
    set->SetName(name);
    set->AddFieldDef(QStringLiteral("code"), db::TFieldType::ftInteger);
    set->AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 40);
    set->AddFieldDef(QStringLiteral("company"), db::TFieldType::ftInteger);
    set->AddFieldDef(QStringLiteral("amount"), db::TFieldType::ftFloat);
    set->CreateDataSet();
    // The companies go round 1, 2, 3: with five rows, employees 1 and 4 are in company 1, 2 and 5
    // in company 2, and 3 alone in company 3. The amounts are 1.5, 3, 4.5 and so on.
    for (int i = 1; i <= rows; ++i)
        set->AppendRecord({i, QStringLiteral("Empleado %1").arg(i), 1 + (i - 1) % 3, i * 1.5});
    // Appending leaves the cursor at the last record, so it is moved back for callers that read at
    // once.
    set->First();
    return set;
}

// Returns a pointer for further settings; the control is created with the band as its parent.
// Position and size are in tenths of a millimetre, and the top is fixed at 0.
TQRDBText* dbText(TQRBasePanel* band, db::TDataSet* set, const QString& field, double left)
{
    auto* text = new TQRDBText(band);
    text->SetDataSet(set);
    text->SetDataField(field);
    text->SetSize(left, 0, 300, 40);
    return text;
}

// The parent may be a band or the report itself. In the latter case left and top count from the
// corner of the page.
TQRLabel* label(TQRBasePanel* band, const QString& caption, double left = 0, double top = 0)
{
    auto* l = new TQRLabel(band);
    l->SetCaption(caption);
    l->SetSize(left, top, 600, 40);
    return l;
}

// Keeps the text calls in the order the engine made them and drops the other kinds, so tests can
// compare what was printed across page boundaries.
std::vector<FilterCall> texts(const RecordingFilter& f)
{
    std::vector<FilterCall> out;
    for (const FilterCall& c : f.calls)
        if (c.kind == FilterCall::Text) out.push_back(c);
    return out;
}

// Each refused setter must throw before it changes anything, so the getters afterwards still give
// the earlier values.
TEST(ReportModelTest, PageSettingsRefuseImpossibleValuesAndKeepTheOldOnes)
{
    TQuickRep report;
    TQRPage& page = report.Page();
    EXPECT_EQ(page.Width(), 2100);
    EXPECT_EQ(page.Length(), 2970);
    // The paper stays A4, 2100 by 2970 tenths of a millimetre; the orientation swaps what Width
    // and Length return.
    page.SetOrientation(poLandscape);
    EXPECT_EQ(page.Width(), 2970);
    EXPECT_EQ(page.Length(), 2100);
    EXPECT_THROW(page.SetColumns(0), EQRError);
    EXPECT_THROW(page.SetColumnSpace(-1), EQRError);
    EXPECT_THROW(page.SetTopMargin(-5), EQRError);
    EXPECT_THROW(report.SetZoom(0), EQRError);
    EXPECT_THROW(page.SetCustomSize(0, 100), EQRError);
    EXPECT_EQ(page.Columns(), 1);
    EXPECT_EQ(page.TopMargin(), 100);
    EXPECT_EQ(report.Zoom(), 100);
    // The paper size is changed while the page is landscape. Back in portrait the width must be
    // the short side of Letter, 8.5 inches * 254 = 2159.
    page.SetPaperSize(Letter);
    page.SetOrientation(poPortrait);
    EXPECT_EQ(page.Width(), 2159);
}

// Height, Width, Left and SetBounds work in pixels at 96 per inch times the zoom, while lengths
// are kept in tenths of a millimetre. One pixel is 254 / 96 = 2.6458 tenths, so conversions rarely
// come out whole.
TEST(ReportModelTest, PixelGeometryFollowsTheZoomAndRoundTrips)
{
    TQuickRep report;
    report.Page().SetOrientation(poLandscape);
    auto* band = new TQRBand(&report, rbDetail);
    band->SetHeight(26);
    EXPECT_EQ(band->Height(), 26);
    // A4 landscape less 10 mm margins: 2770 tenths of a millimetre, 1046.9 pixels.
    EXPECT_EQ(band->Width(), 1047);
    auto* text = new TQRDBText(band);
    // What is set in pixels must read back as the same pixel. 5 pixels are 13.23 tenths, and a
    // conversion that cut off fractions along the way could return 4.
    for (int px : {0, 1, 4, 5, 17, 245, 255, 1041}) {
        text->SetBounds(px, 4, 245, 17);
        EXPECT_EQ(text->Left(), px);
        EXPECT_EQ(text->Width(), 245);
    }
    report.SetZoom(200);
    // The zoom changes the pixel view and not the stored length: 26 becomes 52, and 17 becomes 34.
    EXPECT_EQ(band->Height(), 52);
    EXPECT_EQ(text->Height(), 34);
    // Units: the same length in millimetres, inches and pixels at the zoom.
    report.SetUnits(MM);
    EXPECT_DOUBLE_EQ(report.PageWidthInUnits(), 297);
    report.SetUnits(Inches);
    // 297 mm / 25.4 = 11.6929 inches.
    EXPECT_NEAR(report.PageWidthInUnits(), 11.6929, 1e-4);
    report.SetUnits(Pixels);
    // Pixels depend on the zoom, so it goes back to 100 first: 11.6929 * 96 = 1122.5.
    report.SetZoom(100);
    EXPECT_NEAR(report.PageWidthInUnits(), 1122.5, 0.1);
    // FromUnits is the inverse of the conversion and leads back to 2970 tenths.
    EXPECT_NEAR(report.FromUnits(report.PageWidthInUnits()), 2970, 1e-9);
}

TEST(ReportModelTest, ControlsKeepTheirOrderAndLeaveTheirBandWhenFreed)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    auto* a = label(band, "a");
    auto* b = label(band, "b");
    auto* c = label(band, "c");
    c->setObjectName(QStringLiteral("LabelC"));
    EXPECT_EQ(report.findChild<TQRLabel*>(QStringLiteral("LabelC")), c);
    // Moving to index 0 pushes the others back and keeps their order: a, b, c becomes c, a, b.
    band->MoveControl(c, 0);
    EXPECT_EQ(band->ControlList(), (std::vector<TQRPrintable*>{c, a, b}));
    // A control takes itself out of its band's list when deleted, so the band is not left with a
    // dangling pointer.
    delete a;
    EXPECT_EQ(band->ControlList(), (std::vector<TQRPrintable*>{c, b}));
    // Moving a control to the report takes it out of the band and adds it to the report's own
    // controls. It then has a report but no band.
    b->SetParent(&report);
    EXPECT_EQ(report.ControlCount(), 1);
    EXPECT_EQ(b->ParentBand(), nullptr);
    EXPECT_EQ(b->ParentReport(), &report);
    auto* child = new TQRChildBand(&report);
    child->SetParentBand(band);
    EXPECT_EQ(band->ChildBand(), child);
    // The child band was created with the report as its parent, so it outlives the band it
    // followed. Its link must be cleared, and it is the one band that remains.
    delete band;
    EXPECT_EQ(child->ParentBand(), nullptr);
    EXPECT_EQ(report.BandCount(), 1);
}

TEST(ReportModelTest, AddingADataSetTwiceKeepsOne)
{
    TQuickRep report;
    auto set = employees(1);
    report.AddDataSet(set.get());
    report.AddDataSet(set.get());
    // A null is ignored, so the list still holds one entry.
    report.AddDataSet(nullptr);
    EXPECT_EQ(report.DataSets().size(), 1);
    // The set is named "Emple", so the lookup does not depend on case.
    EXPECT_EQ(report.FindDataSet(QStringLiteral("EMPLE")), set.get());
}

// The band starts at 50 and has to grow with the memo to far more than a page, so the engine must
// split it between two lines of text and resume in the right place.
TEST(GenerationShapeTest, AStretchingMemoGrowsItsBandAndGoesOnOnTheNextPage)
{
    TQuickRep report;
    auto set = employees(1);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(50);
    auto* memo = new TQRMemo(detail);
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("Renglón %1").arg(i);
    memo->SetLines(lines);
    memo->SetAutoStretch(true);
    memo->SetSize(0, 0, 800, 50);
    auto* summary = new TQRBand(&report, rbSummary);
    summary->SetLength(60);
    label(summary, QStringLiteral("Fin"));

    RecordingFilter filter(QStringLiteral("x"));
    // Runs the whole layout by itself, with no PreparePrint before it, and hands the result to the
    // filter.
    report.ExportToFilter(&filter);
    const auto pages = filter.Pages();
    ASSERT_EQ(pages.size(), 2u);
    // The line distance depends on the font, so it is measured on the output. With a step of 40,
    // for example, 2770 / 40 = 69.25 gives 69 lines on page 1. The 1e-9 below keeps a quotient a
    // hair under a whole number from costing a line.
    const double step = pages[0][1].y - pages[0][0].y;
    // Guards the division below against a zero or absurd step.
    ASSERT_GT(step, 30);
    // Page 1 takes as many lines as fit between the margins; page 2 goes on at its top.
    const int first = static_cast<int>(std::floor((2970 - 200) / step + 1e-9));
    ASSERT_EQ(static_cast<int>(pages[0].size()), first);
    EXPECT_EQ(pages[1][0].text, QStringLiteral("Renglón %1").arg(first + 1));
    EXPECT_EQ(pages[1][0].y, 100);
    // The lines left over plus the summary label. With 69 lines on page 1 that is 31 + 1 = 32
    // texts.
    ASSERT_EQ(static_cast<int>(pages[1].size()), 100 - first + 1);
    const FilterCall& end = pages[1].back();
    EXPECT_EQ(end.text, QStringLiteral("Fin"));
    // Bands print at whole tenths of a millimetre.
    EXPECT_NEAR(end.y, 100 + (100 - first) * step, 0.5);
}

TEST(GenerationShapeTest, ColumnsFillDownThenAcrossWithTheirHeaders)
{
    TQuickRep report;
    report.Page().SetColumns(2);
    // A column is (2100 - 200 - 100) / 2 = 900 wide, and the second starts at 100 + 900 + 100 =
    // 1100.
    report.Page().SetColumnSpace(100);
    auto set = employees(60);
    report.SetDataSet(set.get());
    auto* columnHeader = new TQRBand(&report, rbColumnHeader);
    columnHeader->SetLength(70);
    auto* header = new TQRExpr(columnHeader);
    header->SetExpression(QStringLiteral("'Columna ' + STR(COLUMNNUMBER)"));
    header->SetSize(0, 0, 500, 40);
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(100);
    dbText(detail, set.get(), "code", 0);
    EXPECT_DOUBLE_EQ(detail->BandWidth(), 900);

    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    // (2870 - 170) / 100 = 27 details a column, 54 a page.
    const auto pages = filter.Pages();
    ASSERT_EQ(pages.size(), 2u);
    // 54 details and two column headers. Index 0 is the first header, 1 to 27 its details, 28 the
    // second header, and 29 the record 28.
    ASSERT_EQ(pages[0].size(), 56u);
    EXPECT_EQ(pages[0][0].text, QStringLiteral("Columna 1"));
    EXPECT_EQ(pages[0][1].text, QStringLiteral("1"));
    // The top margin of 100 plus the header of 70.
    EXPECT_EQ(pages[0][1].y, 170);
    EXPECT_EQ(pages[0][27].text, QStringLiteral("27"));
    EXPECT_EQ(pages[0][28].text, QStringLiteral("Columna 2"));
    EXPECT_EQ(pages[0][28].x, 1100);
    // The second column starts again at the top margin, not below the first one.
    EXPECT_EQ(pages[0][28].y, 100);
    EXPECT_EQ(pages[0][29].text, QStringLiteral("28"));
    EXPECT_EQ(pages[0][29].x, 1100);
    EXPECT_EQ(pages[0][29].y, 170);
    EXPECT_EQ(pages[1][0].text, QStringLiteral("Columna 1"));
    // Records 55 to 60 are left for page 2, where the column number starts again at 1.
    EXPECT_EQ(pages[1][1].text, QStringLiteral("55"));
}

// A child band prints straight after its parent and shares its fate: when the parent is skipped,
// the child is too. A disabled band prints nothing and takes no room.
TEST(GenerationShapeTest, ChildBandsFollowTheirParentAndBeforePrintCanSkipBoth)
{
    TQuickRep report;
    auto set = employees(4);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(50);
    dbText(detail, set.get(), "code", 0);
    auto* child = new TQRChildBand(&report);
    child->SetParentBand(detail);
    child->SetLength(30);
    dbText(child, set.get(), "name", 200);
    auto* grandChild = new TQRChildBand(&report);
    grandChild->SetParentBand(child);
    grandChild->SetLength(20);
    grandChild->SetEnabled(false);
    label(grandChild, "never");
    // Setting print to false skips the band for the current record, here code 3. The handler reads
    // the data set directly, whose cursor stands on the record being printed.
    detail->BeforePrint = [&](TQRCustomBand*, bool& print) {
        print = set->FieldByName("code")->AsInteger() != 3;
    };

    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    QStringList seen;
    QList<double> ys;
    for (const FilterCall& c : texts(filter)) {
        seen << c.text;
        ys << c.y;
    }
    EXPECT_EQ(seen, (QStringList{"1", "Empleado 1", "2", "Empleado 2", "4", "Empleado 4"}));
    // Each record takes 50 for the detail and 30 for the child, 80 together. Record 4 starts at
    // 260, right after record 2, so the skipped record leaves no gap.
    EXPECT_EQ(ys, (QList<double>{100, 150, 180, 230, 260, 310}));
}

TEST(GenerationShapeTest, SubDetailsPrintTheLinkedRecordsBetweenTheirHeaderAndFooter)
{
    TQuickRep report;
    auto companies = std::make_unique<db::TMemoryDataSet>();
    companies->SetName(QStringLiteral("Empre"));
    companies->AddFieldDef(QStringLiteral("company"), db::TFieldType::ftInteger);
    companies->AddFieldDef(QStringLiteral("title"), db::TFieldType::ftString, 30);
    companies->CreateDataSet();
    companies->AppendRecord({1, QStringLiteral("Uno")});
    companies->AppendRecord({2, QStringLiteral("Dos")});
    companies->AppendRecord({5, QStringLiteral("Sin empleados")});
    // Employees 1 and 4 belong to company 1, 2 and 5 to company 2, and 3 to company 3, which is
    // not among the companies. Company 5 has no employees.
    auto people = employees(5);
    report.SetDataSet(companies.get());
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(50);
    dbText(detail, companies.get(), "title", 0);
    auto* sub = new TQRSubDetail(&report);
    sub->SetDataSet(people.get());
    // The two lists are matched by position, and the sub-detail prints the people whose company
    // equals that of the current master record.
    sub->SetLink({QStringLiteral("company")}, {QStringLiteral("company")});
    sub->SetLength(40);
    dbText(sub, people.get(), "name", 100);
    auto* subHeader = new TQRBand(&report, rbGroupHeader);
    subHeader->SetLength(40);
    label(subHeader, "Empleados:", 100);
    // The header and footer bands belong to the sub-detail through these links, and print around
    // its records for each master record that has some.
    sub->SetHeaderBand(subHeader);
    auto* subFooter = new TQRBand(&report, rbGroupFooter);
    subFooter->SetLength(40);
    auto* count = new TQRExpr(subFooter);
    // Ties the expression to the sub-detail, so COUNT counts its records and not those of the
    // report.
    count->SetMaster(sub);
    count->SetExpression(QStringLiteral("'Cuenta ' + STR(COUNT)"));
    // Without the reset the count would run on, and the second company would show 4 instead of 2.
    count->SetResetAfterPrint(true);
    count->SetSize(100, 0, 400, 40);
    sub->SetFooterBand(subFooter);
    // Lists of unequal length are refused. The link set before must survive, since the output
    // below depends on it.
    EXPECT_THROW(sub->SetLink({"a", "b"}, {"a"}), EQRError);

    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    QStringList seen;
    for (const FilterCall& c : texts(filter))
        seen << c.text;
    // Empleado 3 appears nowhere, as no master record has company 3. "Sin empleados" stands alone,
    // with neither header nor footer.
    EXPECT_EQ(seen, (QStringList{"Uno", "Empleados:", "Empleado 1", "Empleado 4", "Cuenta 2", "Dos",
                                 "Empleados:", "Empleado 2", "Empleado 5", "Cuenta 2", "Sin empleados"}));
}

TEST(GenerationShapeTest, TitleOnceOverlayOnEveryPageAndNoHeaderOnTheFirstWhenAskedSo)
{
    TQuickRep report;
    // With LastPageFooter as the sole option the page header is left out on page 1 but still
    // printed on page 2.
    report.SetOptions(LastPageFooter);
    auto set = employees(40);
    report.SetDataSet(set.get());
    auto* overlay = new TQRBand(&report, rbOverlay);
    // The overlay takes no room from the other bands: despite its length of 2000 the title still
    // starts at the top margin.
    overlay->SetLength(2000);
    label(overlay, QStringLiteral("BORRADOR"), 500, 1000);
    auto* header = new TQRBand(&report, rbPageHeader);
    header->SetLength(100);
    label(header, QStringLiteral("Encabezado"));
    auto* title = new TQRBand(&report, rbTitle);
    title->SetLength(300);
    label(title, QStringLiteral("Título"));
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(100);
    dbText(detail, set.get(), "code", 0);
    // A label on the report itself repeats on each page and counts from the corner of the paper,
    // so it prints at 50, 20, outside the margins.
    auto* loose = label(&report, QStringLiteral("en la página"), 50, 20);
    ASSERT_EQ(loose->ParentBand(), nullptr);

    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    const auto pages = filter.Pages();
    ASSERT_EQ(pages.size(), 2u);
    // Page 1: the control on the page, the overlay, no header, the title, then the details.
    QStringList first;
    for (int i = 0; i < 5; ++i)
        first << pages[0][i].text;
    EXPECT_EQ(first, (QStringList{"en la página", "BORRADOR", "Título", "1", "2"}));
    EXPECT_EQ(pages[0][0].x, 50);
    EXPECT_EQ(pages[0][0].y, 20);
    // The margin of 100 plus the label's top of 1000 within the overlay.
    EXPECT_EQ(pages[0][1].y, 1100);
    EXPECT_EQ(pages[0][2].y, 100);
    // The title runs from 100 to 400, and the first detail follows directly.
    EXPECT_EQ(pages[0][3].y, 400);
    // (2870 - 400) / 100 = 24 details on page 1; page 2 has the header and the rest.
    EXPECT_EQ(pages[0].size(), 3u + 24u);
    QStringList second;
    for (int i = 0; i < 4; ++i)
        second << pages[1][i].text;
    EXPECT_EQ(second, (QStringList{"en la página", "BORRADOR", "Encabezado", "25"}));
    // The margin plus the page header of 100. The title is not repeated, so the details start
    // higher than on page 1.
    EXPECT_EQ(pages[1][3].y, 200);
}

TEST(GenerationShapeTest, ShapesAndPicturesGoIntoThePagesButNotToTheFilters)
{
    QImage picture(48, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    // The picture is encoded to PNG bytes in memory, the form in which the blob field holds it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Declared before the report, so it is still alive when the report that points to it is
    // destroyed.
    db::TMemoryDataSet set;
    set.AddFieldDef(QStringLiteral("photo"), db::TFieldType::ftBlob);
    set.CreateDataSet();
    set.AppendRecord({png});
    // A null photo must add no item to the page instead of failing.
    set.AppendRecord({QVariant()});

    TQuickRep report;
    report.SetDataSet(&set);
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(300);
    detail->Frame().DrawBottom = true;
    auto* shape = new TQRShape(detail);
    shape->SetShape(qrsRectangle);
    shape->Brush() = TBrush{clYellow, bsSolid};
    shape->SetSize(0, 0, 200, 100);
    auto* line = new TQRShape(detail);
    line->SetShape(qrsHorLine);
    line->SetSize(300, 0, 400, 100);
    auto* image = new TQRImage(detail);
    image->Picture().SetImage(picture);
    // The size comes from the picture: 48 pixels at 96 per inch are 127 tenths of a millimetre.
    image->SetAutoSize(true);
    image->SetLeft(200);
    auto* photo = new TQRDBImage(detail);
    photo->SetDataSet(&set);
    photo->SetDataField(QStringLiteral("photo"));
    photo->SetSize(1000, 0, 254, 127);

    RecordingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    EXPECT_EQ(filter.Protocol(), QStringLiteral("S N E F"));
    // The filter run is over, so the report is prepared again to get at its pages through
    // QRPrinter.
    ASSERT_TRUE(report.PreparePrint());
    std::vector<qr::ItemKind> kinds;
    // Both records fit on page 1, two bands of 300, so its items cover the whole report.
    for (const qr::PageItem& item : report.QRPrinter()->Page(1).Items())
        kinds.push_back(item.kind);
    using K = qr::ItemKind;
    // Record 1: rectangle, line, picture, photo, the band's bottom line; record 2 has no photo.
    EXPECT_EQ(kinds, (std::vector<K>{K::Rect, K::Line, K::Image, K::Image, K::Line, K::Rect, K::Line,
                                     K::Image, K::Line}));
    // At counts from 0 while Page counts from 1: item 2 is the picture, after the rectangle and
    // the line.
    const qr::PageItem& placed = report.QRPrinter()->Page(1).At(2);
    EXPECT_NEAR(placed.rect.width(), 48 * 254 / 96.0, 1e-9);
    EXPECT_EQ(image->Width(), 48);
    const qr::PageItem& stretched = report.QRPrinter()->Page(1).At(3);
    // The photo fills the control's box whatever its own size, moved by the margins: 100 + 1000
    // across and 100 down.
    EXPECT_EQ(stretched.rect, QRectF(1100, 100, 254, 127));
    // A red pixel shows that the blob was decoded and not merely given a place.
    EXPECT_EQ(stretched.image.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(GenerationShapeTest, ReportFunctionsAndTheEventsOfTheReport)
{
    TQuickRep report;
    report.SetReportTitle(QStringLiteral("Nómina"));
    // A report function is an expression under a name, which other expressions may use like a
    // value: TAX * 100 gives 16.
    report.SetFunction(QStringLiteral("TAX"), QStringLiteral("0.16"));
    // Named without an expression, PAGENUMBER still gives the page number, as the "p1" below
    // shows.
    report.SetFunction(QStringLiteral("PAGENUMBER"));
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(50);
    auto* expr = new TQRExpr(detail);
    expr->SetExpression(QStringLiteral("REPORTTITLE + ' ' + STR(TAX * 100) + ' p' + STR(PAGENUMBER)"));
    expr->SetSize(0, 0, 800, 40);
    // Without a data set the detail prints while OnNeedData says there is more.
    int asked = 0;
    report.OnNeedData = [&](TCustomQuickRep* sender, bool& more) {
        ++asked;
        // The record number is 0, 1 and 2 for the three details and 3 at the last call, so the
        // handler is asked four times and answers yes three times.
        more = sender->RecordNumber() < 3;
    };
    int before = 0;
    report.BeforePrint = [&](TCustomQuickRep*, bool&) { ++before; };
    ASSERT_TRUE(report.PreparePrint());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(asked, 4);
    RecordingFilter filter(QStringLiteral("x"));
    // Generates the report anew, with the record number starting again, so three texts come out
    // once more. The counters were checked before this because the handlers run again.
    report.ExportToFilter(&filter);
    ASSERT_EQ(texts(filter).size(), 3u);
    EXPECT_EQ(texts(filter)[0].text, QStringLiteral("Nómina 16 p1"));
    report.DonePrint();
    // A function that names itself is refused, not followed for ever.
    report.SetFunction(QStringLiteral("LOOP"), QStringLiteral("LOOP + 1"));
    EXPECT_THROW(report.Evaluate(QStringLiteral("LOOP")), EQRError);
    // A handler that clears print calls the report off, and PreparePrint reports that by returning
    // false, not by throwing.
    report.BeforePrint = [](TCustomQuickRep*, bool& print) { print = false; };
    EXPECT_FALSE(report.PreparePrint());
}

TEST(GenerationShapeTest, WrongLayoutsFailWithAClearError)
{
    TQuickRep report;
    auto set = employees(2);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    // Naming an unknown field is accepted here; it is looked up when the report is prepared.
    auto* missing = dbText(detail, set.get(), "nosuch", 0);
    try {
        report.PreparePrint();
        ADD_FAILURE() << "no exception";
    } catch (const EQRError& e) {
        // The message must name the field, so that the wrong control can be found.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nosuch")));
    }
    // Removed so that the next failure can come from the expression alone.
    delete missing;
    auto* expr = new TQRExpr(detail);
    // The parenthesis is left open on purpose. The text is accepted here and refused on preparing.
    expr->SetExpression(QStringLiteral("SUM(amount"));
    EXPECT_THROW(report.PreparePrint(), EQRError);
    expr->SetExpression(QStringLiteral("SUM(amount)"));
    // The same report object works after two failed runs, so a failure must leave no half-finished
    // state behind.
    EXPECT_TRUE(report.PreparePrint());
    EXPECT_EQ(report.QRPrinter()->PageCount(), 1);
}

TEST(GenerationShapeTest, ABandTallerThanThePagePrintsOnceAndTheReportEnds)
{
    TQuickRep report;
    auto set = employees(3);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    // More than the 2770 between the margins, so no page can hold it. Moving it to a fresh page
    // would not help and could go on for ever; the band must print anyway, one page for each of
    // the three records.
    detail->SetLength(5000);
    dbText(detail, set.get(), "code", 0);
    ASSERT_TRUE(report.PreparePrint());
    EXPECT_EQ(report.QRPrinter()->PageCount(), 3);
}

TEST(GenerationShapeTest, BandsExpandOnlyWithinThePage)
{
    TQuickRep report;
    auto set = employees(1);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(100);
    // Both start with the opposite of what is expected, so the checks fail if AfterPrint is not
    // called.
    double total = -1;
    bool couldGrowPastThePage = true;
    detail->BeforePrint = [&](TQRCustomBand*, bool&) {};
    auto* probe = new TQRLabel(detail);
    probe->SetCaption(QStringLiteral("x"));
    detail->AfterPrint = [&](TQRCustomBand* band, bool) {
        total = band->Expanded();
        // The band of 100 leaves 2670 below it on the page, far less than the million asked for.
        // CanExpand answers without growing the band.
        couldGrowPastThePage = band->CanExpand(1e6);
    };
    ASSERT_TRUE(report.PreparePrint());
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(couldGrowPastThePage);
}

TEST(PrinterObjectTest, ConvertsAtNinetySixPerInchAndKeepsEveryPage)
{
    TQuickRep report;
    report.SetReportTitle(QStringLiteral("Título"));
    // At 27 details a page, 120 / 27 = 4.4, so five pages.
    auto set = employees(120);
    report.SetDataSet(set.get());
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(100);
    dbText(detail, set.get(), "name", 0);
    ASSERT_TRUE(report.PreparePrint());
    TQRPrinter* printer = report.QRPrinter();
    // 254 tenths of a millimetre are one inch, thus 96 pixels.
    EXPECT_EQ(printer->XPos(254), 96);
    // 2970 * 96 / 254 = 1122.5, rounded up to 1123. In the same way the width of 2100 gives 793.7
    // and thus 794.
    EXPECT_EQ(printer->YPos(2970), 1123);
    EXPECT_DOUBLE_EQ(printer->XFactor(), 96 / 254.0);
    EXPECT_EQ(printer->PagePixelSize(), QSize(794, 1123));
    EXPECT_EQ(printer->Title(), QStringLiteral("Título"));
    EXPECT_EQ(printer->Orientation(), poPortrait);
    // 27 details a page between the margins.
    EXPECT_EQ(printer->PageCount(), 5);
    printer->SetPageNumber(2);
    // Page 1 holds records 1 to 27. Picking a page by number works after the run because the pages
    // are kept.
    EXPECT_EQ(printer->PagePicture().Items().front().text, QStringLiteral("Empleado 28"));
    // One past the last page is refused.
    EXPECT_THROW(printer->SetPageNumber(6), EQRError);
    report.DonePrint();
    // The report lets go of its printer, so the pointer taken above must not be used after
    // DonePrint.
    EXPECT_EQ(report.QRPrinter(), nullptr);
}

// The rightmost column of dark pixels in a row band of an image.
int inkRight(const QImage& image)
{
    // Stays -1 when no pixel is dark enough, which fails a lower bound in the caller. The
    // threshold of 128 leaves out the pale pixels of smoothed edges.
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) right = std::max(right, x);
    return right;
}

TEST(PagePictureTest, ARightAlignedTextEndsAtItsPointAtEveryResolution)
{
    // The font table is passed as a shared pointer, so it can be shared between pages.
    auto fonts = std::make_shared<qr::FontTable>();
    qr::PagePicture page(500, 200, fonts);
    // With right alignment the 400 is the point where the text ends, not where it starts.
    page.Text(400, 50, TFont(QStringLiteral("Arial"), 12), taRightJustify, QStringLiteral("Total 1.234,50"));
    for (double dpi : {96.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        // Pixels per tenth of a millimetre: 96 / 254 = 0.378, which puts the right end at pixel
        // 151.2. At 600 per inch it is at 944.9.
        const double scale = dpi / 254;
        QImage image(static_cast<int>(500 * scale), static_cast<int>(200 * scale), QImage::Format_RGB32);
        // The resolution the image declares has to agree with the scale, since Qt sizes fonts
        // given in points by it.
        image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
        image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
        image.fill(Qt::white);
        QPainter painter(&image);
        page.Replay(painter, scale);
        // The painter must be finished before the pixels are read.
        painter.end();
        // The ink ends where the advance does, less the last glyph's side bearing (under a tenth of
        // the em).
        const double em = 12 / 72.0 * dpi;
        // At 96 per inch the em is 12 / 72 * 96 = 16 pixels, so the ink may end between 151.2 -
        // 1.6 - 1 = 148.6 and 152.2. The extra pixel each way allows for rounding.
        EXPECT_LE(inkRight(image), 400 * scale + 1);
        EXPECT_GE(inkRight(image), 400 * scale - 0.1 * em - 1);
    }
}

TEST(PagePictureTest, ArialIsDrawnWithLiberationSans)
{
    // Depends on the Liberation fonts being installed: QFontInfo tells the font really used, not
    // the one asked for.
    EXPECT_EQ(QFontInfo(TFont(QStringLiteral("Arial"), 10).ToQFont()).family(),
              QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(TFont(QStringLiteral("Courier New"), 10).ToQFont()).family(),
              QStringLiteral("Liberation Mono"));
    // Metrics at 96 per inch whatever the screen: Arial 10 draws 13 pixels to the em there, and its
    // "W" advances 1933/2048 of the em.
    EXPECT_NEAR(qr::TextWidth(TFont(QStringLiteral("Arial"), 10), QStringLiteral("W")), 13 * 1933 / 2048.0,
                0.05);
    // Empty text has neither width nor height, not even that of a line.
    EXPECT_EQ(qr::TextExtent(TFont(), QString()), QSize(0, 0));
}

TEST(PagePictureTest, WrapsAtWordsAndBreaksWordsLongerThanTheLine)
{
    const TFont font(QStringLiteral("Arial"), 10);
    // The line is exactly as wide as the first three words, so text that just fits must not wrap.
    const double width = qr::TextWidth(font, QStringLiteral("uno dos tres"));
    // The blank at the break is dropped: the second line starts with x.
    EXPECT_EQ(qr::WrapText(font, QStringLiteral("uno dos tres x y"), width, true),
              (QStringList{"uno dos tres", "x y"}));
    // Without word wrapping the text still splits at its own line ends, both CRLF and a single LF.
    EXPECT_EQ(qr::WrapText(font, QStringLiteral("a\r\nb\nc"), 1000, false), (QStringList{"a", "b", "c"}));
    // Eight letters without a blank in a line three wide: the word is cut into 3, 3 and 2.
    const QStringList pieces =
        qr::WrapText(font, QStringLiteral("WWWWWWWW"), qr::TextWidth(font, "WWW"), true);
    EXPECT_EQ(pieces, (QStringList{"WWW", "WWW", "WW"}));
    // Narrower than one character: one character a line, never a line without any.
    EXPECT_EQ(qr::WrapText(font, QStringLiteral("ab"), 1, true), (QStringList{"a", "b"}));
}

} // namespace
