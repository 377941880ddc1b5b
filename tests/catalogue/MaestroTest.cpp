// The catalogue master opened from the main window against the demo database, used as a user uses
// it: navigator buttons, typing in its edits, the file pickers. What it stored is read back on a
// connection of the cluster's administrator; the catalogue is put back after every test.

#include "CatalogoFixture.h"

#include "catalogue/UGnRmenu.h"
#include "platform/db/Database.h"
#include "platform/db/DBEdits.h"
#include "platform/db/LiveQuery.h"
#include "platform/suite/NvControls.h"
#include "platform/suite/NvNavegador.h"

#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>

namespace
{

using db::TDataSetState;

// Each test works on the real gn_rmenu while maestro_respaldo holds a copy taken in SetUp.
// enElMaestro opens the window and runs the steps inside its modal loop, pulsar and reescribir act
// as the user's hands, and leer looks at the stored result from outside the program. TearDown
// rebuilds the catalogue from the copy.
class MaestroTest : public CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function. Without this line
        // the copy would be tried on a fixture that is not ready.
        if (HasFatalFailure()) return;
        admin({"drop table if exists maestro_respaldo",
               "create table maestro_respaldo as select * from gn_rmenu"});
    }

    void TearDown() override
    {
        CatalogoTest::TearDown();
        // The chooser outlives the test that sets it, and the one in LosArchivosDelReporte refers
        // to that test's local variables.
        vcl::TOpenDialog::SetChooser({});
        if (qEnvironmentVariableIsEmpty("PGHOST")) return;
        // Revoked only if the test granted it, so a right that was there before stays.
        if (concedido_) admin({"revoke delete on gn_rmenu from nuvrel_catalogo"});
        // The trigger has to go before the rows are put back, because the update below would fire
        // it for each row.
        admin({"drop trigger if exists maestro_falla on gn_rmenu",
               "drop schema if exists maestro_oracle cascade"});
        // Added rows are removed and changed ones get their old columns back. Deleted rows are not
        // inserted again, so a test may delete only rows that it added itself, such as 9003. The
        // copy is dropped last, as both statements read it.
        admin({"delete from gn_rmenu where cod_menu not in (select cod_menu from maestro_respaldo)",
               "update gn_rmenu g set tip_opci = r.tip_opci, nom_menu = r.nom_menu, acu_menu = r.acu_menu, "
               "sql_dato = r.sql_dato, nom_camp = r.nom_camp, nom_codi = r.nom_codi, pla_word = r.pla_word, "
               "pla_exce = r.pla_exce, act_usua = r.act_usua, act_hora = r.act_hora, act_esta = r.act_esta "
               "from maestro_respaldo r where r.cod_menu = g.cod_menu",
               "drop table maestro_respaldo"});
    }

    // Opens the master with the main window's action and takes the steps while it is shown; the
    // window is closed afterwards, as its frame's button does.
    void enElMaestro(const std::function<void(TFrmLocal&)>& pasos)
    {
        // Must exist before the action runs: the master is modal, so ejecutar returns only after
        // it has closed, and the steps have to run from inside.
        const ModalAnswer maestro([](QWidget* w) { return w == FrmLocal; },
                                  [&](QWidget*) {
                                      // Kept in a local because the global is null again once the
                                      // window has closed.
                                      TFrmLocal* ventana = FrmLocal;
                                      // A failed ASSERT leaves only the function it stands in. The
                                      // guard closes the window on that path too; otherwise the
                                      // modal loop would go on and the test would hang.
                                      const auto cerrar = qScopeGuard([ventana] { ventana->close(); });
                                      ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana));
                                      EXPECT_EQ(ventana->windowTitle(), "Reportes Locales");
                                      pasos(*ventana);
                                  });
        ejecutar(window_->ActMaestroMenu);
        QCoreApplication::processEvents();
        // If the master never appeared, the steps would be skipped and the test would pass without
        // checking anything.
        EXPECT_TRUE(maestro.Answered());
        EXPECT_EQ(FrmLocal, nullptr);
    }

    static void pulsar(TFrmLocal& ventana, TNNavegador::TNavigateBtn boton)
    {
        QToolButton* b = ventana.DBNavigator->Button(boton);
        // Qt ignores clicks on a disabled button, so without this check a wrong state would only
        // show up later as a puzzling difference.
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Replaces the edit's text as a user does: select all, then type.
    static void reescribir(QLineEdit* edit, const QString& texto)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        escribir(edit, texto);
    }

    // The rows of a statement run as the administrator: columns joined by '|', NULL as "~".
    static QStringList leer(const QString& sql)
    {
        QStringList filas;
        {
            // A named connection of its own, apart from the program's, so it sees only what has
            // been committed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("leer"));
            db.setHostName(qEnvironmentVariable("PGHOST"));
            db.setPort(qEnvironmentVariable("PGPORT").toInt());
            db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
            db.setUserName(qEnvironmentVariable("PGUSER"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            while (q.next()) {
                QStringList fila;
                for (int i = 0; i < q.record().count(); ++i)
                    fila << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
                filas << fila.join('|');
            }
        }
        // The inner block ends first so that the query and the database object are destroyed by
        // now. Qt requires this before a connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("leer"));
        return filas;
    }

    // A copy of the configuration folder with one more alias: the main one under another driver name.
    static void copiarConfiguracion(const QString& destino, const QString& alias, const QString& driver)
    {
        const QDir origen(qEnvironmentVariable("NUVREL_CONFIG"));
        QDirIterator archivos(origen.path(), QDir::Files, QDirIterator::Subdirectories);
        while (archivos.hasNext()) {
            const QString archivo = archivos.next();
            // The relative path keeps the subfolders. They are created first, because QFile::copy
            // makes no folders and also fails if the target exists.
            const QString copia = QDir(destino).filePath(origen.relativeFilePath(archivo));
            QDir().mkpath(QFileInfo(copia).path());
            ASSERT_TRUE(QFile::copy(archivo, copia)) << copia.toStdString();
        }
        QFile aliases(QDir(destino).filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::ReadWrite | QIODevice::Text));
        const QString texto = QString::fromUtf8(aliases.readAll());
        // The section runs from its header to the next blank line. Only the header and the
        // driver's name are replaced in the copy, so the new alias reaches the same server and
        // base.
        const qsizetype inicio = texto.indexOf("[nuvrel7]");
        ASSERT_GE(inicio, 0);
        QStringList seccion = texto.mid(inicio, texto.indexOf("\n\n", inicio) - inicio).split('\n');
        seccion[0] = '[' + alias + ']';
        for (QString& linea : seccion)
            if (linea.startsWith("DRIVER NAME=")) linea = "DRIVER NAME=" + driver;
        // Reading everything left the position at the end of the file, so this appends and the
        // existing aliases stay as they were.
        aliases.write(("\n" + seccion.join('\n') + "\n").toUtf8());
    }

    // Set when the test itself granted the delete right, so that TearDown takes it back.
    bool concedido_ = false;
};

