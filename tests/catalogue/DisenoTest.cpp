// The main window's layout actions against the demo database: the design action's two roads, the
// preview of the catalogue entry's stored layout, and the report wizard.
#include "CatalogoFixture.h"

#include "layouts/Reportdb.h"
#include "layouts/UReporte.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/wizard/SRW.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace
{

constexpr int kContratos = 121; // "Contratos vigentes (diseño)", layout c:\nuvrel\version\DEMO.QR2

// The designer and the preview host exist just while an action runs: RepFormDB and FrmReporte are
// null again once it returns. So what they hold is copied into the members below while they are
// up, and the tests check the copies afterwards. Message boxes are answered in code and recorded
// in shown_, in the order they came.
class Diseno : public CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A box that offers Yes gets respuesta_ and the others get mrOk, so a test picks the road
        // of the design action by setting respuesta_ before it triggers the action.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            return box.buttons & mbYes ? respuesta_ : int(mrOk);
        });
    }

    // Closes the designer window once it is shown modally, after noting what it holds.
    void alMostrarseElDisenador()
    {
        // Call this before the action: the modal show blocks the caller, and its event loop is
        // what delivers this zero timer. A failed ASSERT in here leaves just the lambda, not the
        // test.
        QTimer::singleShot(0, &context_, [this] {
            ASSERT_NE(RepFormDB, nullptr);
            ventanaVista_ = true;
            bandas_.clear();
            for (TQRCustomBand* banda : RepFormDB->QuickReport->BandList())
                bandas_ << banda->objectName();
            // Bands are counted apart from this: the automatic layout has four bands and a count
            // of 0, while the sample page gives more than 0.
            controlesPagina_ = RepFormDB->QuickReport->ControlCount();
            // Ends the modal loop; without it the triggered action would not return.
            RepFormDB->reject();
        });
    }

    // The texts of the first page of each preview, read while the preview is up.
    void leerPreviews()
    {
        // The hook runs with the preview on screen, the one moment when the pages can be read
        // through FrmReporte. Each preview appends one list, so previews_ counts the previews too.
        TQRPreviewForm::SetShowHook([this](TQRPreviewForm&) {
            ASSERT_NE(FrmReporte, nullptr);
            ASSERT_FALSE(FrmReporte->isVisible()) << "the host is never shown";
            QStringList textos;
            for (const qr::PageItem& item : FrmReporte->QuickReport->QRPrinter()->Page(1).Items())
                if (!item.text.isEmpty()) textos << item.text;
            previews_ << textos;
        });
    }

    void TearDown() override
    {
        // The hook captures this fixture, or a local of the wizard test, so it must go before they
        // do; a later preview would otherwise call into a dead object.
        TQRPreviewForm::SetShowHook({});
        CatalogoTest::TearDown();
    }

    int respuesta_ = mrYes;
    // Set by the timer and not reset by it: a test with several steps puts it back to false
    // itself.
    bool ventanaVista_ = false;
    QStringList bandas_;
    // -1 means the designer was not read, which 0 could not tell, since 0 is the right count for
    // the automatic layout.
    int controlesPagina_ = -1;
    QList<QStringList> previews_;
};

