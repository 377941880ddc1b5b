// The design surface driven as a user drives it: placing with the element states, selecting (click,
// Shift, rubber band), moving and sizing with the mouse on the grid and with the arrow keys,
// aligning, cut and paste, the right-click that asks for the element's dialog, and nothing left
// outside the bands (a drop there is refused, a file's page element goes into the band under it).

#include "platform/designer/DesignSurface.h"
#include "platform/designer/QRepDesigner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace
{

using namespace qrd;

class SurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
        surface.reset(designer.Surface(nullptr));
        surface->show();
        designer.OnEditProperties = [this](TQRepDesigner*, QObject* element, bool&) {
            edited.push_back(element);
        };
        designer.OnSelectionChanged = [this](TQRepDesigner*, int count) { counts.push_back(count); };
    }

    // Places a kind at a point of the surface with a click.
    template <class T> T* place(TDesignState state, QPoint point)
    {
        designer.SetQRDesignState(unsigned(state));
        QTest::mouseClick(surface.get(), Qt::LeftButton, {}, point);
        EXPECT_EQ(designer.DesignState(), TDesignState::Select);
        auto* placed = qobject_cast<T*>(designer.GetSelectedElement());
        EXPECT_NE(placed, nullptr);
        return placed;
    }

    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(surface.get(), Qt::LeftButton, modifiers, from);
        QTest::mouseMove(surface.get(), from + (to - from) / 2);
        QTest::mouseMove(surface.get(), to);
        QTest::mouseRelease(surface.get(), Qt::LeftButton, modifiers, to);
    }

    // The top left corner of the first band on the surface: the margins, 10 mm = 38 pixels.
    QPoint band0() const { return designer.BandRect(report.Bands(0)).topLeft(); }
    static QRect bounds(const TQRPrintable* e)
    {
        return QRect(e->Left(), e->Top(), e->Width(), e->Height());
    }

    TDesignQuickReport report;
    TQRepDesigner designer;
    std::unique_ptr<QWidget> surface;
    std::vector<QObject*> edited;
    std::vector<int> counts;
};

TEST_F(SurfaceTest, PlacesEveryKindWhereTheClickIsOnTheGrid)
{
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->objectName(), QStringLiteral("QRDesignBand1"));
    EXPECT_EQ(band->BandType(), rbDetail);
    band->SetHeight(200);
    EXPECT_EQ(band0(), QPoint(38, 38));
    EXPECT_TRUE(designer.Modified());

    const struct {
        TDesignState state;
        const char* className;
    } kinds[] = {
        {TDesignState::Label, "TQRDesignLabel"},       {TDesignState::DBText, "TQRDesignDBText"},
        {TDesignState::Expr, "TQRDesignExpr"},         {TDesignState::SysData, "TQRDesignSysdata"},
        {TDesignState::Memo, "TQRDesignMemo"},         {TDesignState::Shape, "TQRDesignShape"},
        {TDesignState::Image, "TQRDesignImage"},       {TDesignState::DBImage, "TQRDesignDBImage"},
        {TDesignState::RichText, "TQRDesignRichtext"}, {TDesignState::DBRichText, "TQRDesignDBRichtext"},
    };
    int x = 13;
    for (const auto& k : kinds) {
        auto* element = place<TQRPrintable>(k.state, band0() + QPoint(x, 9));
        ASSERT_NE(element, nullptr) << k.className;
        EXPECT_STREQ(element->metaObject()->className(), k.className);
        EXPECT_EQ(element->ParentBand(), band);
        EXPECT_EQ(element->Left() % 4, 0) << k.className;
        EXPECT_EQ(element->Top(), 8) << k.className; // 9 to the nearest multiple of 4
        x += 40;
    }
    EXPECT_EQ(band->ControlCount(), 10);

    // Bands of the other kinds; a child band follows the band it was placed on.
    auto* child = place<TQRDesignChildBand>(TDesignState::ChildBand, band0() + QPoint(5, 5));
    EXPECT_EQ(child->ParentBand(), band);
    EXPECT_EQ(designer.DesignBands()[1], child);
    EXPECT_NE(place<TQRDesignGroup>(TDesignState::Group, QPoint(5, 5)), nullptr);
    EXPECT_NE(place<TQRDesignSubdetail>(TDesignState::SubDetail, QPoint(5, 5)), nullptr);
    EXPECT_EQ(designer.DesignBands()[0]->BandType(), rbGroupHeader); // shown in print order

    // A click outside every band places nothing: the page would print it over the data rows.
    QStringList status;
    designer.OnStatusText = [&](const QString& text) { status << text; };
    designer.SetQRDesignState(unsigned(TDesignState::Label));
    QTest::mouseClick(surface.get(), Qt::LeftButton, {}, QPoint(10, 6));
    EXPECT_EQ(report.ControlCount(), 0);
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].contains(QStringLiteral("dentro de una banda"))) << status[0].toStdString();
    EXPECT_EQ(designer.DesignState(), TDesignState::Label) << "the next click in a band places it";
}

