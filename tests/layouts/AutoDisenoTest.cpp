// The automatic layout of a statement over the demo database's main connection "DBNuvrel": its
// bands, the geometry of its fields and captions, and the failures that leave nothing behind; the
// report expert of "Nuevo", whose failing statement leaves the layout as it was.

#include "layouts/AutoDiseno.h"
#include "layouts/Reportdb.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"
#include "platform/designer/DesignSurface.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Writes an alias "demo" for the server named by the PG variables and sets up "DBNuvrel" on it.
// The layout code is handed no connection: it finds this one by its name.
class AutoDiseno : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test's body, so no test goes
        // on without a server.
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            GTEST_FAIL()
                << "PGHOST is not set: start the server with scripts/pg start and eval \"$(scripts/pg "
                   "env)\"";
        const QByteArray database =
            qEnvironmentVariableIsEmpty("PGDATABASE") ? "nuvrel" : qgetenv("PGDATABASE");
        config_.Write("aliases.ini", "[demo]\nDRIVER NAME=POSTGRESQL ANSI\nDATABASE NAME=" + database +
                                         "\nSERVER NAME=" + qgetenv("PGHOST") +
                                         "\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") + "\nQT PORT=" +
                                         qgetenv("PGPORT") + "\nQT DATABASE=" + database + "\n");
        main_.SetDatabaseName(QStringLiteral("DBNuvrel"));
        main_.SetAliasName(QStringLiteral("demo"));
        // Nobody is there to answer a login prompt; the user name comes from the parameters
        // instead.
        main_.LoginPrompt = false;
        main_.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");
    }

    // The main window's result query after a run: its captions are its fields' display labels.
    std::unique_ptr<db::TQuery> resultado(const QString& sentencia)
    {
        auto q = std::make_unique<db::TQuery>();
        q->SetDatabaseName(QStringLiteral("DBNuvrel"));
        q->SQL() << sentencia;
        q->Open();
        // The labels are "Título 1", "Título 2" and so on, unlike the column names, so a caption
        // taken from the wrong place shows up.
        for (int i = 0; i < q->FieldCount(); ++i)
            q->Fields(i)->SetDisplayLabel(QStringLiteral("Título %1").arg(i + 1));
        return q;
    }

    // Declared before the connection, so the configuration outlives it.
    TempConfig config_;
    db::TDatabase main_;
};

// The first text names the test; the second is pasted into the select and later split at ", ", so
// its columns need exactly that separator.
struct Caso {
    const char* nombre;
    const char* columnas;
};

// WithParamInterface adds the parameter to the existing fixture, so the plain and the
// parameterized tests share one set-up.
class Geometria : public AutoDiseno, public ::testing::WithParamInterface<Caso>
{
};

