// The report wizard over the demo database, signed in as ANA: its window driven page by page, the
// report it builds, the preview, the help file while its window is active, refused and modifying
// statements.

#include "platform/wizard/SRW.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The order is by ape_empl, not by tip_cont, so grouping by tip_cont has to rearrange the rows and
// still keep this order inside each group. The semicolon at the end has to be accepted as typed.
const char* const contractsSQL =
    "select e.cod_empr, e.cod_empl, e.ape_empl, c.nro_cont, c.tip_cont, c.por_remu\n"
    "  from bi_emple e join nm_contr c on c.cod_empr = e.cod_empr and c.cod_empl = e.cod_empl\n"
    " where e.cod_empr = 4 order by e.ape_empl, c.nro_cont;";

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_FAIL leaves SetUp and the test body is not run. TearDown still is, which works
        // because form and app are then null and resetting them does nothing.
        if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
            GTEST_FAIL() << "PGHOST or NUVREL_CONFIG is not set: start the server with scripts/pg start and "
                            "run eval \"$(scripts/pg env)\" first";
        app = std::make_unique<TApplication>();
        app->SetTitle(QStringLiteral("Nuvrel - Generador de Reportes"));
        // Answers every box at once, so an unexpected error cannot block the run. Tests that
        // expect no trouble check that shown is empty.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown.push_back(box);
            return mrOk;
        });
        main.SetDatabaseName(QStringLiteral("DBNuvrel"));
        main.SetAliasName(QStringLiteral("nuvrel7"));
        // Name and password are given as parameters, so connecting needs no sign-in dialog.
        main.LoginPrompt = false;
        main.Params() << QStringLiteral("USER NAME=ANA") << QStringLiteral("PASSWORD=ana2024");
        form = std::make_unique<QWidget>();
        form->setWindowTitle(QStringLiteral("Principal"));
        // A plain pointer, because the component goes with the form it is given. After
        // form.reset() it must not be used.
        srw = new TSRW(form.get());
        form->show();
    }

    void TearDown() override
    {
        // The hook set by FinishAndRead refers to local variables of that function, so it must not
        // outlast the test.
        TQRPreviewForm::SetShowHook(nullptr);
        vcl::MessageBoxes::SetAnswerer({});
        // Widgets go first, while the application object they were created under still exists.
        form.reset();
        app.reset();
    }

    // Activates the component and waits until its window really has the focus, because the help
    // file in force depends on that. It returns a pointer, so it cannot use fatal assertions;
    // callers check the result with ASSERT_TRUE.
    TSRWWindow* Open()
    {
        srw->SetActive(true);
        TSRWWindow* window = srw->Window();
        EXPECT_TRUE(window);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    // Finds a control of the window by its object name and its type. If there is none, the failure
    // names it and null comes back.
    template <class T> T* Child(TSRWWindow* window, const char* name)
    {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }

    // Presses the wizard's own button with the mouse, so leaving a page goes through the same
    // checks as for a person.
    static void Click(TSRWWindow* window, QWizard::WizardButton which)
    {
        QTest::mouseClick(window->button(which), Qt::LeftButton);
    }

    void TypeStatement(TSRWWindow* window, const QString& sql)
    {
        // The radio button makes the typed text the source of the report instead of the table
        // chosen in the list.
        Child<QRadioButton>(window, "OrigenSentencia")->setChecked(true);
        Child<QPlainTextEdit>(window, "Sentencia")->setPlainText(sql);
    }

    // Leaves checked only the fields named, in that order (the list's up button moves them).
    void ChooseFields(TSRWWindow* window, const QStringList& names)
    {
        auto* list = Child<QListWidget>(window, "Campos");
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked
                                                                               : Qt::Unchecked);
        auto* up = Child<QPushButton>(window, "Subir");
        // Fills the rows from the top, so rows above target are already settled. With the list
        // cod_empr, cod_empl, ape_empl, nro_cont, tip_cont, por_remu and the names ape_empl,
        // cod_empl, tip_cont, por_remu, the first climbs from row 2 to 0, the next from 2 to 1,
        // then 4 to 2 and 5 to 3.
        for (int target = 0; target < names.size(); ++target) {
            const auto found = list->findItems(names[target], Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << names[target].toStdString();
            list->setCurrentItem(found.first());
            // Ends only if each click on the button moves the item up and keeps it the current
            // one.
            while (list->currentRow() > target)
                QTest::mouseClick(up, Qt::LeftButton);
        }
    }

    // Runs a statement over the test's own connection and returns the first field of its first
    // row. The tests use it to get expected values from the data instead of fixing them in code.
    QVariant Scalar(const QString& sql)
    {
        db::TQuery query;
        query.SetDatabase(&main);
        query.SQL() << sql;
        query.Open();
        return query.Fields(0)->Value();
    }

    // Previews the report of the current pages; the preview's pages saved as text (and the window as a
    // picture beside the build, for a look).
    QByteArray FinishAndRead(TSRWWindow* window, int* pages = nullptr, const QString& picture = QString())
    {
        QByteArray text;
        int shownPreviews = 0;
        // The hook runs in place of the usual showing of the preview, inside the click on Finish
        // below. That is why it may refer to local variables, and why text is filled when the
        // click returns. It calls show(), which does not block.
        TQRPreviewForm::SetShowHook([&](TQRPreviewForm& preview) {
            ++shownPreviews;
            if (pages) *pages = preview.PageCount();
            preview.resize(900, 700);
            preview.show();
            preview.ZoomToWidth();
            if (!picture.isEmpty()) preview.grab().save(QStringLiteral(NUVREL_BINARY_DIR "/") + picture);
            const QString file = dir.filePath(QStringLiteral("reporte.txt"));
            preview.SaveTo(FilterClass<TQRAsciiExportFilter>(), file);
            QFile saved(file);
            if (saved.open(QIODevice::ReadOnly)) text = saved.readAll();
        });
        Click(window, QWizard::FinishButton);
        // If the wizard reports an error instead, the hook is not called: the count stays 0 and
        // the text is empty.
        EXPECT_EQ(shownPreviews, 1);
        return text;
    }

    // Keeps the order of the report's band list. Callers take the first band with at(0), which
    // throws if there is none, so a missing band fails the test.
    std::vector<TQRCustomBand*> BandsOfType(TQuickRep& report, TQRBandType type)
    {
        std::vector<TQRCustomBand*> bands;
        for (TQRCustomBand* band : report.BandList())
            if (band->BandType() == type) bands.push_back(band);
        return bands;
    }

    // Picks the controls of one class, or of a class derived from it, in the order of the band's
    // list, and skips the others.
    template <class T> static std::vector<T*> ControlsOf(TQRCustomBand* band)
    {
        std::vector<T*> controls;
        for (TQRPrintable* control : band->ControlList())
            if (auto* c = qobject_cast<T*>(control)) controls.push_back(c);
        return controls;
    }

    std::unique_ptr<TApplication> app;
    std::vector<vcl::MessageRecord> shown;
    db::TDatabase main;
    std::unique_ptr<QWidget> form;
    TSRW* srw = nullptr;
    QTemporaryDir dir;
};