TEST_F(SurfaceTest, ShiftKeepsPlacingAndAutoEditAsksForTheDialog)
{
    place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    designer.AutoEditAfterInsert = true;
    designer.ShiftPressed = true;
    designer.SetQRDesignState(unsigned(TDesignState::Label));
    QTest::mouseClick(surface.get(), Qt::LeftButton, {}, band0() + QPoint(4, 4));
    QTest::mouseClick(surface.get(), Qt::LeftButton, {}, band0() + QPoint(100, 4));
    EXPECT_EQ(designer.DesignState(), TDesignState::Label);
    EXPECT_EQ(report.Bands(0)->ControlCount(), 2);
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1], report.Bands(0)->Controls(1));
}

TEST_F(SurfaceTest, MovesOnTheGridWithTheMouseAndByOnePixelWithTheKeys)
{
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    band->SetHeight(120);
    auto* label = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(13, 9));
    EXPECT_EQ(bounds(label), QRect(12, 8, 64, 16)); // 65 × 17 on the grid

    drag(band0() + QPoint(20, 12), band0() + QPoint(30, 18));
    EXPECT_EQ(bounds(label), QRect(24, 16, 64, 16)); // 22, 14 go to the grid

    QTest::keyClick(surface.get(), Qt::Key_Right);
    QTest::keyClick(surface.get(), Qt::Key_Down);
    QTest::keyClick(surface.get(), Qt::Key_Down);
    EXPECT_EQ(bounds(label), QRect(25, 18, 64, 16));
    QTest::keyClick(surface.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(bounds(label), QRect(25, 18, 63, 16));

    // A locked element stays where it is.
    SetBlockChange(label, true);
    QTest::keyClick(surface.get(), Qt::Key_Right);
    EXPECT_EQ(bounds(label), QRect(25, 18, 63, 16));
    SetBlockChange(label, false);

    // Dropped over another band, it goes into that band.
    auto* second = place<TQRDesignBand>(TDesignState::Band, QPoint(300, 500));
    designer.Select(label);
    const QPoint target = designer.BandRect(second).topLeft() + QPoint(30, 10);
    drag(designer.ElementRect(label).center(), target);
    EXPECT_EQ(label->ParentBand(), second);
}

TEST_F(SurfaceTest, SizesWithTheMarksButNeverBelowFiveByFive)
{
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    band->SetHeight(120);
    auto* label = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(40, 40));
    const QRect box = designer.ElementRect(label);
    drag(box.bottomRight(), box.bottomRight() + QPoint(21, 9));
    EXPECT_EQ(bounds(label), QRect(40, 40, 84, 24)); // right and bottom edges on the grid
    drag(designer.ElementRect(label).bottomRight(), designer.ElementRect(label).topLeft() - QPoint(30, 30));
    EXPECT_EQ(bounds(label).size(), QSize(5, 5));
    EXPECT_EQ(bounds(label).topLeft(), QPoint(40, 40));
    // The top left mark moves the left and top edges.
    label->SetBounds(40, 40, 64, 16);
    designer.RedrawSelection();
    drag(designer.ElementRect(label).topLeft(), designer.ElementRect(label).topLeft() + QPoint(-8, -8));
    EXPECT_EQ(bounds(label), QRect(32, 32, 72, 24));
}