TEST_F(MaestroTest, UnaEntradaNuevaParteDeLaSentenciaActualYLlevaElSelloDelServidor)
{
    abrirVentana();
    window_->MemoSQL->setPlainText("select cod_empl, nom_empl\nfrom bi_emple");
    // Three codes and two captions: the code list leads.
    window_->ListBox1->addItems({"Código", "Nombre"});
    window_->ListBox1->Codigos = QStringList{"1001", "1002", "1003"};
    QString antes;
    enElMaestro([&](TFrmLocal& v) {
        // Codes and field names are locked while browsing and open up once the row is being
        // inserted or edited.
        EXPECT_FALSE(v.DBMCodigos->isEnabled());
        EXPECT_FALSE(v.DBMCampos->isEnabled());
        pulsar(v, TNNavegador::nbInsert);
        ASSERT_EQ(v.QrMenu->State(), TDataSetState::dsInsert);
        EXPECT_TRUE(v.DBMCodigos->isEnabled());
        EXPECT_EQ(v.DBMCodigos->toPlainText(), "1001,1002,1003");
        // The captions are written along the three codes, and the missing third one leaves an
        // empty place: "Código", "Nombre" and "" join to "Código,Nombre,". The codes fill all
        // three places and so have no comma at the end.
        EXPECT_EQ(v.DBMCampos->toPlainText(), "Código,Nombre,");
        EXPECT_EQ(v.DBMSql->toPlainText(), "select cod_empl, nom_empl\nfrom bi_emple");
        EXPECT_EQ(v.DBRTipOpci->Value(), "C");
        EXPECT_EQ(v.GBFiles->title(), "  Detalle  ");
        EXPECT_EQ(v.LblPlan_word->text(), "Plantilla :");
        EXPECT_EQ(v.LblPlan_exce->text(), "Datos ó Diseño:");
        escribir(v.DBECodMenu, "9001");
        escribir(v.DBENomMenu, "Reporte de prueba ñ");
        escribir(v.DBEAcuMenu, "11");
        // Taken from the server and not from the local clock, so that the stamp can be compared
        // with it even if the two clocks differ.
        antes = leer("select localtimestamp::text").value(0);
        pulsar(v, TNNavegador::nbPost);
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsBrowse);
    });
    EXPECT_EQ(texts(), QStringList{});
    // A new row is stamped "A" with the signed-in user; a change writes "M" instead. pla_word was
    // never filled in and so stays NULL, read as "~".
    EXPECT_EQ(leer("select tip_opci, nom_menu, acu_menu, sql_dato, nom_camp, nom_codi, act_usua, act_esta, "
                   "pla_word from gn_rmenu where cod_menu = 9001"),
              QStringList{"C|Reporte de prueba ñ|11|select cod_empl, nom_empl\nfrom bi_emple|"
                          "Código,Nombre,|1001,1002,1003|ANA|A|~"});
    // The stamp is the server's time of the post.
    EXPECT_EQ(contar("select count(*) from gn_rmenu where cod_menu = 9001 and act_hora between timestamp '" +
                     antes + "' and localtimestamp"),
              1);
}