// The steps share one window and depend on their order: the first two need Query1 not yet opened,
// and the last two need the result that the third one leaves open.
TEST_F(Diseno, TheDesignActionsRoads)
{
    abrirVentana();
    dobleClic(111);
    ASSERT_TRUE(window_->ActDesign->isEnabled());

    // No: the sample page, also before any statement ran.
    respuesta_ = mrNo;
    alMostrarseElDisenador();
    ejecutar(window_->ActDesign);
    EXPECT_TRUE(ventanaVista_);
    EXPECT_GT(controlesPagina_, 0);
    EXPECT_EQ(RepFormDB, nullptr) << "freed after its modal show";
    EXPECT_EQ(shown_.at(0).text, "Desea Generar El Diseño Con La Sentencia SQL Actual ?");

    // Yes without a statement run: the information box and no window.
    respuesta_ = mrYes;
    // shown_ grows over the whole test. Clearing it before each step keeps the question at index 0
    // and the answer's message at index 1.
    shown_.clear();
    ventanaVista_ = false;
    ejecutar(window_->ActDesign);
    EXPECT_FALSE(ventanaVista_);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].type, mtInformation);
    EXPECT_EQ(shown_[1].text, "Sentencia SQL No Definida.");

    // Yes after a run: the automatic layout of the box's statement.
    window_->Query1->Open();
    shown_.clear();
    alMostrarseElDisenador();
    ejecutar(window_->ActDesign);
    EXPECT_TRUE(ventanaVista_);
    EXPECT_EQ(bandas_, QStringList({"BandaDetalle", "TituloPagina", "PiePagina", "Sumario"}));
    EXPECT_EQ(controlesPagina_, 0);
    EXPECT_EQ(RepFormDB, nullptr);
    // One box is the question alone, so the layout was made without an error.
    EXPECT_EQ(shown_.size(), 1u) << texts().join(" | ").toStdString();

    // An edited box naming a column the last run lacks: the error, and no window kept.
    window_->MemoSQL->setPlainText("select cod_empl, cod_inte from bi_emple");
    shown_.clear();
    ventanaVista_ = false;
    ejecutar(window_->ActDesign);
    EXPECT_FALSE(ventanaVista_);
    EXPECT_EQ(RepFormDB, nullptr);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_TRUE(shown_[1].text.contains("cod_inte")) << shown_[1].text.toStdString();

    // An empty box with the result open.
    window_->MemoSQL->clear();
    // Query1 is still open here, unlike in the second step, so the message now comes from the
    // empty box and not from the lack of a run.
    shown_.clear();
    ejecutar(window_->ActDesign);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_TRUE(shown_[1].text.contains("Sentencia SQL No Definida.")) << shown_[1].text.toStdString();
}

// plaExce goes into the update as it stands, quotes included, which lets one case store a real
// null. mensaje leaves out the two carriage returns that the test puts in front; empty means no
// box at all.
struct CasoArchivo {
    const char* nombre;
    const char* plaExce; // SQL literal
    int previews;
    QString mensaje;
};

class AbrirDiseno : public Diseno, public ::testing::WithParamInterface<CasoArchivo>
{
};

TEST_P(AbrirDiseno, PreviewsTheStoredLayoutOrSaysWhyNot)
{
    const CasoArchivo& c = GetParam();
    // This changes a row of the demo database that other tests read too, so the same test must
    // write the path back.
    admin({QStringLiteral("update gn_rmenu set pla_exce = %1 where cod_menu = %2")
               .arg(c.plaExce)
               .arg(kContratos)});
    abrirVentana();
    dobleClic(kContratos);
    window_->MemoSQL->clear(); // the layout's own statement
    shown_.clear();
    leerPreviews();
    ejecutar(window_->ActOpenDiseno);
    // The path is put back before the results are checked, and no ASSERT of the test body stands
    // between the two updates, so a failed expectation cannot leave the row changed.
    admin(
        {QStringLiteral("update gn_rmenu set pla_exce = 'c:\\nuvrel\\version\\DEMO.QR2' where cod_menu = %1")
             .arg(kContratos)});
    EXPECT_EQ(previews_.size(), c.previews);
    EXPECT_EQ(texts(), c.mensaje.isEmpty() ? QStringList() : QStringList{"\r\r" + c.mensaje});
    if (c.previews) {
        EXPECT_TRUE(previews_[0].contains("Apellidos")) << previews_[0].join('|').toStdString();
    }
    EXPECT_EQ(FrmReporte, nullptr) << "the host goes with its preview";
}

