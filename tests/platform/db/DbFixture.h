#pragma once
// A configuration folder of its own for a test: NUVREL_CONFIG points at a temporary folder that
// holds the aliases.ini the test writes.

#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempConfig
{
public:
    TempConfig()
        : previous_(qgetenv("NUVREL_CONFIG")), hadPrevious_(qEnvironmentVariableIsSet("NUVREL_CONFIG"))
    {
        qputenv("NUVREL_CONFIG", dir_.path().toUtf8());
    }
    ~TempConfig()
    {
        if (hadPrevious_)
            qputenv("NUVREL_CONFIG", previous_);
        else
            qunsetenv("NUVREL_CONFIG");
    }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& text) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void MakeFolder(const QString& name) const { QDir(dir_.path()).mkpath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// The private server of scripts/pg (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSFILE): a test that
// needs it fails at once with how to start it; callers go on only without a fatal failure.
inline void RequireServer()
{
    if (qEnvironmentVariableIsEmpty("PGHOST"))
        GTEST_FAIL() << "PGHOST is not set: start the server with scripts/pg start and run "
                        "eval \"$(scripts/pg env)\" first";
}

// The lines of an alias of that server: PGDATABASE's database (else `fallbackDatabase`), on `port`.
inline QByteArray ServerAliasLines(const QByteArray& fallbackDatabase,
                                   const QByteArray& port = qgetenv("PGPORT"))
{
    const QByteArray database =
        qEnvironmentVariableIsEmpty("PGDATABASE") ? fallbackDatabase : qgetenv("PGDATABASE");
    return "DRIVER NAME=POSTGRESQL ANSI\nDATABASE NAME=" + database + "\nSERVER NAME=" + qgetenv("PGHOST") +
           "\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") + "\nQT PORT=" + port +
           "\nQT DATABASE=" + database + "\n";
}

// A database of the alias as the cluster's administrator; the password comes from PGPASSFILE.
inline void AsAdministrator(db::TDatabase& database, const QString& name, const QString& alias)
{
    database.SetDatabaseName(name);
    database.SetAliasName(alias);
    database.LoginPrompt = false;
    database.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");
}