// With no statement and no chosen fields the new row gets empty texts, while the type still starts
// as "C". The cancel leaves nothing stored.
TEST_F(MaestroTest, UnaEntradaNuevaSinCamposElegidosLlevaTextosVacios)
{
    abrirVentana();
    window_->MemoSQL->clear();
    enElMaestro([&](TFrmLocal& v) {
        pulsar(v, TNNavegador::nbInsert);
        EXPECT_EQ(v.QrMenu->FieldByName("NOM_CODI")->Value(), QVariant(QString("")));
        EXPECT_EQ(v.QrMenu->FieldByName("NOM_CAMP")->Value(), QVariant(QString("")));
        EXPECT_EQ(v.QrMenu->FieldByName("SQL_DATO")->Value(), QVariant(QString("")));
        EXPECT_EQ(v.QrMenu->FieldByName("TIP_OPCI")->AsString(), "C");
        pulsar(v, TNNavegador::nbCancel);
    });
}

TEST_F(MaestroTest, UnCambioEscribeSoloLoCambiadoYElArbolSeRecargaAlCerrar)
{
    abrirVentana();
    ASSERT_GE(filaDelMenu(111), 0);
    enElMaestro([&](TFrmLocal& v) {
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 111));
        EXPECT_EQ(v.DBENomMenu->text(), "Listado de empleados");
        // Another user gives the entry a template meanwhile.
        admin({"update gn_rmenu set pla_word = 'c:\\otro.doc' where cod_menu = 111"});
        reescribir(v.DBENomMenu, "Empleados al día");
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsEdit);
        pulsar(v, TNNavegador::nbPost);
        // Only the edited name and the changed stamp columns are written, with the key as the last
        // parameter. If all columns were sent, the row as loaded would overwrite the template that
        // the administrator set meanwhile.
        EXPECT_EQ(v.QrMenu->LastStatement(),
                  "update \"gn_rmenu\" set \"nom_menu\" = :V1, \"act_hora\" = :V2, \"act_esta\" = :V3 "
                  "where \"cod_menu\" = :V4");
        // The main window's catalogue is read again only when the master closes.
        EXPECT_EQ(columnaDelMenu(111, "nom_menu"), "Listado de empleados");
    });
    EXPECT_EQ(texts(), QStringList{});
    // The other user's template is still there next to the new name, and the state is now "M".
    EXPECT_EQ(leer("select nom_menu, pla_word, act_usua, act_esta from gn_rmenu where cod_menu = 111"),
              QStringList{"Empleados al día|c:\\otro.doc|ANA|M"});
    EXPECT_EQ(columnaDelMenu(111, "nom_menu"), "Empleados al día");
    // The tree is checked apart from the dataset, as it could still show the old name after the
    // rows were read again.
    EXPECT_EQ(window_->NVDBTree2->NodoDeFila(filaDelMenu(111)).data().toString(), "Empleados al día");
}

