/*
 * Opens and closes one database on a session alias, either as a folder of local tables or as a Qt
 * SQL connection, and runs transactions on the latter. Opening branches on the kind of alias, and
 * from then on a non-empty folder path is what marks the database as local. Closing and
 * destruction tell the attached queries first, while their connection still exists. On PostgreSQL
 * a second connection for reading may be opened beside the main one, and its raw handle is dropped
 * before that connection is closed. Driver errors on the main connection are turned into
 * exceptions by the functions of EngineError.
 */
#include "platform/db/Database.h"

#include "platform/db/EngineError.h"
#include "platform/db/Errors.h"
#include "platform/db/PgResult.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/IniFiles.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <clocale>

namespace db
{

namespace
{

const QLatin1String postgresDriver("QPSQL");

QString newConnectionName()
{
    // Atomic, so two threads never get the same number. Qt's connection registry is shared by the
    // process, and adding a name twice would replace the earlier connection.
    static std::atomic<int> counter{0};
    return QStringLiteral("nuvrel_db_%1").arg(++counter);
}

// libpq writes its labels ("CONSTRAINT NAME:", ...) and its own texts in the process's message
// language; the layer reads them in English.
void useUntranslatedClientMessages()
{
    std::setlocale(LC_MESSAGES, "C");
}

void ignoreNotice(void*, const char*) {}

// Verbose server errors carry the constraint's name on a line of its own. Notices ("drop
// cascades to ...") are of no use to the program and would only reach stderr.
void tunePostgresConnection(const QSqlDatabase& connection)
{
    PGconn* conn = PostgresConnection(connection);
    // Both settings belong to one PGconn, so each newly opened connection needs this call, the
    // reading one included.
    if (!conn) return;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
}

} // namespace

void SetLoginValue(QStringList& params, const QString& name, const QString& value)
{
    const QString line = name + QLatin1Char('=') + value;
    for (QString& existing : params) {
        const qsizetype eq = existing.indexOf(QLatin1Char('='));
        // A line without '=' counts as a name alone. Setting USER NAME to bob turns "user name
        // =ann" into "USER NAME=bob": the whole line is replaced, and the search stops at the
        // first match.
        if (existing.left(eq < 0 ? existing.size() : eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    }
    params << line;
}

TDatabase::TDatabase() : session_(&Session()), connectionName_(newConnectionName())
{
    session_->addDatabase(this);
}

TDatabase::~TDatabase()
{
    // Close does nothing on a database that is not open, so the queries still need databaseGone
    // below. The loop runs over a copy because a query that detaches meanwhile would change
    // dataSets_ under it.
    Close();
    for (TQuery* query : std::vector<TQuery*>(dataSets_))
        query->databaseGone(this);
    if (session_) session_->removeDatabase(this);
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

void TDatabase::checkInactive(const char* what) const
{
    // Name and alias are fixed while open. Both setters return before this check when the value is
    // unchanged, so setting the same value again is allowed even then.
    if (connected_)
        throw EDatabaseError(QStringLiteral("Cannot change %1 of the open database '%2'")
                                 .arg(QLatin1String(what), databaseName_));
}

void TDatabase::SetDatabaseName(const QString& name)
{
    if (name == databaseName_) return;
    checkInactive("the name");
    // Checked before the member changes, so an exception from here leaves the old name in place.
    if (session_) session_->checkName(this, name);
    databaseName_ = name;
}

void TDatabase::SetAliasName(const QString& alias)
{
    if (alias == aliasName_) return;
    checkInactive("the alias");
    aliasName_ = alias;
}

QString TDatabase::DriverName() const
{
    return Session().GetAliasDriverName(aliasName_);
}

bool TDatabase::IsSQLBased() const
{
    // openLocal stores a non-empty absolute path and openServer leaves directory_ empty, so an
    // open database answers without the alias. A closed one has to ask the session.
    if (connected_) return directory_.isEmpty();
    return !Session().AliasSettings(aliasName_).IsStandard();
}

QSqlDatabase TDatabase::Connection() const
{
    // The false keeps Qt from opening the connection as a side effect of looking it up.
    return QSqlDatabase::database(connectionName_, false);
}

bool TDatabase::UsesNumberedMarks() const
{
    return Connection().driverName() == postgresDriver;
}

void TDatabase::Open()
{
    if (connected_) return;
    // Runs while connected_ is still false, so SetAliasName passes its check inside the handler.
    // The alias is therefore read only afterwards.
    if (BeforeConnect) BeforeConnect(this);
    if (aliasName_.isEmpty())
        throw EDatabaseError(QStringLiteral("Database '%1' has no alias").arg(databaseName_));
    const TAliasSettings alias = Session().AliasSettings(aliasName_);
    if (alias.IsStandard())
        openLocal(alias);
    else
        openServer(alias);
    // Reached only when the chosen open function returned. If it throws, the database still counts
    // as closed and AfterConnect does not run.
    connected_ = true;
    if (AfterConnect) AfterConnect(this);
}

void TDatabase::openLocal(const TAliasSettings& alias)
{
    const QString path = vcl::LocalPath(ValueOfName(alias.params, QStringLiteral("PATH")));
    if (path.isEmpty() || !QFileInfo(path).isDir())
        throw EDatabaseError(QStringLiteral("The folder of local tables of alias '%1' does not exist: %2")
                                 .arg(alias.name, path));
    // Made absolute so that a later change of the working directory does not move the tables.
    directory_ = QFileInfo(path).absoluteFilePath();
}

QStringList TDatabase::loginParams(const TAliasSettings& alias)
{
    // Params win over the alias for the user name, while the password comes from Params alone.
    // OnLogin edits a separate list, so what it enters is not written back to params_.
    QString user = ValueOfName(params_, QStringLiteral("USER NAME"));
    if (user.isEmpty()) user = ValueOfName(alias.params, QStringLiteral("USER NAME"));
    QStringList login{QStringLiteral("USER NAME=") + user,
                      QStringLiteral("PASSWORD=") + ValueOfName(params_, QStringLiteral("PASSWORD"))};
    if (LoginPrompt && OnLogin) OnLogin(this, login);
    return login;
}

void TDatabase::openServer(const TAliasSettings& alias)
{
    if (alias.qtDriver.isEmpty())
        throw EDatabaseError(QStringLiteral("Alias '%1' names no Qt driver (QT DRIVER)").arg(alias.name));
    if (!QSqlDatabase::isDriverAvailable(alias.qtDriver))
        throw EDatabaseError(QStringLiteral("The database driver %1 of alias '%2' is not installed")
                                 .arg(alias.qtDriver, alias.name));
    QStringList login = loginParams(alias);
    // A Qt connection keeps the driver it was created with. After a change to an alias with
    // another driver the old one must go; otherwise the registered connection is reused on
    // reopening.
    if (QSqlDatabase::contains(connectionName_) && Connection().driverName() != alias.qtDriver)
        QSqlDatabase::removeDatabase(connectionName_);
    QSqlDatabase connection = QSqlDatabase::contains(connectionName_)
                                  ? Connection()
                                  : QSqlDatabase::addDatabase(alias.qtDriver, connectionName_);
    connection.setHostName(alias.qtHost);
    connection.setPort(alias.qtPort);
    connection.setDatabaseName(alias.qtDatabase);
    connection.setUserName(ValueOfName(login, QStringLiteral("USER NAME")));
    connection.setPassword(ValueOfName(login, QStringLiteral("PASSWORD")));
    login.clear();
    const bool postgres = alias.qtDriver == postgresDriver;
    if (postgres) {
        // libpq counts this in seconds, so an unreachable host fails instead of blocking for the
        // system's own timeout.
        connection.setConnectOptions(QStringLiteral("connect_timeout=15"));
        useUntranslatedClientMessages();
    }
    const bool opened = connection.open();
    if (!opened) {
        // The password is blanked on the failure path too, and the error is copied out before
        // close() touches the connection.
        connection.setPassword(QString());
        const EDBEngineError error = MakeConnectError(connection.lastError(), databaseName_);
        connection.close();
        throw error;
    }
    if (postgres) tunePostgresConnection(connection);
    // Must come before the password is blanked below, since the second login uses it again.
    if (postgres && OwnReadingConnection) openReadingConnection(connection, connection.password());
    connection.setPassword(QString()); // not kept once the server has seen it
}

QString TDatabase::readingConnectionName() const
{
    return connectionName_ + QStringLiteral("_lectura");
}

// A reading connection that cannot be opened only makes long results slower to open.
void TDatabase::openReadingConnection(const QSqlDatabase& main, const QString& password)
{
    // The clone takes over driver, host and options from the main connection. It stays registered
    // even when opening fails, and closeReadingConnection removes it later.
    QSqlDatabase reading = QSqlDatabase::cloneDatabase(main, readingConnectionName());
    reading.setPassword(password);
    const bool opened = reading.open();
    reading.setPassword(QString());
    if (!opened) {
        reading.close();
        return;
    }
    tunePostgresConnection(reading);
    reading_.connection = PostgresConnection(reading);
}

void TDatabase::closeReadingConnection()
{
    // The raw handle is cleared first, so ReadingConnection() cannot return a PGconn that is
    // already closed.
    reading_ = {};
    if (!QSqlDatabase::contains(readingConnectionName())) return;
    // Closed through a temporary, because Qt wants no QSqlDatabase copy left in use when
    // removeDatabase is called.
    QSqlDatabase::database(readingConnectionName(), false).close();
    QSqlDatabase::removeDatabase(readingConnectionName());
}

void TDatabase::Close()
{
    if (!connected_) return;
    if (BeforeDisconnect) BeforeDisconnect(this);
    // Queries are told while connected_ is still true and the connection is open, so they can
    // still release what they hold there. The copy guards the loop against detaching.
    for (TQuery* query : std::vector<TQuery*>(dataSets_))
        query->databaseClosing();
    // The main connection is closed but stays registered for the next Open; the destructor removes
    // it.
    if (QSqlDatabase::contains(connectionName_)) Connection().close();
    closeReadingConnection();
    connected_ = false;
    inTransaction_ = false;
    directory_.clear();
    if (AfterDisconnect) AfterDisconnect(this);
}

void TDatabase::StartTransaction()
{
    Open();
    if (inTransaction_) throw EDatabaseError(QStringLiteral("A transaction is already active"));
    // Asked after Open, when directory_ already tells a local database from a server one.
    if (!IsSQLBased()) throw EDatabaseError(QStringLiteral("Local tables have no transactions"));
    QSqlDatabase connection = Connection();
    if (!connection.transaction()) throw MakeEngineError(connection.lastError(), QStringLiteral("BEGIN"));
    inTransaction_ = true;
}

void TDatabase::Commit()
{
    endTransaction(true);
}

void TDatabase::Rollback()
{
    endTransaction(false);
}

void TDatabase::endTransaction(bool commit)
{
    if (!inTransaction_) throw EDatabaseError(QStringLiteral("No transaction is active"));
    QSqlDatabase connection = Connection();
    // Cleared before the outcome is known, so a failed COMMIT or ROLLBACK also ends the
    // transaction here and a new one can be started.
    inTransaction_ = false;
    const bool done = commit ? connection.commit() : connection.rollback();
    if (!done)
        throw MakeEngineError(connection.lastError(),
                              commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

int TDatabase::DataSetCount() const
{
    // Attached queries may be inactive, so this can be less than the size of dataSets_.
    return static_cast<int>(
        std::count_if(dataSets_.begin(), dataSets_.end(), [](TQuery* q) { return q->Active(); }));
}

void TDatabase::attach(TQuery* query)
{
    // A query is listed at most once, so attaching again is harmless and the closing loops call it
    // once.
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end()) dataSets_.push_back(query);
}

void TDatabase::detach(TQuery* query)
{
    std::erase(dataSets_, query);
}

} // namespace db
