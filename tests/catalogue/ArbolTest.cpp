// The data-dictionary tree of the main window on the demo dictionary, driven with the mouse.
#include "InicioFixture.h"

#include "platform/db/MemoryDataSet.h"
#include "platform/db/Query.h"
#include "platform/suite/NvControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

class Arbol : public InicioTest
{
protected:
    void SetUp() override
    {
        InicioTest::SetUp();
        // A fatal failure in the base SetUp ends that function but not this one, so it has to be
        // asked for before the window is used.
        if (HasFatalFailure()) return;
        ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt)
            << texts().join(QStringLiteral(" | ")).toStdString();
        window_->show();
        // The tree has to be on the visible page, with pending events handled, before positions of
        // its items are taken for the mouse.
        window_->PageControl2->setCurrentWidget(window_->TVCampos);
        QCoreApplication::processEvents();
    }

    // A missing node is reported without stopping the test, and null is still returned. Callers
    // that go on to use the node must check it.
    QTreeWidgetItem* nodo(int codigo) const
    {
        QTreeWidgetItem* n = window_->FBuscarNodo(codigo);
        EXPECT_NE(n, nullptr) << "no node " << codigo;
        return n;
    }

    // Press, release, double click, release: what a user's double click sends to a view.
    static void dobleClic(QWidget* viewport, const QPoint& punto)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, punto);
        QCoreApplication::processEvents();
    }

    void dobleClic(int codigo)
    {
        QTreeWidgetItem* n = nodo(codigo);
        ASSERT_NE(n, nullptr);
        // Item rectangles are relative to the viewport, so the scroll comes before the rectangle
        // is asked for. A point taken earlier would belong to the old scroll position.
        window_->TVCampos->scrollToItem(n);
        dobleClic(window_->TVCampos->viewport(), window_->TVCampos->visualItemRect(n).center());
    }

    void dobleClicLista(int fila)
    {
        // Rows count from zero. The list is not scrolled here, so the row has to be in view
        // already.
        TNvListCodigo* lista = window_->ListBox1;
        dobleClic(lista->viewport(), lista->visualItemRect(lista->item(fila)).center());
    }

    QStringList hijos(int codigo) const
    {
        QStringList textos;
        QTreeWidgetItem* n = window_->FBuscarNodo(codigo);
        // An unknown code gives an empty list, the same as a folder without children. An empty
        // answer alone does not prove that the node exists.
        for (int i = 0; n && i < n->childCount(); ++i)
            textos << n->child(i)->text(0);
        return textos;
    }

    QStringList elegidos() const
    {
        QStringList textos;
        for (int i = 0; i < window_->ListBox1->count(); ++i)
            textos << window_->ListBox1->item(i)->text();
        return textos;
    }

    // Whether a node shows the pictures of the image list at these indexes, normal and selected.
    ::testing::AssertionResult imagenes(int codigo, int normal, int seleccionada) const
    {
        const QTreeWidgetItem* n = window_->FBuscarNodo(codigo);
        if (!n) return ::testing::AssertionFailure() << "no node " << codigo;
        const QList<QPixmap>& lista = window_->ImgArbolReportes;
        // Pixmaps are compared by their pixels, through images, because an icon may hand out a
        // different pixmap object for the same picture. Both icon states are checked: a field
        // expects 0 and 1, a top folder expects 2 twice.
        if (n->icon(0).pixmap(32, QIcon::Normal).toImage() != lista.at(normal).toImage())
            return ::testing::AssertionFailure() << codigo << ": not image " << normal;
        if (n->icon(0).pixmap(32, QIcon::Selected).toImage() != lista.at(seleccionada).toImage())
            return ::testing::AssertionFailure() << codigo << ": not selected image " << seleccionada;
        return ::testing::AssertionSuccess();
    }

    QList<QVariantList> cargados() const
    {
        // Each pair is the parent and the loaded child, in loading order: opening folder 1 gives
        // {1, 10}, {1, 11} and {1, 12}.
        QList<QVariantList> pares;
        db::TMemoryDataSet& cds = *window_->CdsNodosAgregados;
        for (int i = 0; i < cds.RecordCount(); ++i)
            pares << QVariantList{cds.ValueAt(i, 0), cds.ValueAt(i, 1)};
        return pares;
    }

    // Puts the controls in the enabled state first, so that finding them disabled later shows that
    // the action under test did it.
    void habilitarResultado()
    {
        window_->DBQbe1->setEnabled(true);
        for (QAction* a : {window_->ActDesign, window_->ActNuevaGrafica, window_->ActShazam})
            a->setEnabled(true);
    }

    void esperarResultadoDeshabilitado()
    {
        EXPECT_FALSE(window_->DBQbe1->isEnabled());
        EXPECT_FALSE(window_->ActDesign->isEnabled());
        EXPECT_FALSE(window_->ActNuevaGrafica->isEnabled());
        EXPECT_FALSE(window_->ActShazam->isEnabled());
    }
};