TEST_F(MaestroTest, UnCodigoRepetidoSeRechazaConSuTextoYNoPierdeLoEscrito)
{
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        pulsar(v, TNNavegador::nbInsert);
        escribir(v.DBECodMenu, "111");
        escribir(v.DBENomMenu, "Duplicado");
        pulsar(v, TNNavegador::nbPost);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().value(0).startsWith("Registro duplicado\r\r")) << texts().value(0).toStdString();
        EXPECT_TRUE(texts().value(0).contains("Ya existe una opción del menú con ese código"));
        // A refused post must leave the row in insert state with its text, so that the user
        // corrects the code instead of typing everything again.
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsInsert);
        EXPECT_EQ(v.DBECodMenu->text(), "111");
        EXPECT_EQ(v.DBENomMenu->text(), "Duplicado");
        // Another code, and the same typing is stored.
        reescribir(v.DBECodMenu, "9002");
        pulsar(v, TNNavegador::nbPost);
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsBrowse);
    });
    EXPECT_EQ(texts().size(), 1);
    // Entry 111 keeps its own name, so the rejected insert did not touch the row whose code it
    // repeated.
    EXPECT_EQ(leer("select nom_menu from gn_rmenu where cod_menu in (111, 9002) order by cod_menu"),
              (QStringList{"Listado de empleados", "Duplicado"}));
}

// The code has eleven digits and exceeds 2147483647, the largest 32-bit integer. The failure could
// be reported twice, once by the post and once when the edit loses the focus, and the user must
// see it only once.
TEST_F(MaestroTest, UnCodigoFueraDeRangoMuestraUnaSolaCaja)
{
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        pulsar(v, TNNavegador::nbInsert);
        v.activateWindow();
        v.DBECodMenu->setFocus();
        // An edit has the focus only in an active window, so without the wait the change of focus
        // below might never happen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
        escribir(v.DBECodMenu, "99999999999");
        ASSERT_TRUE(v.DBECodMenu->hasFocus());
        // The error box takes the focus from the edit, as a real one does.
        onBox_ = [&](const vcl::MessageRecord&) { v.DBENomMenu->setFocus(); };
        // The post fails, and its box moves the focus away from the faulty edit while the failure
        // is still being handled. That must not bring up a second box.
        pulsar(v, TNNavegador::nbPost);
        QCoreApplication::processEvents();
        // Removed so that the next post's box does not move the focus, and because the handler
        // refers to this window.
        onBox_ = {};
        EXPECT_FALSE(v.DBECodMenu->hasFocus());
        ASSERT_EQ(texts().size(), 1) << texts().join(" | ").toStdString();
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsInsert);
        EXPECT_EQ(v.DBECodMenu->text(), "99999999999");
        // Going back to the edit and away again is no new failure; posting again is.
        v.DBECodMenu->setFocus();
        v.DBENomMenu->setFocus();
        EXPECT_EQ(texts().size(), 1);
        pulsar(v, TNNavegador::nbPost);
        EXPECT_EQ(texts().size(), 2);
        pulsar(v, TNNavegador::nbCancel);
    });
    // Neither of the two failed posts may have left a row behind.
    EXPECT_EQ(
        leer("select count(*) from gn_rmenu where cod_menu not in (select cod_menu from maestro_respaldo)"),
        QStringList{"0"});
}

TEST_F(MaestroTest, ElBotonDeConsultaLlevaLaImagenYLaAyudaDelDeLaVentanaPrincipal)
{
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        EXPECT_EQ(v.NVDBQbe1->toolTip(), window_->DBQbe1->toolTip());
        EXPECT_EQ(v.NVDBQbe1->toolTip(), "Query by Example");
        // Icons have no comparison of their own, so both are drawn at 16 by 16 and compared as
        // images.
        EXPECT_EQ(v.NVDBQbe1->icon().pixmap(16, 16).toImage(),
                  window_->DBQbe1->icon().pixmap(16, 16).toImage());
        // Two missing icons would give equal images too, and this check rules that out.
        EXPECT_FALSE(v.NVDBQbe1->icon().isNull());
    });
}

