// The main window as a user sees it under a real display: nothing hidden, cut without a hint or
// unreadable.
#include "CatalogoFixture.h"

#include "platform/db/DBControls.h"
#include "platform/suite/NvControls.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace
{

// The tests reach the caption and the menu bar by object name, as they are children of the window.
// Both helpers need a window already opened with abrirVentana, and give null when no child has
// that name.
class VentanaTest : public CatalogoTest
{
protected:
    QLabel* caption() const { return window_->findChild<QLabel*>(QStringLiteral("InfoBdeTexto")); }
    QMenuBar* barra() const { return window_->findChild<QMenuBar*>(QStringLiteral("MMnFrm")); }
};

struct CasoCaption {
    const char* nombre;
    QStringList argumentos;
};

class CaptionDeConexion : public VentanaTest, public ::testing::WithParamInterface<CasoCaption>
{
};

TEST_P(CaptionDeConexion, ShowsWholeBesideEveryMenu)
{
    abrirVentana(GetParam().argumentos);
    QMenuBar* menus = barra();
    ASSERT_NE(menus, nullptr);
    // Every menu in the bar, none behind the overflow button.
    const auto* desborde = menus->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    // The name is the one Qt gives its own overflow button. A bar without that button hides no
    // menu, so its absence is no failure.
    if (desborde) {
        EXPECT_FALSE(desborde->isVisible());
    }
    // A menu placed past the bar's right edge would be cut even with no overflow button showing.
    for (QAction* menu : menus->actions())
        EXPECT_LE(menus->actionGeometry(menu).right(), menus->width()) << menu->text().toStdString();
    QLabel* texto = caption();
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), window_->InfoBde->title());
    EXPECT_TRUE(texto->isVisible());
    // A label cuts a long text at its edge while text() still returns it whole, so the width of
    // the drawn text is measured against the room inside the label.
    EXPECT_LE(texto->fontMetrics().horizontalAdvance(texto->text()), texto->contentsRect().width());
    // The label itself could reach beyond the window, so its right corner is taken in the window's
    // coordinates.
    EXPECT_LE(texto->mapTo(window_.get(), texto->rect().topRight()).x(), window_->width());
    // Nothing is cut here, so there is no hint; the test of the cut caption covers the other half.
    EXPECT_TRUE(texto->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Demo, CaptionDeConexion,
                         ::testing::Values(CasoCaption{"MainAlias", {"-C", "UANA", "Pana2024"}},
                                           CasoCaption{"AliasNamedLikeTheUser",
                                                       {"-C", "UGERENTE", "Pgerente2024"}}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(VentanaTest, ACaptionCutByTheWindowsEdgeHasItsWholeTextAsHint)
{
    abrirVentana();
    // The 120 extra letters make the caption too long for the window whatever the length of the
    // real title.
    const QString largo = window_->InfoBde->title() + QStringLiteral("  ") + QString(120, QLatin1Char('x'));
    window_->InfoBde->setTitle(largo);
    EXPECT_EQ(caption()->text(), largo);
    EXPECT_EQ(caption()->toolTip(), largo);
    // Puts the connection's own caption back. It fits again, so the hint of the long one must not
    // stay behind.
    window_->PInfoBde();
    EXPECT_TRUE(caption()->toolTip().isEmpty());
}

// The luminance of a colour, 0 to 255.
int luz(QRgb c)
{
    // The weights add up to 1000, so white gives 255 and black 0. The division drops the fraction:
    // pure blue is 114 * 255 / 1000, which gives 29.
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

TEST_F(VentanaTest, TheHighlightedCompanyIsReadable)
{
    abrirVentana({"PEDRO", "pedro2024"});
    TNvCmbCodigo* combo = window_->cmbEmpresa;
    ASSERT_EQ(combo->count(), 1);
    combo->showPopup();
    QAbstractItemView* lista = combo->view();
    // The list has to be on screen before it is grabbed, or the picture might not show it as the
    // user sees it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista->window()));
    const QModelIndex actual = lista->model()->index(combo->currentIndex(), 0);
    const QImage imagen = lista->viewport()->grab().toImage();
    // Cut to the picture so that the pixel loop below never reads outside it.
    const QRect fila = lista->visualRect(actual).intersected(imagen.rect());
    // Closed before the next check, which can leave the test and would otherwise leave the list
    // open.
    combo->hidePopup();
    ASSERT_FALSE(fila.isEmpty());
    // The row's ground (its commonest colour) is the system's highlight, and its text stands out.
    std::map<QRgb, int> colores;
    // right() and bottom() are the last pixels inside the rectangle, hence the <= in both loops.
    for (int x = fila.left(); x <= fila.right(); ++x)
        for (int y = fila.top(); y <= fila.bottom(); ++y)
            ++colores[imagen.pixel(x, y)];
    // Letters cover fewer pixels than the ground behind them, so the colour with the highest count
    // is the ground. The map has at least one entry because the row was checked not to be empty.
    const QRgb fondo = std::max_element(colores.begin(), colores.end(), [](auto a, auto b) {
                           return a.second < b.second;
                       })->first;
    const QPalette sistema = QApplication::palette(lista);
    // Each channel may differ by up to 23: 100 and 123 are close, 100 and 124 are not.
    const auto cerca = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    // Either shade will do, since the list may be drawn as part of an active or an inactive
    // window.
    EXPECT_TRUE(cerca(fondo, sistema.color(QPalette::Active, QPalette::Highlight).rgb()) ||
                cerca(fondo, sistema.color(QPalette::Inactive, QPalette::Highlight).rgb()))
        << std::hex << fondo;
    // The greatest difference is taken because the smoothed edges of letters lie between text and
    // ground. White (255) on a ground of luminance 94 gives 161 and passes; dark text of luminance
    // 20 on it gives 74 and fails.
    int contraste = 0;
    for (const auto& [color, veces] : colores)
        contraste = std::max(contraste, std::abs(luz(color) - luz(fondo)));
    EXPECT_GT(contraste, 100);
}

struct CasoPestana {
    const char* nombre;
    int codMenu;
    int pestana; // 0 "Campos", 2 "SQL"
};

class PestanaAlAbrir : public VentanaTest, public ::testing::WithParamInterface<CasoPestana>
{
};

TEST_P(PestanaAlAbrir, TheDoubleClicksLastReleaseKeepsIt)
{
    abrirVentana();
    // Starts on the data page, so that the double click itself has to bring up the expected one.
    window_->PgCDatos->setCurrentIndex(kDatos);
    dobleClic(GetParam().codMenu);
    // Lets the events still waiting run first: a late one that changed the page again would be
    // caught by the check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->PgCDatos->currentIndex(), GetParam().pestana);
}

INSTANTIATE_TEST_SUITE_P(Demo, PestanaAlAbrir,
                         ::testing::Values(CasoPestana{"WithCaptions", 111, 0},
                                           CasoPestana{"WithoutCaptions", 112, 2}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(VentanaTest, AClickOnANodeStillShowsTheFields)
{
    abrirVentana();
    // Starts away from the fields page, or the click would have nothing to change.
    window_->PgCDatos->setCurrentIndex(kSql);
    TNVDBTree* arbol = window_->NVDBTree2;
    const QModelIndex nodo = arbol->NodoDeFila(filaDelMenu(111));
    QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualRect(nodo).center());
    EXPECT_EQ(window_->PgCDatos->currentIndex(), int(kCampos));
}

TEST_F(VentanaTest, EveryReportNameHasItsWholeTextAsHint)
{
    abrirVentana();
    const QAbstractItemModel* modelo = window_->NVDBTree2->model();
    int nodos = 0;
    // Held in a std::function so that it can call itself by name for the children of each node.
    // The first call passes an invalid index, which in a Qt model stands for the root.
    std::function<void(const QModelIndex&)> recorrer = [&](const QModelIndex& padre) {
        for (int i = 0; i < modelo->rowCount(padre); ++i) {
            const QModelIndex nodo = modelo->index(i, 0, padre);
            EXPECT_EQ(nodo.data(Qt::ToolTipRole).toString(), nodo.data(Qt::DisplayRole).toString());
            ++nodos;
            recorrer(nodo);
        }
    };
    recorrer({});
    // Without this count an empty tree would pass; it also ties the number of nodes to that of the
    // menu's records.
    EXPECT_EQ(nodos, window_->QryRmenu->RecordCount());
}

TEST_F(VentanaTest, ResultColumnsAreAtLeastAsWideAsTheirCaptions)
{
    abrirVentana();
    dobleClic(111);
    vcl::Guarded([this] { window_->DBQbe1->Ejecutar({}); });
    ASSERT_TRUE(window_->Query1->Active());
    // Lets layout work still waiting finish before the widths are read.
    QCoreApplication::processEvents();
    // Both grids show the same result and must agree with the same list of captions.
    for (db::TDBGrid* grid : {window_->DBGrid1, window_->DBGFrm}) {
        QHeaderView* cabecera = grid->horizontalHeader();
        ASSERT_EQ(cabecera->count(), 9);
        for (int i = 0; i < cabecera->count(); ++i) {
            const QString titulo = grid->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_EQ(titulo, gTitulos[size_t(i)]);
            // The first check is that the bare text fits. The size hint below also counts the
            // margins the header draws around it, so it asks for more.
            EXPECT_GE(cabecera->sectionSize(i), cabecera->fontMetrics().horizontalAdvance(titulo))
                << titulo.toStdString();
            EXPECT_GE(cabecera->sectionSize(i), cabecera->sectionSizeHint(i)) << titulo.toStdString();
        }
    }
}

} // namespace
