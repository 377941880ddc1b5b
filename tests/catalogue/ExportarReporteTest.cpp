// A demo user opens a report of the catalogue, narrows it by example and exports the rows to every
// format; each file is then opened by the reader of another program.
#include "CatalogoFixture.h"

#include "platform/db/TableReaders.h"
#include "platform/suite/ReadWorkbook.h"
#include "platform/vcl/FileDialogs.h"

#include <QApplication>
#include <QPushButton>

using files::testing::ReadTextTable;
using files::testing::ReadWithDbfread;
using files::testing::ReadWithPxlib;

namespace
{

class ExportarReporte : public CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // Answers the save dialog without showing it. nombre_ is read when the dialog is asked
        // for, not here, so each export can name its own file.
        vcl::FileDialogs::SetChooser([this](const vcl::FileDialogRequest&) {
            return std::optional<vcl::FileDialogAnswer>({dir_.filePath(nombre_), 1});
        });
    }

    void TearDown() override
    {
        // The chooser captures this fixture and must not outlive it.
        vcl::FileDialogs::SetChooser({});
        CatalogoTest::TearDown();
    }

    QString exportar(QAction* accion, const QString& nombre)
    {
        // Set before the trigger, because the chooser reads it while the action runs. The path
        // returned is the one the chooser gave.
        nombre_ = nombre;
        ejecutar(accion);
        return dir_.filePath(nombre);
    }

    QTemporaryDir dir_;
    QString nombre_;
    CapturedWorkbooks capturados_;
    // Refers into capturados_, which must therefore stay declared above it.
    QStringList& libros_ = capturados_.Opened;
};

TEST_F(ExportarReporte, TheDemoUserExportsANarrowedReportToEveryFormat)
{
    abrirVentana();
    dobleClic(121); // "Contratos vigentes"
    EXPECT_FALSE(window_->ActExpExcel1->isEnabled());
    // Arranged before the action that opens the dialog, as the answer must be waiting when it
    // shows.
    alAbrirseElDialogo({{"sue_basi", "Mayor que", "9000000"}});
    ejecutar(window_->ActQBE);
    ASSERT_TRUE(window_->Query1->Active());
    const int filas = window_->Query1->RecordCount();
    // The count comes from a separate statement with the criteria spelled out. The check for more
    // than 0 that follows keeps two empty results from passing as equal.
    ASSERT_EQ(
        filas,
        contar(
            "select count(*) from nm_contr where cod_empr = 2 and ind_acti = 'S' and sue_basi > 9000000"));
    ASSERT_GT(filas, 0);
    EXPECT_TRUE(window_->ActExpExcel1->isEnabled());

    EXPECT_EQ(ReadTextTable(exportar(window_->ActExportarTexto, "contratos.txt"))["rows"].toArray().size(),
              filas);
    EXPECT_EQ(
        ReadWithDbfread(exportar(window_->ActExportarDbase, "contratos.dbf"))["records"].toArray().size(),
        filas);
    EXPECT_EQ(ReadWithPxlib(exportar(window_->ActExportarParadox, "contratos.db")).records.size(), filas);

    {
        // Must exist before the trigger, since the field chooser is modal and would otherwise wait
        // for a user.
        const ModalAnswer selector("FrmCamposExp", [](QWidget* ventana) {
            auto* aceptar = ventana->findChild<QPushButton*>("BtnAceptar");
            ASSERT_NE(aceptar, nullptr);
            aceptar->click();
        });
        ejecutar(window_->ActExpExcel1);
        EXPECT_TRUE(selector.Answered());
    }
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_EQ(libros_.size(), 1);
    const QJsonArray rows = ReadWorkbook(libros_[0])["sheets"].toArray()[0].toObject()["rows"].toArray();
    // One row more than the result: row 0 holds the captions. Columns count from 0, so index 8 is
    // the salary.
    ASSERT_EQ(rows.size(), filas + 1);
    EXPECT_EQ(rows[0].toArray()[2].toObject()["v"].toString(), "Identificación");
    EXPECT_EQ(rows[0].toArray()[8].toObject()["v"].toString(), "Salario Básico");
    // Starts at 1 to pass over the captions; each exported row must still meet the criterion typed
    // in the dialog.
    for (int r = 1; r <= filas; ++r)
        EXPECT_GT(rows[r].toArray()[8].toObject()["v"].toDouble(), 9000000.0);
}

} // namespace