// LUIS can open the master, but saving and deleting are both refused with a text that names him.
// Neither refusal may lose his typing or the row he stands on.
TEST_F(MaestroTest, UnUsuarioSinDerechoDeEscrituraRecibeUnMensajeClaroYNoPierdeNada)
{
    abrirVentana({"-C", "ULUIS", "Pluis2024"});
    const QString permiso = "El Usuario LUIS No Tiene Permiso Para Modificar el Catálogo de Reportes.\r";
    enElMaestro([&](TFrmLocal& v) {
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 111));
        reescribir(v.DBENomMenu, "Cambio de Luis");
        pulsar(v, TNNavegador::nbPost);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().value(0).contains(permiso)) << texts().value(0).toStdString();
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsEdit);
        EXPECT_EQ(v.DBENomMenu->text(), "Cambio de Luis");
        // The cancel brings back the stored name and leaves the edit state, so the delete below is
        // tried on an unchanged row.
        pulsar(v, TNNavegador::nbCancel);
        EXPECT_EQ(v.DBENomMenu->text(), "Listado de empleados");
        pulsar(v, TNNavegador::nbDelete);
        ASSERT_EQ(texts().size(), 2);
        EXPECT_TRUE(texts().value(1).contains(permiso)) << texts().value(1).toStdString();
        EXPECT_EQ(v.QrMenu->FieldByName("COD_MENU")->AsInteger(), 111);
    });
    EXPECT_EQ(leer("select nom_menu, act_esta from gn_rmenu where cod_menu = 111"),
              QStringList{"Listado de empleados|A"});
}

TEST_F(MaestroTest, BorrarQuitaLaEntradaDelCatalogo)
{
    // The right is granted only if it is missing, and concedido_ then makes TearDown revoke it.
    if (contar("select count(*) from information_schema.role_table_grants where grantee = 'nuvrel_catalogo' "
               "and table_name = 'gn_rmenu' and privilege_type = 'DELETE'") == 0) {
        admin({"grant delete on gn_rmenu to nuvrel_catalogo"});
        concedido_ = true;
    }
    // Inserted before the window opens, so the master loads it, and after the copy was made, so
    // TearDown does not miss it.
    admin({"insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu) values (9003, 'C', 'Para borrar', "
           "11)"});
    abrirVentana();
    int filas = 0;
    enElMaestro([&](TFrmLocal& v) {
        filas = v.QrMenu->RecordCount();
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 9003));
        pulsar(v, TNNavegador::nbDelete);
        EXPECT_EQ(v.QrMenu->RecordCount(), filas - 1);
        EXPECT_FALSE(v.QrMenu->Locate("COD_MENU", 9003));
    });
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(contar("select count(*) from gn_rmenu where cod_menu = 9003"), 0);
    // The table must have lost exactly one row, as the master's own count did.
    EXPECT_EQ(contar("select count(*) from gn_rmenu"), filas - 1);
}

