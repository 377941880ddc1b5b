// The designer's report-options and queries dialogs, filled and answered through their show hook:
// what OK writes into the report and what Cancel leaves alone; queries tried on the demo database's
// main connection before they are kept, refused names and statements, the main query kept from
// deletion, and the confirmation of a deletion.

#include "platform/designer/DesignDialogs.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/designer/LayoutFile.h"
#include "platform/vcl/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace qrd;

// Opens the designer's dialogs with no user present and compares the report afterwards with what
// was entered. Run installs a callback as the dialog's show hook and calls the routine; the
// callback reads and fills widgets by object name, and its return value stands for the button
// pressed. Message boxes go to an answerer that notes their text in boxes and replies with answer.
// The hook and the answerer are static, so TearDown clears both after each test. The query tests
// add a live connection, and check the dialog's own list against the designer's queries.
class DesignDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
        // The answerer reads the member answer at the moment a box opens, so a test can set
        // another reply before each dialog. It holds this, which is why it must not outlive the
        // fixture.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            boxes << box.text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The last hook installed may hold references to locals of the test body, which are gone
        // by now.
        TDesignDialog::SetShowHook({});
        vcl::MessageBoxes::SetAnswerer({});
    }

    // Runs a routine with the hook doing what the user does in its dialog.
    template <class Routine> bool Run(Routine routine, std::function<TModalResult(TDesignDialog&)> user)
    {
        // The hook stays in place after the routine returns, until the next Run or TearDown
        // replaces it. The routine's own result is passed on unchanged: the tests expect true when
        // something was written and false when nothing was.
        TDesignDialog::SetShowHook(std::move(user));
        return routine();
    }

    // Declared before the designer, so it is destroyed after it: the designer holds a pointer to
    // this report from SetUp on.
    TDesignQuickReport report;
    TQRepDesigner designer;
    QStringList boxes;
    // The reply to every message box unless a test sets another, as the deletion test does with
    // mrYes and mrNo.
    int answer = mrOk;
};

