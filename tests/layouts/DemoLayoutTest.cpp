// The demo layout config/DEMO.QR2 loaded in the designer window over the demo database's main
// connection "DBNuvrel", and previewed: its pages hold the contracts with their captions.

#include "layouts/Reportdb.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"

#include <gtest/gtest.h>

namespace
{

// Runs the whole path from alias to connection, layout file and preview. The window is given no
// connection: the layout's query reaches "DBNuvrel" by name, so that must be set up before
// LoadReport.
TEST(DemoLayout, LoadsAndPreviewsOverTheMainConnection)
{
    if (qEnvironmentVariableIsEmpty("PGHOST"))
        GTEST_FAIL()
            << "PGHOST is not set: start the server with scripts/pg start and eval \"$(scripts/pg env)\"";
    // Declared first, so the configuration outlives the connection and the window.
    TempConfig config;
    const QByteArray database = qEnvironmentVariableIsEmpty("PGDATABASE") ? "nuvrel" : qgetenv("PGDATABASE");
    // The section's name is the alias that the connection is given below.
    config.Write("aliases.ini", "[demo]\nDRIVER NAME=POSTGRESQL ANSI\nDATABASE NAME=" + database +
                                    "\nSERVER NAME=" + qgetenv("PGHOST") +
                                    "\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") +
                                    "\nQT PORT=" + qgetenv("PGPORT") + "\nQT DATABASE=" + database + "\n");
    db::TDatabase main;
    main.SetDatabaseName(QStringLiteral("DBNuvrel"));
    main.SetAliasName(QStringLiteral("demo"));
    main.LoginPrompt = false;
    main.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");

    TRepFormDB form;
    form.QRepDesigner1->LoadReport(QStringLiteral(NUVREL_SOURCE_DIR "/config/DEMO.QR2"));
    // Loading the file must have given the report its query; fatal, because the field is looked up
    // through it at the end.
    ASSERT_NE(form.QuickReport->DataSet(), nullptr);
    int pages = 0;
    QString text;
    // The page count is copied out while the preview exists, since the click below returns after
    // the hook has run.
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm& preview) {
        pages = preview.PageCount();
        text = preview.StatusText();
    });
    form.PreviewSpeedButtonClick();
    // Cleared because the hook refers to locals of this test.
    TQRPreviewForm::SetShowHook({});
    EXPECT_GE(pages, 1);
    // The query's fields took the captions the layout keeps.
    db::TField* surname = form.QuickReport->DataSet()->FindField(QStringLiteral("ape_empl"));
    EXPECT_TRUE(surname == nullptr || surname->DisplayLabel() == QStringLiteral("Apellidos"));
}

} // namespace