TEST_F(Arbol, TopLevelAfterStartUp)
{
    // Folders are filled on demand, so after start-up there are top nodes with no children and no
    // record of loaded nodes.
    QTreeWidget* arbol = window_->TVCampos;
    QStringList arriba;
    for (int i = 0; i < arbol->topLevelItemCount(); ++i)
        arriba << arbol->topLevelItem(i)->text(0);
    // Group 3 has a null cod_ante and tip_rela; group 4 (tip_rela 'X') is left out with its field.
    EXPECT_EQ(arriba, (QStringList{"1 Empleados", "2 Contratos", "3 Empresa"}));
    EXPECT_EQ(window_->FBuscarNodo(4), nullptr);
    EXPECT_EQ(window_->FBuscarNodo(4001), nullptr);
    for (int codigo : {1, 2, 3}) {
        EXPECT_TRUE(imagenes(codigo, 2, 2));
        EXPECT_EQ(window_->FBuscarNodo(codigo)->childCount(), 0);
        const TCampoGnRelac* campo = TFrmGnRepor::FCampoNodo(window_->FBuscarNodo(codigo));
        ASSERT_NE(campo, nullptr);
        EXPECT_EQ(campo->Codigo, codigo);
        EXPECT_EQ(campo->Tipo, QStringLiteral("M"));
    }
    EXPECT_EQ(TFrmGnRepor::FCampoNodo(window_->FBuscarNodo(1))->Nombre, QStringLiteral("Empleados"));
    EXPECT_EQ(window_->CdsNodosAgregados->RecordCount(), 0);

    // The pictures tell each level and a field apart.
    const QList<QPixmap>& lista = window_->ImgArbolReportes;
    ASSERT_EQ(lista.size(), 8);
    // The inner loop starts after the outer index, so each pair is compared once and no picture
    // with itself: 28 comparisons for 8 pictures.
    for (int i = 0; i < lista.size(); ++i)
        for (int j = i + 1; j < lista.size(); ++j)
            EXPECT_NE(lista.at(i).toImage(), lista.at(j).toImage()) << i << j;
}