// Looks a widget up by type and object name. It returns a value, so it cannot use gtest's ASSERT
// macros, which need a void function; a missing widget is reported by name and null is returned.
template <class W> W* Find(TDesignDialog& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// ---------------------------------------------------------------------------------------------
// Report options

TEST_F(DesignDialogsTest, ReportOptionsShowTheReportAndOkWritesEveryRow)
{
    // A reference to the report's own page, so the checks after the dialog read what OK wrote. The
    // starting values differ from those entered later, so a row that is not written shows up as a
    // failure.
    TQRPage& page = report.Page();
    page.SetPaperSize(A3);
    page.SetOrientation(poLandscape);
    page.SetTopMargin(100);
    report.SetReportTitle(QStringLiteral("Nómina"));
    report.SetOptions(FirstPageHeader);
    const bool written = Run(
        [&] { return DesignRoutines().EditReportOptions(&designer, &report); },
        [](TDesignDialog& d) {
            // What it shows.
            EXPECT_EQ(Find<QComboBox>(d, "PaperCombo")->currentText(), QStringLiteral("A3"));
            EXPECT_EQ(Find<QComboBox>(d, "OrientationCombo")->currentText(), QStringLiteral("Horizontal"));
            // The margin of 100 set above is in tenths, so the box shows 10.0 millimetres.
            EXPECT_EQ(Find<QDoubleSpinBox>(d, "TopMarginEdit")->value(), 10.0);
            EXPECT_EQ(Find<QLineEdit>(d, "TitleEdit")->text(), QStringLiteral("Nómina"));
            EXPECT_TRUE(Find<QCheckBox>(d, "FirstPageHeaderCheck")->isChecked());
            EXPECT_FALSE(Find<QCheckBox>(d, "LastPageFooterCheck")->isChecked());
            // What the user changes.
            Find<QComboBox>(d, "PaperCombo")->setCurrentText(QStringLiteral("Carta"));
            // Row 0 is the upright orientation: the page, landscape until now, must come out as
            // poPortrait.
            Find<QComboBox>(d, "OrientationCombo")->setCurrentIndex(0);
            // A half millimetre shows that the fraction survives the conversion: 12.5 becomes 125
            // tenths, and 15.5 for the right margin becomes 155.
            Find<QDoubleSpinBox>(d, "TopMarginEdit")->setValue(12.5);
            Find<QDoubleSpinBox>(d, "BottomMarginEdit")->setValue(8);
            Find<QDoubleSpinBox>(d, "LeftMarginEdit")->setValue(20);
            Find<QDoubleSpinBox>(d, "RightMarginEdit")->setValue(15.5);
            Find<QSpinBox>(d, "ColumnsEdit")->setValue(3);
            Find<QDoubleSpinBox>(d, "ColumnSpaceEdit")->setValue(4);
            Find<QLineEdit>(d, "FontNameEdit")->setText(QStringLiteral("Courier New"));
            Find<QSpinBox>(d, "FontSizeEdit")->setValue(12);
            Find<QLineEdit>(d, "TitleEdit")->setText(QStringLiteral("Contratos"));
            Find<QCheckBox>(d, "FirstPageHeaderCheck")->setChecked(false);
            Find<QCheckBox>(d, "LastPageFooterCheck")->setChecked(true);
            Find<QCheckBox>(d, "PrintIfEmptyCheck")->setChecked(false);
            return mrOk;
        });
    EXPECT_TRUE(written);
    // The row "Carta" of the combo stands for the paper size Letter.
    EXPECT_EQ(page.PaperSize(), Letter);
    EXPECT_EQ(page.Orientation(), poPortrait);
    // Millimetres in the dialog, tenths of a millimetre in the report.
    EXPECT_EQ(page.TopMargin(), 125);
    EXPECT_EQ(page.BottomMargin(), 80);
    EXPECT_EQ(page.LeftMargin(), 200);
    EXPECT_EQ(page.RightMargin(), 155);
    EXPECT_EQ(page.Columns(), 3);
    EXPECT_EQ(page.ColumnSpace(), 40);
    EXPECT_EQ(report.Font().Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(report.Font().Size(), 12);
    EXPECT_EQ(report.ReportTitle(), QStringLiteral("Contratos"));
    // One option is cleared and another set in the same pass, so neither a leftover flag nor a
    // lost one goes unnoticed.
    EXPECT_FALSE(report.HasOption(FirstPageHeader));
    EXPECT_TRUE(report.HasOption(LastPageFooter));
    EXPECT_FALSE(report.PrintIfEmpty());
}

// The widgets are changed before the dialog is cancelled, so the edits exist in the dialog and
// must stay there. A combo, a number and a text each get a value different from the report's.
TEST_F(DesignDialogsTest, ReportOptionsCancelledChangeNothing)
{
    report.Page().SetPaperSize(A4);
    report.Page().SetLeftMargin(100);
    report.SetReportTitle(QStringLiteral("Antes"));
    const bool written = Run([&] { return DesignRoutines().EditReportOptions(&designer, &report); },
                             [](TDesignDialog& d) {
                                 Find<QComboBox>(d, "PaperCombo")->setCurrentText(QStringLiteral("Oficio"));
                                 Find<QDoubleSpinBox>(d, "LeftMarginEdit")->setValue(30);
                                 Find<QLineEdit>(d, "TitleEdit")->setText(QStringLiteral("Después"));
                                 return mrCancel;
                             });
    EXPECT_FALSE(written);
    EXPECT_EQ(report.Page().PaperSize(), A4);
    EXPECT_EQ(report.Page().LeftMargin(), 100);
    EXPECT_EQ(report.ReportTitle(), QStringLiteral("Antes"));
}

// The cases lie on both sides of a limit of 10 mm for the width of a column and for what the
// margins leave. A4 is 210 by 297 mm and each margin starts at 10 mm. A right margin of 195 leaves
// 210 - 10 - 195 = 5 mm and is refused; a left margin of 190 leaves 10 and passes. Twenty columns
// share 190 mm at 9.5 each and are refused; nineteen get 10 each and pass. In landscape the height
// is 210, so a bottom margin of 195 also leaves 5.
TEST_F(DesignDialogsTest, ReportOptionsRefuseAPageNoLayoutFitsOnNamingTheValue)
{
    const struct {
        const char* name;
        const char* edit; // the box set, millimetres or a count
        // Held as a double for both kinds of box and cut to an int for the column count. The box
        // must be able to hold 2000, since the message is expected to name that very value.
        double value;
        const char* orientation;
        const char* shown; // part of the message, empty when accepted
    } cases[] = {
        {"left margin past the page", "LeftMarginEdit", 205, "Vertical", "izquierdo (205 mm)"},
        {"right margin leaves 5 mm", "RightMarginEdit", 195, "Vertical", "derecho (195 mm)"},
        {"top margin past the page", "TopMarginEdit", 2000, "Vertical", "superior (2000 mm)"},
        {"landscape, bottom too wide", "BottomMarginEdit", 195, "Horizontal", "inferior (195 mm)"},
        {"20 columns of 9.5 mm", "ColumnsEdit", 20, "Vertical", "20 columnas"},
        {"19 columns of 10 mm", "ColumnsEdit", 19, "Vertical", ""},
        {"a margin that leaves 10 mm", "LeftMarginEdit", 190, "Vertical", ""},
    };
    for (const auto& c : cases) {
        // Every round starts from the same page, because an accepted case writes to the report.
        // Without this the 19 columns of one case would still be there when the next one leaves
        // only 10 mm of width.
        report.Page().SetPaperSize(A4);
        report.Page().SetOrientation(poPortrait);
        report.Page().SetMargins(100);
        report.Page().SetColumns(1);
        report.Page().SetColumnSpace(0);
        // A copy, not a reference, so it keeps the values from before the dialog.
        const TQRPage before = report.Page();
        boxes.clear();
        bool closed = false;
        const bool written = Run([&] { return DesignRoutines().EditReportOptions(&designer, &report); },
                                 [&](TDesignDialog& d) {
                                     Find<QComboBox>(d, "OrientationCombo")->setCurrentText(c.orientation);
                                     // The column count sits in a QSpinBox and the margins in a
                                     // QDoubleSpinBox. Neither class derives from the other, so a
                                     // null result here means that the named box holds
                                     // millimetres.
                                     if (auto* box = d.findChild<QSpinBox*>(QLatin1String(c.edit)))
                                         box->setValue(int(c.value));
                                     else
                                         Find<QDoubleSpinBox>(d, c.edit)->setValue(c.value);
                                     // The button itself is clicked instead of just returning
                                     // mrOk, because the refusal happens on the click. A refused
                                     // click leaves ModalResult at something other than mrOk, and
                                     // the hook then answers mrCancel to end the dialog.
                                     d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                     closed = d.ModalResult() == mrOk;
                                     return closed ? mrOk : mrCancel;
                                 });
        const bool refused = *c.shown != 0;
        EXPECT_EQ(closed, !refused) << c.name;
        EXPECT_EQ(written, !refused) << c.name;
        if (refused) {
            // Fatal, because the next check reads boxes[0].
            ASSERT_EQ(boxes.size(), 1) << c.name;
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.shown)))
                << c.name << ": " << boxes[0].toStdString();
            EXPECT_EQ(report.Page().LeftMargin(), before.LeftMargin()) << c.name;
            EXPECT_EQ(report.Page().TopMargin(), before.TopMargin()) << c.name;
            EXPECT_EQ(report.Page().Columns(), before.Columns()) << c.name;
            EXPECT_EQ(report.Page().Orientation(), poPortrait) << c.name;
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << c.name;
            // The page's own check must agree with the dialog: what the dialog accepts, Unusable
            // has nothing to say about.
            EXPECT_TRUE(report.Page().Unusable().isEmpty()) << c.name;
        }
    }
}