// A path padded with blanks, with forward slashes and in another letter case still finds the
// layout. A blank or null path counts as no layout: neither a preview nor a message.
INSTANTIATE_TEST_SUITE_P(
    Demo, AbrirDiseno,
    ::testing::Values(CasoArchivo{"DemoLayout", "'c:\\nuvrel\\version\\DEMO.QR2'", 1, {}},
                      CasoArchivo{"PaddedSlashes", "'  C:/Nuvrel/Version/DEMO.QR2 '", 1, {}},
                      CasoArchivo{"MissingFile", "' c:\\nuvrel\\version\\NOHAY.QR2'", 0,
                                  "No Existe Archivo del Reporte. [ c:\\nuvrel\\version\\NOHAY.QR2]"},
                      CasoArchivo{"Blank", "'   '", 0, {}}, CasoArchivo{"Null", "null", 0, {}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Diseno, TheCurrentStatementReplacesTheLayoutsOwn)
{
    abrirVentana();
    dobleClic(kContratos);
    leerPreviews();
    // Clears shown_ but not previews_, so after the two failing statements a size of 1 still means
    // the preview of the first call and no other.
    const auto mostrar = [this](const QString& sentencia) {
        window_->MemoSQL->setPlainText(sentencia);
        shown_.clear();
        ejecutar(window_->ActOpenDiseno);
    };
    // The literal ZZAPELLIDO takes the place of the surname column, so finding it on the page
    // proves that the rows came from this statement and not from the layout's own.
    mostrar("select c.cod_empr, c.nro_cont, c.cod_empl, 'ZZAPELLIDO' as ape_empl, e.nom_empl,\n"
            "c.fec_ingr, c.fec_venc, c.sue_basi from nm_contr c join bi_emple e\n"
            "on e.cod_empr = c.cod_empr and e.cod_empl = c.cod_empl order by c.cod_empl");
    ASSERT_EQ(previews_.size(), 1) << texts().join(" | ").toStdString();
    EXPECT_TRUE(previews_[0].contains("ZZAPELLIDO")) << previews_[0].join('|').toStdString();

    // A parameter the preview has no value for, and a statement the server refuses: errors, no preview.
    mostrar("select * from nm_contr where cod_empr = :EMPRESA");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains(":EMPRESA")) << shown_[0].text.toStdString();
    mostrar("select nada from nm_contr");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(previews_.size(), 1);
    EXPECT_EQ(FrmReporte, nullptr);
}

TEST_F(Diseno, TheWizardOpensOnceAndTakesTheHelpFileWhileActive)
{
    abrirVentana();
    dobleClic(111);
    Application->SetHelpFile(QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
    // Read back after the set, so the later comparisons are against what Application itself
    // reports.
    const QString antes = Application->HelpFile();
    ejecutar(window_->ActShazam);
    ASSERT_TRUE(window_->SRW1->Active());
    TSRWWindow* asistente = window_->SRW1->Window();
    ASSERT_NE(asistente, nullptr);
    EXPECT_FALSE(asistente->isModal());
    // The help file follows the active window, so the wizard must really be active first. The
    // change may come some events later, hence the polling with WaitUntil.
    ASSERT_TRUE(QTest::qWaitForWindowActive(asistente));
    EXPECT_TRUE(WaitUntil([] { return Application->HelpFile() == "SRWHELP.HLP"; }))
        << Application->HelpFile().toStdString();
    ejecutar(window_->ActShazam); // does nothing while open
    EXPECT_EQ(window_->SRW1->Window(), asistente);

    // It builds a report over a typed statement and previews it.
    int paginas = 0;
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm& p) { paginas = p.PageCount(); });
    // Picked by its place among the wizard's radio buttons: the second one is the typed statement.
    // Adding or moving a button changes what this selects.
    auto* deSentencia = asistente->findChildren<QRadioButton*>().at(1);
    deSentencia->setChecked(true);
    asistente->findChild<QPlainTextEdit*>()->setPlainText("select cod_empl, ape_empl from bi_emple");
    // next() stays on a page that does not validate, so the loop needs the check of its own:
    // without it a refused page would keep it turning forever.
    while (asistente->currentId() != TSRWWindow::PageLayout && asistente->validateCurrentPage())
        asistente->next();
    asistente->accept();
    EXPECT_GE(paginas, 1);
    ASSERT_NE(asistente->Report(), nullptr);

    // The wizard is still open here; activating the main window alone must bring the earlier help
    // file back.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_TRUE(WaitUntil([&] { return Application->HelpFile() == antes; }))
        << Application->HelpFile().toStdString();
    asistente->done(QDialog::Rejected);
    EXPECT_FALSE(window_->SRW1->Active());
    EXPECT_EQ(Application->HelpFile(), antes);
}

} // namespace