TEST_F(WizardTest, OffersTheTablesTheUserMayRead)
{
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Shazam Wizard Report : Untitled"));
    auto* tables = Child<QComboBox>(window, "Tablas");
    QStringList offered;
    for (int i = 0; i < tables->count(); ++i)
        offered << tables->itemText(i);
    for (const char* readable : {"bi_emple", "nm_contr", "gn_rmenu"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(readable))) << readable;
    // Granted only to the internal account.
    EXPECT_FALSE(offered.contains(QStringLiteral("gn_psegu")));
    // Reading the list of tables must not bring up an error box.
    EXPECT_TRUE(shown.empty());
    window->grab().save(QStringLiteral(NUVREL_BINARY_DIR "/wizard-page1.png"));
}

TEST_F(WizardTest, BuildsAGroupedTabularReportOverATypedStatement)
{
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    TypeStatement(window, QString::fromLatin1(contractsSQL));
    Click(window, QWizard::NextButton);
    // A statement that is refused leaves the wizard on its first page, and the steps below would
    // then act on the wrong page.
    ASSERT_EQ(window->currentId(), TSRWWindow::PageFields);
    ChooseFields(window, {"ape_empl", "cod_empl", "tip_cont", "por_remu"});
    window->grab().save(QStringLiteral(NUVREL_BINARY_DIR "/wizard-page2.png"));
    Click(window, QWizard::NextButton);
    // tip_cont stays a column of the report as well as being its group, as the lists of captions
    // and fields below show.
    Child<QComboBox>(window, "Grupo")->setCurrentText(QStringLiteral("tip_cont"));
    Click(window, QWizard::NextButton);
    ASSERT_EQ(window->currentId(), TSRWWindow::PageLayout);
    Child<QRadioButton>(window, "Horizontal")->setChecked(true);
    Child<QLineEdit>(window, "Titulo")->setText(QStringLiteral("Contratos por tipo"));
    window->grab().save(QStringLiteral(NUVREL_BINARY_DIR "/wizard-page4.png"));

    int pages = 0;
    const QByteArray text = FinishAndRead(window, &pages, QStringLiteral("wizard-preview.png"));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    ASSERT_TRUE(window->Report());
    EXPECT_TRUE(srw->Active()); // the window stays for another try

    TQuickRep& report = window->Report()->Report();
    EXPECT_EQ(report.Page().Orientation(), poLandscape);
    EXPECT_EQ(report.Page().PaperSize(), Letter);
    EXPECT_EQ(report.ReportTitle(), QStringLiteral("Contratos por tipo"));
    std::vector<TQRBandType> types;
    for (TQRCustomBand* band : report.BandList())
        types.push_back(band->BandType());
    // The whole list is compared, so an extra, missing or misplaced band fails too.
    EXPECT_EQ(types, (std::vector<TQRBandType>{rbTitle, rbColumnHeader, rbGroupHeader, rbDetail,
                                               rbGroupFooter, rbSummary, rbPageFooter}));
    auto* group = qobject_cast<TQRGroup*>(BandsOfType(report, rbGroupHeader).at(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Expression(), QStringLiteral("tip_cont"));
    ASSERT_EQ(ControlsOf<TQRExpr>(group).size(), 1u);
    // The heading is an expression that prints the field's name and value; STR turns the value
    // into text so that it can be joined.
    EXPECT_EQ(ControlsOf<TQRExpr>(group)[0]->Expression(), QStringLiteral("'tip_cont: ' + STR(tip_cont)"));
    // The footer has to be tied to its group, because the count and the sum it prints are those of
    // the group.
    EXPECT_EQ(group->FooterBand(), BandsOfType(report, rbGroupFooter).at(0));
    QStringList captions, dataFields;
    for (TQRLabel* label : ControlsOf<TQRLabel>(BandsOfType(report, rbColumnHeader).at(0)))
        captions << label->Caption();
    for (TQRDBText* field : ControlsOf<TQRDBText>(BandsOfType(report, rbDetail).at(0)))
        dataFields << field->DataField();
    EXPECT_EQ(captions, (QStringList{"ape_empl", "cod_empl", "tip_cont", "por_remu"}));
    EXPECT_EQ(dataFields, captions);
    QStringList footer;
    for (TQRExpr* expr : ControlsOf<TQRExpr>(group->FooterBand()))
        footer << expr->Expression();
    // The footer counts the records and adds up por_remu; no other chosen field gets a sum.
    EXPECT_EQ(footer, (QStringList{"'Registros: ' + STR(COUNT)", "SUM(por_remu)"}));
    EXPECT_EQ(ControlsOf<TQRSysData>(BandsOfType(report, rbPageFooter).at(0)).back()->Data(), qrsPageNumber);

    // The previewed pages: groups in order with their counts and sums, the base's order kept inside.
    EXPECT_GT(pages, 1);
    // A form feed stands between two pages and not after the last, so three pages have two of
    // them.
    EXPECT_EQ(text.count('\x0c'), pages - 1);
    EXPECT_TRUE(text.contains("Contratos por tipo"));
    // Returns where the heading of a group first appears, or -1. The text is read as Latin-1, one
    // character per byte, so the position also holds for the byte array searched further down.
    const auto groupAt = [&](const char* type) {
        return static_cast<int>(QString::fromLatin1(text).indexOf(
            QRegularExpression(QStringLiteral("tip_cont: %1").arg(QLatin1String(type)))));
    };
    const int fi = groupAt("FI");
    const int in = groupAt("IN");
    const int ob = groupAt("OB");
    // Also catches a missing heading, since a -1 in any of the three places breaks the chain.
    EXPECT_TRUE(fi >= 0 && fi < in && in < ob) << text.left(3000).toStdString();
    // The three counts add up to the 120 of the total line. That line writes "registros" with a
    // small letter, so it is not counted here. Each footer has to appear exactly once.
    EXPECT_EQ(text.count("Registros: 60"), 1);
    EXPECT_EQ(text.count("Registros: 40"), 1);
    EXPECT_EQ(text.count("Registros: 20"), 1);
    EXPECT_TRUE(text.contains("6,000.00") && text.contains("4,000.00") && text.contains("2,000.00"));
    EXPECT_TRUE(text.contains("Total de registros: 120"));
    // The last page has to carry its own number, which equals the page count.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1").arg(pages).toLatin1()));
    // Asks the database for the row that should open the FI group, using the order of the typed
    // statement. Its name then has to appear after the FI heading and before the IN heading, which
    // shows that grouping kept the order inside.
    const QString first =
        Scalar(QStringLiteral(
                   "select e.ape_empl from bi_emple e join nm_contr c on c.cod_empr = e.cod_empr and "
                   "c.cod_empl = e.cod_empl where e.cod_empr = 4 and c.tip_cont = 'FI' "
                   "order by e.ape_empl, c.nro_cont limit 1"))
            .toString();
    const int firstAt = static_cast<int>(text.indexOf(first.toLatin1(), fi));
    EXPECT_TRUE(firstAt > fi && firstAt < in) << first.toStdString();
    // Neither reading the fields nor printing may leave a transaction open on the connection.
    EXPECT_FALSE(main.InTransaction());
}

TEST_F(WizardTest, BuildsAColumnarReportOverAChosenTable)
{
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    Child<QComboBox>(window, "Tablas")->setCurrentText(QStringLiteral("nm_contr"));
    Click(window, QWizard::NextButton);
    ChooseFields(window, {"cod_empl", "fec_ingr", "tip_cont"});
    // The second click passes the group page without a choice, so the report has no group bands.
    Click(window, QWizard::NextButton);
    Click(window, QWizard::NextButton);
    Child<QRadioButton>(window, "Columnar")->setChecked(true);
    // The title is proposed from the table chosen on the first page.
    EXPECT_EQ(Child<QLineEdit>(window, "Titulo")->text(), QStringLiteral("nm_contr"));
    const QByteArray text = FinishAndRead(window);
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    ASSERT_TRUE(window->Report());

    TQuickRep& report = window->Report()->Report();
    EXPECT_EQ(report.Page().Orientation(), poPortrait);
    // In this layout the captions, each with a colon, stand beside the fields in the detail band,
    // so there is no column header.
    EXPECT_TRUE(BandsOfType(report, rbColumnHeader).empty());
    EXPECT_TRUE(BandsOfType(report, rbGroupHeader).empty());
    TQRCustomBand* detail = BandsOfType(report, rbDetail).at(0);
    QStringList captions, dataFields;
    for (TQRLabel* label : ControlsOf<TQRLabel>(detail))
        captions << label->Caption();
    for (TQRDBText* field : ControlsOf<TQRDBText>(detail))
        dataFields << field->DataField();
    EXPECT_EQ(captions, (QStringList{"cod_empl:", "fec_ingr:", "tip_cont:"}));
    EXPECT_EQ(dataFields, (QStringList{"cod_empl", "fec_ingr", "tip_cont"}));
    // The wizard selects the checked fields, by quoted name and in their order, from the source
    // put in parentheses. The source stands on lines of its own, so a -- comment at its end could
    // not swallow the closing parenthesis.
    EXPECT_EQ(
        window->Report()->Query().SQL().join(u'\n'),
        QStringLiteral("select \"cod_empl\" as \"cod_empl\", \"fec_ingr\" as \"fec_ingr\", \"tip_cont\" as "
                       "\"tip_cont\" from (\nselect * from \"public\".\"nm_contr\"\n) as consulta"));
    const int contracts = Scalar(QStringLiteral("select count(*) from nm_contr")).toInt();
    EXPECT_TRUE(text.contains("Total de registros: " + QByteArray::number(contracts)));
    // Captions are part of the detail band, so this one is printed once for each record.
    EXPECT_EQ(text.count("fec_ingr:"), contracts);
}

// A column name the report's expressions cannot hold is reached through a name of its own.
TEST_F(WizardTest, GroupsByAColumnWithAnAwkwardName)
{
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    TypeStatement(window, QStringLiteral("select tip_cont as \"Tipo de contrato\", cod_empl from nm_contr "
                                         "where cod_empr = 4"));
    Click(window, QWizard::NextButton);
    // No field is unchecked here, so both columns go into the report.
    Click(window, QWizard::NextButton);
    Child<QComboBox>(window, "Grupo")->setCurrentText(QStringLiteral("Tipo de contrato"));
    // Finish is pressed on the group page already, so the layout page is never visited and keeps
    // its defaults.
    const QByteArray text = FinishAndRead(window);
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    ASSERT_TRUE(window->Report());
    TQuickRep& report = window->Report()->Report();
    auto* group = qobject_cast<TQRGroup*>(BandsOfType(report, rbGroupHeader).at(0));
    ASSERT_TRUE(group);
    // "Tipo de contrato" has blanks and cannot stand in an expression, so the expression uses
    // campo1. The printed heading still shows the real name.
    EXPECT_EQ(group->Expression(), QStringLiteral("campo1"));
    EXPECT_TRUE(
        QString::fromLatin1(text).contains(QRegularExpression(QStringLiteral("Tipo de contrato: FI"))));
    // One footer for each value of the group: three kinds of contract, so three groups.
    EXPECT_EQ(text.count("Registros: "), 3);
}

TEST_F(WizardTest, HelpFileWhileTheWizardWindowIsActive)
{
    app->SetHelpFile(QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
    QString opened;
    int context = 0;
    // Stands in for the real help viewer: it notes what was asked for and returns true, as if the
    // file had been opened.
    app->SetHelpOpener([&](const QString& file, int topic) {
        opened = file;
        context = topic;
        return true;
    });
    EXPECT_FALSE(srw->Active());
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(srw->Active());
    EXPECT_EQ(app->HelpFile(), QStringLiteral("SRWHELP.HLP"));
    Click(window, QWizard::HelpButton);
    // The opener is given the name as a local path, while HelpFile() keeps it as it was set.
    EXPECT_EQ(opened, vcl::LocalPath(QStringLiteral("SRWHELP.HLP")));
    EXPECT_EQ(context, 1033);

    // Opening again while open changes nothing.
    srw->Execute();
    EXPECT_EQ(srw->Window(), window);

    // Another window of the same application takes the focus. The wizard stays open, yet the
    // application's own help file has to be in force again.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation is reported later by the window system, so the help file can be checked only
    // after waiting.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(app->HelpFile(), QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(app->HelpFile(), QStringLiteral("SRWHELP.HLP"));

    // Closing the window deactivates the component and gives the file back.
    const QPointer<TSRWWindow> closed(window);
    Click(window, QWizard::CancelButton);
    // The component is inactive as soon as the click returns. The window object itself may go
    // later, which is why the check below waits for it.
    EXPECT_FALSE(srw->Active());
    EXPECT_EQ(srw->Window(), nullptr);
    EXPECT_EQ(app->HelpFile(), QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
    EXPECT_TRUE(WaitUntil([&] { return closed.isNull(); })) << "the closed window stays";
    TSRWWindow* again = Open();
    ASSERT_TRUE(again);
    EXPECT_EQ(app->HelpFile(), QStringLiteral("SRWHELP.HLP"));
    // Destroys the form while the wizard window is active, without closing it first. srw is gone
    // after this, so only the application is asked.
    form.reset(); // the window goes with its form
    EXPECT_EQ(app->HelpFile(), QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
}

struct RefusedCase {
    const char* name;
    const char* sql;
    const char* message; // a part of the error shown
};
// Found by GoogleTest when it describes a parameter; without it a failure would show the bytes of
// the struct.
void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedStatementTest : public WizardTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedStatementTest, ShowsWhyAndStaysOnTheStatement)
{
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    TypeStatement(window, QString::fromUtf8(GetParam().sql));
    Click(window, QWizard::NextButton);
    EXPECT_EQ(window->currentId(), TSRWWindow::PageStatement);
    EXPECT_TRUE(srw->Active());
    // Exactly one box: the refusal is reported once, and nothing else is.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(GetParam().message)))
        << shown[0].text.toStdString();
    // PostgreSQL refuses further statements in a transaction that has failed, so it has to be
    // rolled back before the user tries again.
    EXPECT_FALSE(main.InTransaction());
}

// The carriage return in the first message separates the wizard's own sentence from the server's.
// "  ;  " holds no statement once blanks and semicolon are gone, so its message is the wizard's
// own. The case names become test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Wizard, RefusedStatementTest,
    ::testing::Values(RefusedCase{"UnknownColumn", "select nada from bi_emple",
                                  "La sentencia no se pudo ejecutar.\rcolumn \"nada\" does not exist"},
                      RefusedCase{"NotGranted", "select * from gn_psegu", "permission denied"},
                      RefusedCase{"RepeatedColumn",
                                  "select e.cod_empr, c.cod_empr from bi_emple e, gn_empre c",
                                  "column reference \"cod_empr\" is ambiguous"},
                      RefusedCase{"Empty", "  ;  ", "Escriba una sentencia SELECT."}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModifyingCase {
    const char* name;
    const char* sql;
    bool runs; // what it writes is allowed in a read-only transaction: only the rollback undoes it
};
void PrintTo(const ModifyingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModifyingStatementTest : public WizardTest, public ::testing::WithParamInterface<ModifyingCase>
{
};

// ANA may add catalogue rows; nothing the wizard runs changes a row or leaves an object behind.
TEST_P(ModifyingStatementTest, ChangesNothing)
{
    // Packs two counts into one number, so a single query watches both: 30 menu rows and 2 large
    // objects give 3000002. A change in either one changes the result.
    const QString counts = QStringLiteral("select (select count(*) from gn_rmenu) * 100000 + "
                                          "(select count(*) from pg_largeobject_metadata)");
    const qint64 before = Scalar(counts).toLongLong();
    TSRWWindow* window = Open();
    ASSERT_TRUE(window);
    TypeStatement(window, QString::fromUtf8(GetParam().sql));
    Click(window, QWizard::NextButton);
    // The statement that runs creates a large object for each of its 60 rows, and the report is
    // still printed in full.
    if (GetParam().runs) {
        ASSERT_EQ(window->currentId(), TSRWWindow::PageFields);
        const QByteArray text = FinishAndRead(window);
        EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
        EXPECT_TRUE(text.contains("Total de registros: 60"));
    } else {
        EXPECT_EQ(window->currentId(), TSRWWindow::PageStatement);
        ASSERT_EQ(shown.size(), 1u);
        // The headline is the wizard's; what follows it depends on why the server refused, so only
        // the start is compared.
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("La sentencia no se pudo ejecutar.\r")));
    }
    EXPECT_TRUE(srw->Active());
    // Checked before counting again: with no transaction open, the counts below show what has
    // really stayed in the database.
    EXPECT_FALSE(main.InTransaction());
    EXPECT_EQ(Scalar(counts).toLongLong(), before);
}

// The first two return rows although they modify data, so having a result is not enough for a
// statement to be accepted. The third is a plain SELECT whose function call does the writing.
INSTANTIATE_TEST_SUITE_P(
    Wizard, ModifyingStatementTest,
    ::testing::Values(
        ModifyingCase{"Delete", "delete from gn_rmenu where cod_menu > 0 returning cod_menu", false},
        ModifyingCase{"InsertInWith",
                      "with n as (insert into gn_rmenu (cod_menu, tip_opci, nom_menu) values (-7, 'M', 'x') "
                      "returning cod_menu) select * from n",
                      false},
        ModifyingCase{"LargeObjects", "select lo_create(0) as objeto from bi_emple where cod_empr = 4",
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