// Builds the chain Detalle, Hija, Nieta, each hanging below the one before, and opens the dialog
// for the middle one. Choosing Nieta as the parent of Hija would close a loop.
TEST_F(DesignDialogsTest, AChildBandIsOfferedNoParentThatHangsBelowIt)
{
    auto* detail = new TQRDesignBand(&report, rbDetail);
    detail->setObjectName(QStringLiteral("Detalle"));
    auto* child = new TQRDesignChildBand(&report);
    child->setObjectName(QStringLiteral("Hija"));
    child->SetParentBand(detail);
    auto* grandChild = new TQRDesignChildBand(&report);
    grandChild->setObjectName(QStringLiteral("Nieta"));
    grandChild->SetParentBand(child);
    QStringList offered;
    // The result is ignored: the hook only collects the rows offered and cancels.
    Run([&] { return DesignRoutines().EditChildBandProperties(&designer, nullptr, child); },
        [&](TDesignDialog& d) {
            QComboBox* parents = Find<QComboBox>(d, "ParentBandCombo");
            for (int i = 0; i < parents->count(); ++i)
                offered << parents->itemText(i);
            return mrCancel;
        });
    // The blank row comes first and Detalle follows; Hija itself and Nieta are both left out.
    EXPECT_EQ(offered, (QStringList{QString(), QStringLiteral("Detalle")}));
    // Nor does the engine take one.
    EXPECT_THROW(child->SetParentBand(grandChild), EQRError);
    // The refused call must leave the earlier parent in place.
    EXPECT_EQ(child->ParentBand(), detail);
}