TEST_P(Geometria, OneFieldPerColumnUnderItsCaptionOnALandscapePage)
{
    const QString columnas = QString::fromLatin1(GetParam().columnas);
    // The leading blank matters: the layout's query must give the statement back exactly as it was
    // passed.
    const QString sentencia = " select " + columnas + " from bi_emple order by cod_empl";
    const auto result = resultado(sentencia);
    TRepFormDB ventana;
    layouts::FormarDisenoAutomatico(ventana, sentencia, *result);

    TDesignQuickReport& r = *ventana.QuickReport;
    EXPECT_EQ(r.Page().Orientation(), poLandscape);
    EXPECT_EQ(r.Page().Columns(), 1);
    EXPECT_EQ(r.Page().ColumnSpace(), 0);
    EXPECT_EQ(r.ControlCount(), 0) << "the sample page is gone";
    // Fatal, because the loop and the pointers below index the bands by position.
    ASSERT_EQ(r.BandCount(), 4);
    // In the order the report must hold them: the code below takes band 0 for the detail and band
    // 1 for the page header.
    const struct {
        const char* nombre;
        TQRBandType tipo;
        int alto;
    } bandas[] = {{"BandaDetalle", rbDetail, 26},
                  {"TituloPagina", rbPageHeader, 54},
                  {"PiePagina", rbPageFooter, 50},
                  {"Sumario", rbSummary, 50}};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(r.Bands(b)->objectName(), bandas[b].nombre);
        EXPECT_EQ(r.Bands(b)->BandType(), bandas[b].tipo) << bandas[b].nombre;
        EXPECT_EQ(r.Bands(b)->Height(), bandas[b].alto) << bandas[b].nombre;
    }
    TQRCustomBand* detalle = r.Bands(0);
    TQRCustomBand* titulo = r.Bands(1);
    EXPECT_FALSE(detalle->ForceNewPage());
    EXPECT_EQ(r.Bands(2)->ControlCount(), 0);
    EXPECT_EQ(r.Bands(3)->ControlCount(), 0);
    // A4 landscape less 10 mm margins: 277 mm at 96 per inch.
    const int w = detalle->Width();
    // 277 / 25.4 * 96 = 1046.9, which rounds to 1047.
    EXPECT_EQ(w, 1047);

    const QStringList nombres = columnas.split(", ");
    const int n = static_cast<int>(nombres.size());
    ASSERT_EQ(detalle->ControlCount(), n);
    ASSERT_EQ(titulo->ControlCount(), n);
    // One query must serve all the fields; the assertion also guards front().
    ASSERT_EQ(ventana.QRepDesigner1->DataSets().size(), 1u);
    qrd::TLayoutQuery* consulta = ventana.QRepDesigner1->DataSets().front();
    EXPECT_EQ(consulta->Name(), "Query1");
    EXPECT_EQ(consulta->DatabaseName(), "DBNuvrel");
    EXPECT_EQ(consulta->SQLText(), sentencia);
    EXPECT_TRUE(consulta->Active());
    EXPECT_EQ(r.DataSet(), consulta);
    for (int i = 0; i < n; ++i) {
        auto* texto = qobject_cast<TQRDesignDBText*>(detalle->Controls(i));
        auto* etiqueta = qobject_cast<TQRDesignLabel*>(titulo->Controls(i));
        // qobject_cast gives null for an element of another class, so this checks the kinds and
        // guards the calls below.
        ASSERT_TRUE(texto && etiqueta) << i;
        // Integer division gives equal columns. Three columns take 1047 / 3 = 349 each: lefts 5,
        // 354 and 703, widths 344, the last ending at 1047. Thirteen take 80 each, so the last
        // ends at 1040 and 7 units stay free at the right.
        const int left = (w / n) * i + 5;
        EXPECT_EQ(texto->Left(), left) << i;
        EXPECT_EQ(texto->Top(), 4) << i;
        EXPECT_EQ(texto->Width(), w / n - 5) << i;
        EXPECT_EQ(texto->Height(), 17) << i;
        EXPECT_FALSE(texto->AutoSize());
        EXPECT_EQ(texto->DataSet(), consulta);
        EXPECT_EQ(texto->DataField(), nombres[i]);
        EXPECT_EQ(etiqueta->Left(), left) << i;
        EXPECT_EQ(etiqueta->Top(), 28) << i;
        EXPECT_EQ(etiqueta->Width(), w / n - 5) << i;
        EXPECT_FALSE(etiqueta->AutoSize());
        EXPECT_EQ(etiqueta->Caption(), QStringLiteral("Título %1").arg(i + 1)) << "the grid's caption";
    }

    // It prints: the first page holds the captions and the first employee's values.
    QStringList textos;
    // The hook runs while the preview is up and copies the texts out, so they can be checked after
    // it has closed.
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm&) {
        for (const qr::PageItem& item : r.QRPrinter()->Page(1).Items())
            if (!item.text.isEmpty()) textos << item.text;
    });
    ventana.PreviewSpeedButtonClick();
    // The hook holds references to locals of this test, so it must not outlive them.
    TQRPreviewForm::SetShowHook({});
    EXPECT_TRUE(textos.contains("Título 1")) << textos.join('|').toStdString();
    // Back to the first row, wherever the preview left the query, since the texts collected are
    // those of page 1.
    consulta->First();
    EXPECT_TRUE(textos.contains(consulta->Fields(0)->AsString())) << textos.join('|').toStdString();

    // On request, saves a picture of the window to the path in the variable. Only the case of
    // three columns does so, or the cases would overwrite each other's file.
    if (n == 3 && qEnvironmentVariableIsSet("NUVREL_GRAB")) {
        ventana.resize(1280, 800);
        ventana.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        ventana.grab().save(qEnvironmentVariable("NUVREL_GRAB"));
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, Geometria,
                         ::testing::Values(Caso{"OneColumn", "cod_empl"},
                                           Caso{"ThreeColumns", "cod_empl, ape_empl, nom_empl"},
                                           Caso{"ManyColumns",
                                                "cod_empr, cod_empl, nom_empl, ape_empl, tip_docu, "
                                                "sex_empl, fec_naci, est_civi, tel_movi, "
                                                "eee_mail, gra_educ, tit_obte, dir_resi"}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(AutoDiseno, FailuresRaiseBeforeAnythingIsKept)
{
    // Holds cod_empl alone, so the case that selects ape_empl runs on the server but finds no such
    // field here.
    const auto result = resultado(QStringLiteral("select cod_empl from bi_emple"));
    const struct {
        const char* nombre;
        QString sentencia;
        const char* mensaje; // part of the error's text
    } casos[] = {
        {"server refuses", QStringLiteral("select no_such_column from bi_emple"), "no_such_column"},
        {"column the result lacks", QStringLiteral("select ape_empl from bi_emple"), "ape_empl"},
        {"named parameter", QStringLiteral("select cod_empl from bi_emple where cod_empr = :EMPRESA"),
         ":EMPRESA"},
        {"question mark", QStringLiteral("select cod_empl from bi_emple where cod_empr = ?"), "(?)"},
    };
    for (const auto& c : casos) {
        TRepFormDB ventana;
        try {
            layouts::FormarDisenoAutomatico(ventana, c.sentencia, *result);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.nombre << ": no error";
        } catch (const std::exception& e) {
            EXPECT_TRUE(vcl::ExceptionText(e).contains(c.mensaje))
                << c.nombre << ": " << vcl::ExceptionText(e).toStdString();
        }
    }
    // A "?" inside a string is text, not a parameter.
    EXPECT_NO_THROW(layouts::PVerificarSinParametros("select '?' from bi_emple"));
}

// One showing of the expert's dialog takes three presses of OK. The hook records the state of the
// report after each press, and the checks follow once the dialog has closed.
TEST_F(AutoDiseno, AFailedExpertLeavesTheLayoutAsItWasAndARetryBuildsItOnce)
{
    QStringList boxes;
    // Answers each message box at once, which would otherwise wait for a user, and keeps its text
    // to be counted.
    vcl::MessageBoxes::SetAnswerer([&](const vcl::MessageRecord& box) {
        boxes << box.text;
        return mrOk;
    });
    // The user types a statement the server refuses, presses OK, mends it and presses OK again.
    struct Attempt {
        QString sql;
        int bands; // after OK
        bool closes;
    };
    const Attempt attempts[] = {
        {QStringLiteral("select no_such_column from bi_emple"), 0, false},
        {QStringLiteral("select nada from ninguna_tabla"), 0, false},
        {QStringLiteral("select cod_empl, ape_empl from bi_emple"), 4, true},
    };
    TRepFormDB ventana;
    std::vector<int> bands;
    std::vector<bool> closed;
    std::vector<QString> titles;
    qrd::TDesignDialog::SetShowHook([&](qrd::TDesignDialog& dialog) {
        // Typed once, before the first OK, so the title is already in the dialog when the first
        // two attempts fail; the report must still have none.
        dialog.findChild<QLineEdit*>(QStringLiteral("TitleEdit"))->setText(QStringLiteral("Empleados"));
        for (const Attempt& a : attempts) {
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("SqlEdit"))->setPlainText(a.sql);
            // click() runs the button's handlers before it returns, so the outcome can be read on
            // the next lines.
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            bands.push_back(ventana.QuickReport->BandCount());
            closed.push_back(dialog.ModalResult() == mrOk);
            titles.push_back(ventana.QuickReport->ReportTitle());
            // An accepted dialog is finished: pressing OK again would build the layout a second
            // time.
            if (dialog.ModalResult() == mrOk) break;
        }
        return dialog.ModalResult();
    });
    ventana.NewMIClick();
    qrd::TDesignDialog::SetShowHook({});
    vcl::MessageBoxes::SetAnswerer({});
    // Fewer than three means that a failing statement closed the dialog; the loop below also needs
    // all three.
    ASSERT_EQ(bands.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i], attempts[i].bands) << attempts[i].sql.toStdString();
        EXPECT_EQ(closed[i], attempts[i].closes) << attempts[i].sql.toStdString();
    }
    EXPECT_EQ(titles[0], QString()) << "a failed expert does not touch the report";
    EXPECT_EQ(boxes.size(), 2) << "each failure is told";
    TDesignQuickReport& r = *ventana.QuickReport;
    // OK was pressed three times, yet a single title band may exist: the failed attempts must not
    // leave theirs behind.
    int titleBands = 0;
    for (TQRCustomBand* band : r.BandList())
        titleBands += band->BandType() == rbTitle;
    EXPECT_EQ(titleBands, 1);
    ASSERT_EQ(ventana.QRepDesigner1->DataSets().size(), 1u) << "no query of a failed attempt is kept";
    EXPECT_EQ(r.DataSet(), ventana.QRepDesigner1->DataSets().front());
    EXPECT_EQ(r.ReportTitle(), QStringLiteral("Empleados"));
}

} // namespace