TEST_F(SurfaceTest, SelectsWithClickShiftAndRubberBandAndAligns)
{
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    band->SetHeight(200);
    auto* a = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(20, 20));
    auto* b = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(100, 60));
    auto* c = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(300, 120));

    QTest::mouseClick(surface.get(), Qt::LeftButton, {}, designer.ElementRect(a).center());
    QTest::mouseClick(surface.get(), Qt::LeftButton, Qt::ShiftModifier, designer.ElementRect(b).center());
    EXPECT_EQ(designer.Selection(), (QList<QObject*>{a, b}));
    EXPECT_EQ(counts.back(), 2);
    EXPECT_TRUE(designer.CommandEnabled(TDesignCommand::AlignLeft));
    EXPECT_FALSE(designer.CommandEnabled(TDesignCommand::SpaceHorizontally));

    const struct {
        TDesignCommand command;
        QPoint b;
    } aligns[] = {
        {TDesignCommand::AlignLeft, {20, 60}},
        {TDesignCommand::AlignTop, {20, 20}},
        {TDesignCommand::AlignRight, {20, 20}},
        {TDesignCommand::AlignBottom, {20, 20}},
        {TDesignCommand::BandCenterHorizontally, {0, 0}},
    };
    for (const auto& al : aligns) {
        designer.Execute(al.command);
        if (al.command != TDesignCommand::BandCenterHorizontally) {
            EXPECT_EQ(bounds(b).topLeft(), al.b);
        }
    }
    const int bandWidth = band->Width();
    EXPECT_EQ(a->Left(), (bandWidth - a->Width()) / 2);
    EXPECT_EQ(b->Left(), (bandWidth - b->Width()) / 2);

    // A rubber band from the band's empty area takes the elements it touches.
    a->SetBounds(20, 20, 64, 16);
    b->SetBounds(100, 60, 64, 16);
    designer.RedrawSelection();
    drag(band0() + QPoint(10, 10), band0() + QPoint(150, 70));
    EXPECT_EQ(designer.Selection(), (QList<QObject*>{a, b}));
    QTest::mouseClick(surface.get(), Qt::LeftButton, Qt::ShiftModifier, designer.ElementRect(c).center());
    ASSERT_EQ(designer.SelectionCount(), 3);
    designer.Execute(TDesignCommand::SpaceHorizontally);
    EXPECT_EQ(a->Left(), 20);
    EXPECT_EQ(c->Left(), 300);
    EXPECT_EQ(b->Left() - (a->Left() + a->Width()), c->Left() - (b->Left() + b->Width()));
    designer.Execute(TDesignCommand::CenterVertically);
    EXPECT_EQ(b->Top(), a->Top());
    EXPECT_EQ(c->Top(), a->Top());

    designer.Select(a);
    designer.Execute(TDesignCommand::BringToFront);
    EXPECT_EQ(band->Controls(2), a);
    designer.Execute(TDesignCommand::SendToBack);
    EXPECT_EQ(band->Controls(0), a);
}

TEST_F(SurfaceTest, CutPasteAndDeleteAndTheRightClick)
{
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    auto* label = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(20, 8));
    label->SetCaption(QStringLiteral("Hola"));
    designer.Execute(TDesignCommand::Cut);
    EXPECT_EQ(band->ControlCount(), 0);
    designer.Select(band);
    ASSERT_TRUE(designer.CommandEnabled(TDesignCommand::Paste));
    designer.Execute(TDesignCommand::Paste);
    ASSERT_EQ(band->ControlCount(), 1);
    auto* pasted = qobject_cast<TQRDesignLabel*>(band->Controls(0));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Caption(), QStringLiteral("Hola"));
    designer.Execute(TDesignCommand::Copy);
    designer.Execute(TDesignCommand::Paste);
    ASSERT_EQ(band->ControlCount(), 2);
    EXPECT_NE(band->Controls(1)->objectName(), pasted->objectName());

    edited.clear();
    // The copy lies on top of the first, a grid step away.
    QTest::mouseClick(surface.get(), Qt::RightButton, {}, designer.ElementRect(pasted).center());
    QTest::mouseClick(surface.get(), Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0], band->Controls(1));
    EXPECT_EQ(edited[1], &report); // nothing under the mouse: the report itself

    designer.Select(pasted);
    QTest::keyClick(surface.get(), Qt::Key_Delete);
    EXPECT_EQ(band->ControlCount(), 1);
    EXPECT_EQ(designer.SelectionCount(), 0);
}

TEST_F(SurfaceTest, AnElementDroppedOutsideEveryBandGoesBackWhereItWas)
{
    QStringList status;
    designer.OnStatusText = [&](const QString& text) { status << text; };
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    band->SetHeight(100);
    auto* label = place<TQRDesignLabel>(TDesignState::Label, band0() + QPoint(40, 20));
    const QRect before = bounds(label);
    const QPoint grip = designer.ElementRect(label).center();
    // Below the band, and into the left margin: both outside every band.
    for (const QPoint to : {grip + QPoint(0, 300), QPoint(4, grip.y())}) {
        status.clear();
        drag(grip, to);
        EXPECT_EQ(label->Parent(), band);
        EXPECT_EQ(bounds(label), before);
        EXPECT_EQ(status.size(), 1);
    }
    // Within the band it moves, and says nothing.
    status.clear();
    drag(grip, grip + QPoint(40, 20));
    EXPECT_EQ(label->Left(), before.left() + 40);
    EXPECT_TRUE(status.isEmpty());
}