// ---------------------------------------------------------------------------------------------
// Queries

// The main connection "DBNuvrel" on the demo database of the private server.
class QueriesDialogTest : public DesignDialogsTest
{
protected:
    void SetUp() override
    {
        // The base part comes first: it sets the messages, the report and the answerer that the
        // dialogs rely on.
        DesignDialogsTest::SetUp();
        // GTEST_FAIL is fatal and returns from SetUp, and gtest then skips the test body, so no
        // query is tried without a server.
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            GTEST_FAIL() << "PGHOST is not set: start the server with scripts/pg start and eval "
                            "\"$(scripts/pg env)\"";
        const QByteArray database =
            qEnvironmentVariableIsEmpty("PGDATABASE") ? "nuvrel" : qgetenv("PGDATABASE");
        // The alias has to be written before the connection below refers to it by its section
        // name, demo.
        config.Write("aliases.ini", "[demo]\nDRIVER NAME=POSTGRESQL ANSI\nDATABASE NAME=" + database +
                                        "\nSERVER NAME=" + qgetenv("PGHOST") +
                                        "\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") + "\nQT PORT=" +
                                        qgetenv("PGPORT") + "\nQT DATABASE=" + database + "\n");
        main = std::make_unique<db::TDatabase>();
        // Queries kept in the dialog carry this same name as their DatabaseName, which ties them
        // to this connection.
        main->SetDatabaseName(QLatin1String(LayoutConnection));
        main->SetAliasName(QStringLiteral("demo"));
        // With the prompt off no login dialog waits for a user; the user name comes from the
        // parameters instead.
        main->LoginPrompt = false;
        main->Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");
    }

    // Types a query into the dialog and presses "Probar y guardar".
    static void Keep(TDesignDialog& d, const QString& name, const QString& sql, bool mainQuery = false)
    {
        // Every field is set on each call, since the dialog may still show the query handled
        // before.
        Find<QLineEdit>(d, "QueryNameEdit")->setText(name);
        Find<QPlainTextEdit>(d, "SqlEdit")->setPlainText(sql);
        Find<QCheckBox>(d, "MainCheck")->setChecked(mainQuery);
        // The statement is tried on this click: a good query appears in the list, a refused one
        // opens a message box.
        Find<QPushButton>(d, "KeepButton")->click();
    }

    // The names as the dialog's list shows them, in row order; names() gives the designer's side
    // for comparison.
    static QStringList Listed(TDesignDialog& d)
    {
        QStringList names;
        auto* list = Find<QListWidget>(d, "QueryList");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    // The hook answers mrOk whatever the callback did, so the result tells whether the queries
    // changed and not which button was pressed. An OK after nothing but refused queries gives
    // false.
    bool EditQueries(std::function<void(TDesignDialog&)> user)
    {
        return Run([&] { return DesignRoutines().EditReportDatabases(&designer, &report); },
                   [user = std::move(user)](TDesignDialog& d) {
                       user(d);
                       return mrOk;
                   });
    }

    QStringList names() const
    {
        QStringList list;
        for (TLayoutQuery* q : designer.DataSets())
            list << q->Name();
        return list;
    }

    // Declared before the connection, so it is destroyed after it and the connection never
    // outlives its configuration.
    TempConfig config;
    std::unique_ptr<db::TDatabase> main;
};