TEST_F(Arbol, FolderLoadsOnceOnDoubleClick)
{
    const QStringList empleados{"10 Datos personales", "11 Residencia y contacto", "12 Datos reservados"};
    dobleClic(1);
    EXPECT_EQ(hijos(1), empleados);
    EXPECT_TRUE(nodo(1)->isExpanded());
    // Folder 12 holds only a row of another tip_rela: it still shows as a folder.
    for (int codigo : {10, 11, 12})
        EXPECT_TRUE(imagenes(codigo, 3, 3));
    // The record of loaded nodes is what tells a second loading from a mere expansion: it must
    // still hold these three pairs after the folder has been closed and opened.
    const QList<QVariantList> pares{{1, 10}, {1, 11}, {1, 12}};
    EXPECT_EQ(cargados(), pares);

    // Again: nothing is added; the view only closes and opens the loaded folder.
    dobleClic(1);
    EXPECT_EQ(hijos(1), empleados);
    EXPECT_FALSE(nodo(1)->isExpanded());
    dobleClic(1);
    EXPECT_EQ(hijos(1), empleados);
    EXPECT_TRUE(nodo(1)->isExpanded());
    EXPECT_EQ(cargados(), pares);

    // Opening a folder that yields no children leaves no nodes, no error and the folder picture
    // unchanged.
    dobleClic(12);
    EXPECT_TRUE(hijos(12).isEmpty());
    EXPECT_TRUE(imagenes(12, 3, 3));

    dobleClic(10);
    const QStringList campos = hijos(10);
    ASSERT_EQ(campos.size(), 8);
    EXPECT_EQ(campos.first(), QStringLiteral("1000 Empresa del empleado"));
    EXPECT_EQ(campos.last(), QStringLiteral("1007 Observaciones"));
    EXPECT_TRUE(nodo(10)->isExpanded());
    // The codes run from 1000 to 1007 without a gap, which matches the eight children counted
    // above.
    for (int codigo = 1000; codigo <= 1007; ++codigo)
        EXPECT_TRUE(imagenes(codigo, 0, 1));
    EXPECT_EQ(TFrmGnRepor::FCampoNodo(nodo(1003))->Tipo, QStringLiteral("C"));

    dobleClic(3);
    EXPECT_EQ(hijos(3), (QStringList{"3001 Nombre de la empresa", "3002 NIT de la empresa"}));
    // Three folders under 1, eight fields under 10 and two under 3 make 13. Folder 12 was opened
    // too and adds nothing.
    EXPECT_EQ(cargados().size(), 3 + 8 + 2);
    EXPECT_TRUE(shown_.empty()) << texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(Arbol, FieldEntersTheListOnce)
{
    dobleClic(1);
    dobleClic(10);
    // Another page is brought forward first, so that the list being current afterwards is the work
    // of the double click.
    window_->PgCDatos->setCurrentIndex(2);
    habilitarResultado();
    dobleClic(1001);
    // The second double click on the same field leaves one caption and one code, because the field
    // is already in the list.
    dobleClic(1001);
    EXPECT_EQ(elegidos(), QStringList{"Identificación"});
    EXPECT_EQ(window_->ListBox1->Codigos, QStringList{"1001"});
    EXPECT_EQ(window_->PgCDatos->currentWidget(), window_->ListBox1);
    esperarResultadoDeshabilitado();

    // Another entry with the same caption is another field: it enters too, with its own code.
    ASSERT_NE(window_->FAgregarNodo(99001, QStringLiteral("Identificación"), QStringLiteral("C"), 0),
              nullptr);
    EXPECT_TRUE(imagenes(99001, 0, 1));
    dobleClic(99001);
    // Captions repeat but codes do not: duplicates are told apart by code, and position n in the
    // captions goes with position n in the codes.
    EXPECT_EQ(elegidos(), (QStringList{"Identificación", "Identificación"}));
    EXPECT_EQ(window_->ListBox1->Codigos, (QStringList{"1001", "99001"}));

    // A folder never enters the list.
    dobleClic(2);
    EXPECT_EQ(window_->ListBox1->count(), 2);
}

TEST_F(Arbol, RemovingFromTheMiddleKeepsTheCodesAligned)
{
    dobleClic(1);
    dobleClic(10);
    for (int codigo : {1001, 1002, 1003})
        dobleClic(codigo);
    habilitarResultado();
    // Row 1 is the middle one, code 1002. Its caption and its code must go together; dropping the
    // last code instead would leave 1002 beside "Apellidos".
    dobleClicLista(1);
    EXPECT_EQ(elegidos(), (QStringList{"Identificación", "Apellidos"}));
    EXPECT_EQ(window_->ListBox1->Codigos, (QStringList{"1001", "1003"}));
    esperarResultadoDeshabilitado();

    // A report whose codes are fewer than its captions: the caption still goes, the codes stay.
    window_->ListBox1->Codigos.removeLast();
    // Two captions are left with one code, so row 1 has no code to remove. The code at row 0 must
    // survive, without an error being shown.
    dobleClicLista(1);
    EXPECT_EQ(elegidos(), QStringList{"Identificación"});
    EXPECT_EQ(window_->ListBox1->Codigos, QStringList{"1001"});
    EXPECT_TRUE(shown_.empty()) << texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(Arbol, ClickShowsTheFieldsTabWhileItIsVisible)
{
    QTabWidget* paginas = window_->PgCDatos;
    QTreeWidget* arbol = window_->TVCampos;
    // The point is taken once and used for both clicks, since nothing between them moves the tree.
    const QPoint punto = arbol->visualItemRect(nodo(2)).center();
    paginas->setCurrentIndex(2);
    QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, punto);
    EXPECT_EQ(paginas->currentIndex(), 0);

    // Page 2 is made current before page 0 is hidden, so hiding it does not itself change the
    // page. The index staying at 2 is then due to the click.
    paginas->setCurrentIndex(2);
    paginas->setTabVisible(0, false);
    QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, punto);
    EXPECT_EQ(paginas->currentIndex(), 2);
}

TEST_F(Arbol, FolderLoadErrorReachesTheExceptionHandler)
{
    // This is a reference to the query's own list, so changing the first line changes the
    // statement that the next folder load runs.
    QStringList& sql = window_->QryGnRelacDetall->SQL();
    const QString primera = sql.first();
    sql.first() = QStringLiteral("select * from gn_relac_inexistente");
    dobleClic(1);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(hijos(1).isEmpty());
    EXPECT_EQ(window_->CdsNodosAgregados->RecordCount(), 0);

    // The window goes on: the same folder loads once the statement is sound.
    sql.first() = primera;
    dobleClic(1);
    EXPECT_EQ(hijos(1).size(), 3);
    // The count is still one: the message of the failed attempt, with none added by the good one.
    EXPECT_EQ(shown_.size(), 1u);
}

} // namespace