TEST_F(MaestroTest, LosArchivosDelReporte)
{
    QTemporaryDir carpeta;
    // The file name alone has 42 characters, so the path exceeds the 40 that are kept, whatever
    // the temporary folder is called.
    const QString archivo = carpeta.filePath("plantilla_de_certificaciones_laborales.doc");
    QFile(archivo).open(QIODevice::WriteOnly);
    ASSERT_GT(archivo.size(), 40);
    std::vector<vcl::FileDialogRequest> pedidos;
    bool elegir = true;
    // Takes the place of the file dialog. Each request is recorded, cancelled ones included, and
    // elegir decides between a cancel and the long file name.
    vcl::TOpenDialog::SetChooser(
        [&](const vcl::FileDialogRequest& pedido) -> std::optional<vcl::FileDialogAnswer> {
            pedidos.push_back(pedido);
            if (!elegir) return std::nullopt;
            return vcl::FileDialogAnswer{archivo, 1};
        });
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        // The captions follow the row's files; a row without files keeps what the last one set.
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 114));
        EXPECT_EQ(v.GBFiles->title(), "  Configuración Word  ");
        EXPECT_EQ(v.LblPlan_exce->text(), "Datos :");
        EXPECT_TRUE(v.DBEPlaWord->isVisible());
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 115));
        EXPECT_EQ(v.GBFiles->title(), "  Configuración Word  ");
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 121));
        EXPECT_EQ(v.GBFiles->title(), "  Configuración del Reporte  ");
        EXPECT_EQ(v.LblPlan_exce->text(), "Diseño:");
        // Entry 121 has only a report design, so the template's label and button are hidden.
        EXPECT_FALSE(v.LblPlan_word->isVisible());
        EXPECT_FALSE(v.SBPlantilla->isVisible());

        // A cancelled choice changes nothing; a chosen file edits the current row, cut to 40.
        elegir = false;
        QTest::mouseClick(v.SBDatos, Qt::LeftButton);
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsBrowse);
        elegir = true;
        QTest::mouseClick(v.SBDatos, Qt::LeftButton);
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsEdit);
        EXPECT_EQ(v.QrMenu->FieldByName("COD_MENU")->AsInteger(), 121);
        EXPECT_EQ(v.DBEPlaExce->text(), archivo.left(40));
        // The cancelled choice was recorded as well, so the second request is the one that
        // returned the file.
        ASSERT_EQ(pedidos.size(), 2u);
        EXPECT_EQ(pedidos[1].title, "Archivo de Datos de Word ó Archivo de QuickReport");
        EXPECT_EQ(pedidos[1].filters, (QStringList{"Archivos de Word (*.doc)", "QuickReport (*.qr2)"}));
        pulsar(v, TNNavegador::nbCancel);

        // On an empty catalogue the template starts a new row.
        v.NVDBQbe1->Ejecutar({qbe::TCriterio{"cod_menu", qbe::TComparacion::igual, "-5"}});
        // No entry has the code -5, so the query stays open with no rows. With nothing to edit,
        // the button has to insert a row, which also gets the default type.
        ASSERT_TRUE(v.QrMenu->Active());
        ASSERT_TRUE(v.QrMenu->IsEmpty());
        EXPECT_TRUE(v.QrMenu->CanModify());
        QTest::mouseClick(v.SBPlantilla, Qt::LeftButton);
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsInsert);
        EXPECT_EQ(v.QrMenu->FieldByName("PLA_WORD")->AsString(), archivo.left(40));
        EXPECT_EQ(v.QrMenu->FieldByName("TIP_OPCI")->AsString(), "C");
        EXPECT_EQ(pedidos.back().title, "Plantilla de Word");
        EXPECT_EQ(pedidos.back().filters, QStringList{"Archivos de Word (*.doc)"});
        pulsar(v, TNNavegador::nbCancel);
    });
    EXPECT_EQ(texts(), QStringList{});
    // The file chosen for 121 was cancelled, so its stored design is unchanged.
    EXPECT_EQ(leer("select pla_exce from gn_rmenu where cod_menu = 121"),
              QStringList{"c:\\nuvrel\\version\\DEMO.QR2"});
}

TEST_F(MaestroTest, LaFormaYLaTabla)
{
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        EXPECT_TRUE(v.ScbFrm->isVisible());
        QTest::mouseClick(v.SpeedButton1, Qt::LeftButton);
        EXPECT_FALSE(v.ScbFrm->isVisible());
        EXPECT_TRUE(v.DBGFrm->isVisible());
        // The grid's columns in the master's order, with its labels.
        const QAbstractItemModel* modelo = v.DBGFrm->model();
        const QHeaderView* cabecera = v.DBGFrm->horizontalHeader();
        QStringList columnas;
        // Goes through the visual positions, because the view can show columns in another order
        // than the model holds them. Columns without a label appear under their field name.
        for (int visual = 0; visual < cabecera->count(); ++visual)
            columnas << modelo->headerData(cabecera->logicalIndex(visual), Qt::Horizontal).toString();
        EXPECT_EQ(columnas,
                  (QStringList{"act_usua", "act_esta", "act_hora", "Código", "Opción", "Nombre", "Acumula",
                               "SQL", "Nombres de Campos", "nom_codi", "pla_word", "pla_exce"}));
        QTest::mouseClick(v.SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(v.ScbFrm->isVisible());

        // The SQL box can be typed into while browsing, which starts the edit; the codes cannot.
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 111));
        EXPECT_FALSE(v.DBMCodigos->isEnabled());
        // Typing is enough to start the edit, with no button pressed. The space is cancelled
        // afterwards, so the statement stays as it was.
        v.DBMSql->moveCursor(QTextCursor::End);
        QTest::keyClicks(v.DBMSql, " ");
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsEdit);
        EXPECT_TRUE(v.DBMCodigos->isEnabled());
        pulsar(v, TNNavegador::nbCancel);
        EXPECT_FALSE(v.DBMCodigos->isEnabled());
    });
}