// Both queries are kept with the main box unticked, yet the first one must end up as the report's
// data set because there was no main query before it.
TEST_F(QueriesDialogTest, AQueryIsTriedOnTheServerBeforeItIsKeptAndTheFirstBecomesTheMain)
{
    const bool changed = EditQueries([this](TDesignDialog& d) {
        // The line break in the statement is there on purpose: choosing the query again must give
        // the text back with it.
        Keep(d, QStringLiteral("Empleados"), QStringLiteral("select cod_empl, ape_empl\nfrom bi_emple"));
        Keep(d, QStringLiteral("Contratos"), QStringLiteral("select nro_cont from nm_contr"));
        EXPECT_EQ(Listed(d), QStringList({"Empleados", "Contratos"}));
        // Choosing a query in the list shows it.
        Find<QListWidget>(d, "QueryList")->setCurrentRow(0);
        EXPECT_EQ(Find<QLineEdit>(d, "QueryNameEdit")->text(), QStringLiteral("Empleados"));
        EXPECT_EQ(Find<QPlainTextEdit>(d, "SqlEdit")->toPlainText(),
                  QStringLiteral("select cod_empl, ape_empl\nfrom bi_emple"));
        EXPECT_TRUE(Find<QCheckBox>(d, "MainCheck")->isChecked());
        Find<QListWidget>(d, "QueryList")->setCurrentRow(1);
        EXPECT_FALSE(Find<QCheckBox>(d, "MainCheck")->isChecked());
    });
    EXPECT_TRUE(changed);
    // A query that failed on the server would have opened a box; its text is printed to show why.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // Fatal, because the lines below index the first query.
    ASSERT_EQ(names(), QStringList({"Empleados", "Contratos"}));
    TLayoutQuery* employees = designer.DataSets()[0];
    EXPECT_EQ(report.DataSet(), employees);
    EXPECT_EQ(employees->DatabaseName(), QLatin1String(LayoutConnection));
    // The fields it will have, learnt from the server; the query itself stays closed.
    ASSERT_EQ(employees->FieldDefs().size(), 2u);
    EXPECT_EQ(employees->FieldDefs()[0].Name, QStringLiteral("cod_empl"));
    EXPECT_EQ(employees->FieldDefs()[1].Name, QStringLiteral("ape_empl"));
    EXPECT_FALSE(employees->Active());
}