TEST(LayoutFilePageElements, GoIntoTheBandUnderThemOrTheFileIsRefused)
{
    // Two bands of 20 mm under the 10 mm top margin: the title from 100 to 300, the detail to 500.
    const struct {
        const char* name;
        bool bands;
        double left, top; // of the page element, 0.1 mm from the paper's corner
        const char* band; // the band it is loaded into; "" stays on the page; null refuses the file
        double bandTop;   // its top within that band
    } cases[] = {
        {"sample page", false, 50, 20, "", 20},
        {"over the title", true, 150, 120, "Titulo", 20},
        {"over the detail", true, 300, 310, "Detalle", 10},
        {"in the top margin", true, 150, 50, nullptr, 0},
        {"below every band", true, 150, 900, nullptr, 0},
        {"in the left margin", true, 50, 310, nullptr, 0},
        {"in the right margin", true, 2050, 310, nullptr, 0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        TDesignQuickReport written;
        if (c.bands) {
            for (auto [type, name] : {std::pair{rbTitle, "Titulo"}, std::pair{rbDetail, "Detalle"}}) {
                auto* band = new TQRDesignBand(&written, type);
                band->setObjectName(QLatin1String(name));
                band->SetLength(200);
            }
        }
        auto* label = new TQRDesignLabel(&written);
        label->setObjectName(QStringLiteral("Suelta"));
        label->SetSize(c.left, c.top, 300, 50);
        const QString file = dir.filePath(QStringLiteral("pagina.QR2"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WriteLayout(written, {}));
        out.close();

        TDesignQuickReport report;
        TQRepDesigner designer;
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
        auto* kept = new TQRDesignBand(&report, rbSummary);
        kept->setObjectName(QStringLiteral("Anterior"));
        if (!c.band) {
            EXPECT_THROW(designer.LoadReport(file), Exception) << c.name;
            EXPECT_EQ(report.BandList(), std::vector<TQRCustomBand*>{kept})
                << c.name << ": the open layout stays";
            continue;
        }
        designer.LoadReport(file);
        auto* loaded = report.findChild<TQRDesignLabel*>(QStringLiteral("Suelta"));
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->ParentBand() ? loaded->ParentBand()->objectName() : QString(),
                  QLatin1String(c.band))
            << c.name;
        EXPECT_DOUBLE_EQ(loaded->Size().Top, c.bandTop) << c.name;
        EXPECT_DOUBLE_EQ(loaded->Size().Left, *c.band ? c.left - 100 : c.left) << c.name;
        // Where the designer shows it is where it was on the page (to the pixel's rounding).
        const QPoint shown = designer.ElementRect(loaded).topLeft();
        EXPECT_LE((shown - QPoint(report.ToPixels(c.left), report.ToPixels(c.top))).manhattanLength(), 2)
            << c.name;
    }
}

// Where the surface shows a band's name: the box of its pixels (drawn in pure red for the test).
QRect namePixels(const QImage& image, const QRect& area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 140 && c.green() < 110 && c.blue() < 110) found |= QRect(x, y, 1, 1);
        }
    return found;
}

TEST_F(SurfaceTest, BandNamesAreSmallAtTheZoomAndHideNoElement)
{
    designer.BandNameFont.SetColor(clRed);
    auto* band = place<TQRDesignBand>(TDesignState::Band, QPoint(200, 60));
    band->SetHeight(80);
    const struct {
        int zoom;
        int corners; // corners of the band taken by elements: bottom right, top right, bottom left, top left
        bool shown;
    } cases[] = {
        {100, 0, true}, {100, 1, true}, {100, 3, true}, {100, 4, false},
        {50, 0, true},  {50, 2, true},  {25, 0, false}, // a name smaller than 4 pixels is left out
    };
    for (const auto& c : cases) {
        while (band->ControlCount() > 0)
            delete band->Controls(0);
        report.SetZoom(c.zoom);
        designer.RedrawSelection();
        const QRect box = designer.BandRect(band);
        for (int i = 0; i < c.corners; ++i) {
            // Transparent labels, so that a name under them would show through.
            auto* label = new TQRDesignLabel(band);
            label->setObjectName(QStringLiteral("Esquina%1").arg(i));
            label->SetCaption(QString());
            const int w = box.width() / 3, h = box.height() / 3;
            label->SetBounds(i < 2 ? box.width() - w : 0, i % 2 == 0 ? box.height() - h : 0, w, h);
        }
        designer.RedrawSelection();
        const QImage image = surface->grab().toImage();
        const QRect name = namePixels(image, box);
        EXPECT_EQ(!name.isEmpty(), c.shown) << c.zoom << " " << c.corners;
        if (!name.isEmpty()) {
            EXPECT_LE(name.height(), (TDesignSurface::BandNameHeight * c.zoom + 99) / 100 + 1) << c.zoom;
            EXPECT_TRUE(box.contains(name)) << c.zoom << " " << c.corners;
        }
        for (TQRPrintable* e : band->ControlList())
            EXPECT_FALSE(designer.ElementRect(e).intersects(name)) << c.zoom << " " << c.corners;
    }
}

} // namespace