// On a driver named "ORACLE" every change runs in a transaction of the main connection: a cancel
// rolls it back, a post commits it, and a commit the server refuses is shown, not swallowed. The
// demo server stands in for Oracle; the Oracle server-date statement reads a stand-in gn_empre.
TEST_F(MaestroTest, ConOracleCadaCambioVaEnUnaTransaccion)
{
    QTemporaryDir carpeta;
    copiarConfiguracion(carpeta.path(), "oraculo", "ORACLE");
    const QByteArray configuracion = qgetenv("NUVREL_CONFIG");
    // Puts the variable back on each way out, a failed ASSERT included. It is declared after the
    // folder and so runs before the folder is deleted.
    const auto restaurar = qScopeGuard([&] { qputenv("NUVREL_CONFIG", configuracion); });
    qputenv("NUVREL_CONFIG", carpeta.path().toUtf8());
    // The view supplies a sysdate column for the server-date statement. The trigger is deferred,
    // so the update itself succeeds and the exception is raised only at the commit, which is the
    // step under test.
    admin({"create schema maestro_oracle", "grant usage on schema maestro_oracle to nuvrel_usuario",
           "create view maestro_oracle.gn_empre as select localtimestamp as sysdate",
           "grant select on maestro_oracle.gn_empre to nuvrel_usuario",
           "create function maestro_oracle.falla() returns trigger language plpgsql as $$ begin "
           "if new.nom_menu = 'Falla al confirmar' then raise exception 'rechazado al confirmar'; end if; "
           "return null; end $$",
           "create constraint trigger maestro_falla after update on gn_rmenu deferrable initially deferred "
           "for each row execute function maestro_oracle.falla()"});
    abrirVentana();
    enElMaestro([&](TFrmLocal& v) {
        db::TDatabase oracle;
        oracle.SetDatabaseName("DBOracle");
        oracle.SetAliasName("oraculo");
        oracle.LoginPrompt = false;
        oracle.Params() << "USER NAME=ANA"
                        << "PASSWORD=ana2024";
        db::TQuery esquema;
        esquema.SetDatabase(&oracle);
        // With the schema first in the path, gn_empre is found there, while gn_rmenu still comes
        // from public. The setting belongs to this connection, so it must be made before the
        // master uses it.
        esquema.SQL() << "set search_path to maestro_oracle, public";
        esquema.ExecSQL();
        // The connection is local to these steps, but the master outlives them. The guard is
        // declared last and so runs first: it closes the query and gives back the main connection
        // before this one is destroyed.
        const auto devolver = qScopeGuard([&] {
            v.QrMenu->Close();
            v.Dtbnuvrel = window_->Dtbnuvrel.get();
        });
        v.Dtbnuvrel = &oracle;
        // Closed before the connection is exchanged and reopened afterwards, so that the rows and
        // later changes belong to the new one.
        v.QrMenu->Close();
        v.QrMenu->SetDatabase(&oracle);
        v.QrMenu->Open();
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 111));

        reescribir(v.DBENomMenu, "Nombre en transacción");
        // The first typed character already opens the transaction, not the post. The cancel must
        // therefore end it even though nothing was sent.
        EXPECT_TRUE(oracle.InTransaction());
        pulsar(v, TNNavegador::nbCancel);
        EXPECT_FALSE(oracle.InTransaction());

        reescribir(v.DBENomMenu, "Confirmado");
        pulsar(v, TNNavegador::nbPost);
        EXPECT_FALSE(oracle.InTransaction());
        // Read on another connection, so the new name is visible only because the post has
        // committed.
        EXPECT_EQ(leer("select nom_menu, act_esta from gn_rmenu where cod_menu = 111"),
                  QStringList{"Confirmado|M"});
        EXPECT_EQ(texts(), QStringList{});

        // The trigger rejects exactly this name, and only at the commit, so the row had already
        // been written when the failure came.
        reescribir(v.DBENomMenu, "Falla al confirmar");
        pulsar(v, TNNavegador::nbPost);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().value(0).contains("rechazado al confirmar")) << texts().value(0).toStdString();
        // The refused commit must not leave the transaction open, or the next change would run
        // inside it.
        EXPECT_FALSE(oracle.InTransaction());
        // The window shows what the table holds.
        EXPECT_EQ(v.QrMenu->State(), TDataSetState::dsBrowse);
        ASSERT_TRUE(v.QrMenu->Locate("COD_MENU", 111));
        // The rejected name is gone from the edit as well. Unlike a refused update, which keeps
        // the typing, a failed commit shows the stored row again.
        EXPECT_EQ(v.DBENomMenu->text(), "Confirmado");
    });
    EXPECT_EQ(leer("select nom_menu from gn_rmenu where cod_menu = 111"), QStringList{"Confirmado"});
}

} // namespace