// One good query is kept first, and every case then opens a new dialog on it. The first two cases
// use a valid statement, so only the name can be refused; the third has a valid name, so only the
// statement can. The last reuses the kept name with a failing statement.
TEST_F(QueriesDialogTest, RefusedNamesAndStatementsChangeNothing)
{
    const struct {
        const char* name;
        const char* sql;
        const char* box; // the start of the error shown
    } cases[] = {
        {"", "select 1", "Nombre de componente no válido: "},
        {"Dos palabras", "select 1", "Nombre de componente no válido: Dos palabras"},
        {"Mala", "select nada from tabla_que_no_existe", "Error activando la consulta: "},
        // A failing statement for a kept query leaves that query as it was.
        {"Empleados", "select cod_empl from tabla_que_no_existe", "Error activando la consulta: "},
    };
    EditQueries([](TDesignDialog& d) {
        Keep(d, QStringLiteral("Empleados"), QStringLiteral("select cod_empl from bi_emple"));
    });
    for (const auto& c : cases) {
        boxes.clear();
        const bool changed = EditQueries([&](TDesignDialog& d) {
            Keep(d, QString::fromUtf8(c.name), QString::fromUtf8(c.sql));
            EXPECT_EQ(Listed(d), QStringList{QStringLiteral("Empleados")}) << c.name;
        });
        EXPECT_FALSE(changed) << c.name;
        ASSERT_EQ(boxes.size(), 1) << c.name;
        // Only the start is compared, so whatever follows the colon may vary.
        EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(c.box))) << boxes[0].toStdString();
        EXPECT_EQ(names(), QStringList{QStringLiteral("Empleados")});
        EXPECT_EQ(designer.DataSets()[0]->SQLText(), QStringLiteral("select cod_empl from bi_emple"));
    }
}

// The query object must be the same one after the change, so that pointers to it, such as the
// report's data set, stay good. Its fields go from one to three, which shows they were learnt
// again from the new statement.
TEST_F(QueriesDialogTest, KeepingAnExistingNameChangesThatQueryInPlace)
{
    EditQueries([](TDesignDialog& d) {
        Keep(d, QStringLiteral("Empleados"), QStringLiteral("select cod_empl from bi_emple"));
    });
    TLayoutQuery* before = designer.DataSets()[0];
    EditQueries([](TDesignDialog& d) {
        Keep(d, QStringLiteral("Empleados"),
             QStringLiteral("select cod_empl, nom_empl, ape_empl from bi_emple"));
    });
    ASSERT_EQ(designer.DataSets().size(), 1u);
    EXPECT_EQ(designer.DataSets()[0], before);
    EXPECT_EQ(before->SQLText(), QStringLiteral("select cod_empl, nom_empl, ape_empl from bi_emple"));
    EXPECT_EQ(before->FieldDefs().size(), 3u);
    EXPECT_EQ(report.DataSet(), before);
}

// The cases run in order on the same two queries. The first two must delete nothing, otherwise row
// 1 would not be there for the last one.
TEST_F(QueriesDialogTest, TheMainQueryCannotBeDeletedAndOthersOnlyWhenConfirmed)
{
    EditQueries([](TDesignDialog& d) {
        Keep(d, QStringLiteral("Empleados"), QStringLiteral("select cod_empl from bi_emple"));
        Keep(d, QStringLiteral("Contratos"), QStringLiteral("select nro_cont from nm_contr"));
    });
    const struct {
        int row;
        // The first case says yes and still deletes nothing: for the main query the box only
        // informs.
        int answer;
        const char* box;
        QStringList left;
    } cases[] = {
        {0, mrYes, "No se puede borrar la base de datos principal del reporte!", {"Empleados", "Contratos"}},
        {1, mrNo, "Desea borrar la base de datos Contratos?", {"Empleados", "Contratos"}},
        {1, mrYes, "Desea borrar la base de datos Contratos?", {"Empleados"}},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // Set before the dialog opens, since the answerer reads it when the box appears.
        answer = c.answer;
        const bool changed = EditQueries([&](TDesignDialog& d) {
            // The row is chosen first because the deletion acts on the current query.
            Find<QListWidget>(d, "QueryList")->setCurrentRow(c.row);
            Find<QPushButton>(d, "DeleteButton")->click();
            EXPECT_EQ(Listed(d), c.left);
        });
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.box)});
        EXPECT_EQ(names(), c.left);
        // Only the last case leaves a single name, so a size of 1 means that something was
        // deleted.
        EXPECT_EQ(changed, c.left.size() == 1);
    }
    EXPECT_EQ(report.DataSet(), designer.DataSets()[0]);
}

} // namespace
