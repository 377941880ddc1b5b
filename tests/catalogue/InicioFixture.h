/*
 * Gives a test its own TApplication and main window, and answers message boxes without a user.
 * SetUp() makes the application and empties the session's globals, but the window appears only
 * when the test calls start(), which returns what FormCreate() gives. Boxes gather in shown_ until
 * the test clears it. admin() works over a separate connection, so a test can change data beside
 * the window. TearDown() undoes it all in reverse order.
 */
#pragma once
// The main window started against the demo database, with every message box answered and kept.

#include "catalogue/UGnRepor.h"
#include "common/Sesion.h"
#include "platform/db/Session.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "security/Unvmenu.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class InicioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
            GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
        app_ = std::make_unique<TApplication>();
        app_->SetTitle(QStringLiteral("Nuvrel - Generador de Reportes"));
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            // Called once the box is already in shown_ and before it is answered, so a test can
            // look at the window while the box is up.
            if (onBox_) onBox_(box);
            return box.customButtons.isEmpty() ? int(mrOk) : vcl::CustomButtonResult(0);
        });
        gCuentaInterna = LeerCuentaInterna();
        // These globals outlive a test; without the reset the user of one would carry over to the
        // next.
        gUsuario.clear();
        gTipoUsuario.clear();
        gEmpresa.clear();
        gNombreRed.clear();
        gPermisos = {};
    }

    void TearDown() override
    {
        // The window goes while the application and the answerer still exist, so a box shown on
        // closing is answered too.
        window_.reset();
        vcl::MessageBoxes::SetAnswerer({});
        app_.reset();
    }

    std::optional<int> start(const QStringList& arguments)
    {
        // The new window is built before the old one is released. A test that logs in twice resets
        // window_ first.
        window_ = std::make_unique<TFrmGnRepor>(arguments);
        return window_->FormCreate();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const auto& box : shown_)
            all << box.text;
        return all;
    }

    // Runs statements as the cluster's administrator (its password comes from PGPASSFILE).
    static void admin(const QStringList& statements)
    {
        {
            // The inner block ends the life of db and its queries before removeDatabase(), which
            // Qt requires for a connection to be removed cleanly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            db.setHostName(qEnvironmentVariable("PGHOST"));
            db.setPort(qEnvironmentVariable("PGPORT").toInt());
            db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
            db.setUserName(qEnvironmentVariable("PGUSER"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    }

    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TFrmGnRepor> window_;
    std::vector<vcl::MessageRecord> shown_;
    std::function<void(const vcl::MessageRecord&)> onBox_;
    // Timers of a test run in its own context, so that none outlives the test.
    QObject context_;
};
