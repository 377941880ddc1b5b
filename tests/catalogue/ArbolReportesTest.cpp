// The data-bound tree of the report catalogue: nodes under their parents, rows whose parent is
// missing or whose parents loop at the top, rebuilt on every open, a click making the row current.
#include "platform/db/DBControls.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/QtPrinters.h"
#include "platform/suite/NvDBTree.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Members are destroyed in reverse order: the tree goes first, then the source, then the data set
// they were pointed at. Keep that order when adding members.
class ArbolReportes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        menu.AddFieldDef("cod_menu", db::TFieldType::ftInteger);
        menu.AddFieldDef("acu_menu", db::TFieldType::ftInteger);
        menu.AddFieldDef("nom_menu", db::TFieldType::ftString, 40);
        menu.CreateDataSet();
        arbol.CampoLlave = "cod_menu";
        arbol.CampoBusqueda = "acu_menu";
        arbol.CampoDespliegue = "nom_menu";
        fuente.SetDataSet(&menu);
        arbol.SetDataSource(&fuente);
    }

    // Appending to the open set does not redraw the tree, so the rows are added first and the set
    // is then closed and opened to have the nodes built from them.
    void filas(const std::vector<QVariantList>& valores)
    {
        for (const QVariantList& v : valores)
            menu.AppendRecord(v);
        menu.Close();
        menu.Open();
    }

    // Each node as "text" under its parent's, depth by two blanks.
    QStringList dibujo(const QModelIndex& padre = {}, int nivel = 0) const
    {
        // A node's line is followed at once by those of its whole subtree, one level deeper,
        // before its next sibling. A grandchild of the root therefore starts with four blanks.
        QStringList lineas;
        for (int i = 0; i < arbol.model()->rowCount(padre); ++i) {
            const QModelIndex nodo = arbol.model()->index(i, 0, padre);
            lineas << QString(nivel * 2, QLatin1Char(' ')) + nodo.data().toString();
            lineas << dibujo(nodo, nivel + 1);
        }
        return lineas;
    }

    db::TMemoryDataSet menu;
    db::TDataSource fuente;
    TNVDBTree arbol;
};

TEST_F(ArbolReportes, NodesGoUnderTheirParentsInRowOrder)
{
    // Row order counts among siblings, not across the tree: "Residentes" comes after "Contratos"
    // in the rows, but its parent is 11, so it is drawn before it.
    filas({{1, 0, "Recursos Humanos"},
           {11, 1, "Empleados"},
           {111, 11, "Listado"},
           {12, 1, "Contratos"},
           {112, 11, "Residentes"},
           {2, 0, "Administración"}});
    EXPECT_EQ(dibujo(), (QStringList{"Recursos Humanos", "  Empleados", "    Listado", "    Residentes",
                                     "  Contratos", "Administración"}));
}

TEST_F(ArbolReportes, AMissingParentOrALoopOfParentsShowsAtTheTop)
{
    // Row 13 names a parent 1 that has no row. Rows 5 and 6 name each other and both go to the
    // top, while 7 stays under 5 because it is not part of the loop itself. Row 8 names itself and
    // row 9 names nobody.
    filas({{13, 1, "Sin su padre"},
           {131, 13, "Hijo del huérfano"},
           {5, 6, "Bucle A"},
           {6, 5, "Bucle B"},
           {7, 5, "Cuelga del bucle"},
           {8, 8, "Su propio padre"},
           {9, QVariant(), "Padre nulo"}});
    EXPECT_EQ(dibujo(), (QStringList{"Sin su padre", "  Hijo del huérfano", "Bucle A", "  Cuelga del bucle",
                                     "Bucle B", "Su propio padre", "Padre nulo"}));
}

TEST_F(ArbolReportes, IsRebuiltOnEveryOpenAndEmptiedOnClose)
{
    filas({{1, 0, "Uno"}});
    EXPECT_EQ(dibujo(), QStringList{"Uno"});
    // The new row is in the data set but not yet in the tree, which keeps its old nodes until the
    // set is closed and opened again.
    menu.AppendRecord({2, 1, "Dos"});
    EXPECT_EQ(dibujo(), QStringList{"Uno"});
    menu.Close();
    EXPECT_TRUE(dibujo().isEmpty());
    menu.Open();
    EXPECT_EQ(dibujo(), (QStringList{"Uno", "  Dos"}));
}

TEST_F(ArbolReportes, AClickOrDoubleClickMakesTheNodesRowCurrentFirst)
{
    filas({{1, 0, "Uno"}, {2, 1, "Dos"}, {3, 0, "Tres"}});
    QStringList vistos;
    // The handlers read the name from the current record, so the text they note shows which row
    // was current at the moment they ran.
    arbol.OnClick = [&] { vistos << "clic " + menu.FieldByName("nom_menu")->AsString(); };
    arbol.OnDblClick = [&] { vistos << "doble " + menu.FieldByName("nom_menu")->AsString(); };
    arbol.resize(200, 200);
    arbol.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&arbol));
    // NodoDeFila counts rows from zero, so 1 is "Dos" and 2 is "Tres".
    const QModelIndex dos = arbol.NodoDeFila(1);
    ASSERT_TRUE(dos.isValid());
    QTest::mouseClick(arbol.viewport(), Qt::LeftButton, {}, arbol.visualRect(dos).center());
    const QPoint tres = arbol.visualRect(arbol.NodoDeFila(2)).center();
    // The first press and release may be reported as a click of their own before the double click.
    // That is why the first and last entries are compared and not the whole list.
    QTest::mousePress(arbol.viewport(), Qt::LeftButton, {}, tres);
    QTest::mouseRelease(arbol.viewport(), Qt::LeftButton, {}, tres);
    QTest::mouseDClick(arbol.viewport(), Qt::LeftButton, {}, tres);
    QTest::mouseRelease(arbol.viewport(), Qt::LeftButton, {}, tres);
    EXPECT_EQ(vistos.first(), "clic Dos");
    EXPECT_EQ(vistos.last(), "doble Tres");
    // RecNo counts from one, so the row reached as NodoDeFila(2) is record 3.
    EXPECT_EQ(menu.RecNo(), 3);
}

} // namespace
