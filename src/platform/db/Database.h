#pragma once
// A database connection on an alias of the session (the BDE TDatabase). Each one is its own Qt
// connection under a unique connection name. The user name and the password reach the driver as
// its fields, never inside a connection string, and never appear in an error text.
//
// Open: BeforeConnect (may change AliasName), then the login list ("USER NAME=..." from Params or
// the alias, "PASSWORD=..." from Params), handed to OnLogin when LoginPrompt is on, then the
// connection. A "STANDARD" alias only resolves its folder of local tables (Directory()).

#include "platform/db/PgCursor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db
{

class TQuery;
class TSession;
struct TAliasSettings;

class TDatabase
{
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // The name queries use to find this database (unique in the session, without regard to case).
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    const QString& AliasName() const { return aliasName_; }
    void SetAliasName(const QString& alias); // while closed
    // The BDE driver name of the alias ("POSTGRESQL ANSI", "STANDARD", ...).
    QString DriverName() const;
    bool IsSQLBased() const;

    bool LoginPrompt = true;
    // Results fetched on demand (TQuery::FetchOnDemand) read through a second connection, opened
    // at login with the same user, each in a snapshot transaction of its own while it is open: the
    // server then makes the rows as they are read, where a cursor it holds past its transaction
    // must store the whole result before the first row. Without that connection (or while a
    // result has it) they use such a held cursor on this one.
    bool OwnReadingConnection = false;
    // The reading connection while it is open, else null.
    PGconn* ReadingConnection() const { return reading_.connection; }
    // "USER NAME=..." and "PASSWORD=..." used at login when no OnLogin replaces them.
    QStringList& Params() { return params_; }

    std::function<void(TDatabase*)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    // Sets or replaces "USER NAME" and "PASSWORD" in the list (see SetLoginValue).
    std::function<void(TDatabase*, QStringList& loginParams)> OnLogin;

    // EDBEngineError with the server's text when the server refuses or cannot be reached.
    void Open();
    void Close();
    bool Connected() const { return connected_; }
    void SetConnected(bool connected) { connected ? Open() : Close(); }

    // Transactions connect first when needed.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // The folder of local tables of a "STANDARD" alias, once open.
    const QString& Directory() const { return directory_; }
    // The Qt connection (invalid before the first Open); the handle other libraries need.
    QSqlDatabase Connection() const;
    const QString& ConnectionName() const { return connectionName_; }
    // Whether statements take "$1" marks (PostgreSQL) rather than "?".
    bool UsesNumberedMarks() const;

    // The open queries on this database; they close with it.
    int DataSetCount() const;

private:
    friend class TQuery;
    friend class TSession;
    void attach(TQuery* query);
    void detach(TQuery* query);
    void checkInactive(const char* what) const;
    void openLocal(const TAliasSettings& alias);
    void openServer(const TAliasSettings& alias);
    void openReadingConnection(const QSqlDatabase& main, const QString& password);
    void closeReadingConnection();
    QString readingConnectionName() const;
    QStringList loginParams(const TAliasSettings& alias);
    void endTransaction(bool commit);

    TSession* session_;
    QString databaseName_;
    QString aliasName_;
    QStringList params_;
    QString connectionName_;
    TReadingConnection reading_;
    QString directory_;
    bool connected_ = false;
    bool inTransaction_ = false;
    std::vector<TQuery*> dataSets_;
};

// Sets the "NAME=value" line of a parameter list, replacing one of that name (any letter case).
void SetLoginValue(QStringList& params, const QString& name, const QString& value);

} // namespace db
