/*
 * Looks up database aliases in aliases.ini and keeps the list of the program's databases by name.
 * Each alias query reads the file anew through readAliases and finds its section without regard to
 * case; a missing file or an unknown alias ends in EDatabaseError. OpenDatabase joins the two
 * halves: it first searches the registered databases, and only then builds one from the alias
 * settings and keeps it in temporary_. The list databases_ holds plain pointers, while temporary_
 * owns what the session itself has made.
 */
#include "platform/db/Session.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/IniFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace db
{

namespace
{

const QLatin1String driverNameKey("DRIVER NAME");
const QLatin1String qtPrefix("QT ");

TIniFile readAliases(const QString& fileName)
{
    TIniFile ini(fileName);
    if (ini.Exists()) return ini;
    if (QFileInfo::exists(fileName))
        throw EDatabaseError(QStringLiteral("The alias file %1 cannot be read").arg(fileName));
    throw EDatabaseError(QStringLiteral("The alias file %1 does not exist").arg(fileName));
}

// Returns the name as the file spells it, so that later reads of the section and the name given to
// a database use one spelling whatever case the caller typed.
QString sectionOf(const TIniFile& ini, const QString& alias)
{
    for (const QString& section : ini.ReadSections())
        if (section.compare(alias, Qt::CaseInsensitive) == 0) return section;
    throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(alias));
}

} // namespace

bool TAliasSettings::IsStandard() const
{
    return driverName.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0;
}

TSession::~TSession()
{
    // The session's own databases are destroyed while databases_ is still a live vector. Those
    // left belong to others and may outlive the session, so their back pointer is cleared.
    temporary_.clear();
    for (TDatabase* database : databases_)
        database->session_ = nullptr;
}

QString TSession::AliasFileName() const
{
    return vcl::ConfigFile(QStringLiteral("aliases.ini"));
}

QStringList TSession::GetAliasNames() const
{
    return readAliases(AliasFileName()).ReadSections();
}

bool TSession::IsAlias(const QString& name) const
{
    for (const QString& alias : GetAliasNames())
        if (alias.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TSession::GetAliasDriverName(const QString& alias) const
{
    return AliasSettings(alias).driverName;
}

QStringList TSession::GetAliasParams(const QString& alias) const
{
    return AliasSettings(alias).params;
}

TAliasSettings TSession::AliasSettings(const QString& alias) const
{
    const TIniFile ini = readAliases(AliasFileName());
    TAliasSettings s;
    s.name = sectionOf(ini, alias);
    for (const QString& line : ini.ReadSectionValues(s.name)) {
        // Only the first '=' splits, so a value may hold more of them: "DATABASE NAME=nuvrel" has
        // it at 13, giving the key "DATABASE NAME" and the value "nuvrel".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (key.compare(driverNameKey, Qt::CaseInsensitive) == 0)
            s.driverName = value;
        else if (!key.startsWith(qtPrefix, Qt::CaseInsensitive))
            s.params << key + QLatin1Char('=') + value;
    }
    s.qtDriver = ini.ReadString(s.name, QStringLiteral("QT DRIVER"));
    s.qtHost = ini.ReadString(s.name, QStringLiteral("QT HOST"));
    s.qtPort = ini.ReadInteger(s.name, QStringLiteral("QT PORT"), -1);
    s.qtDatabase = ini.ReadString(s.name, QStringLiteral("QT DATABASE"),
                                  ini.ReadString(s.name, QStringLiteral("DATABASE NAME")));
    return s;
}

TDatabase* TSession::FindDatabase(const QString& databaseName) const
{
    // Databases without a name may be registered in any number, so an empty name finds none of
    // them.
    if (databaseName.isEmpty()) return nullptr;
    for (TDatabase* database : databases_)
        if (database->DatabaseName().compare(databaseName, Qt::CaseInsensitive) == 0) return database;
    return nullptr;
}

TDatabase* TSession::OpenDatabase(const QString& databaseName)
{
    if (TDatabase* found = FindDatabase(databaseName)) return found;
    const TAliasSettings alias = AliasSettings(databaseName); // raises for an unknown name
    // Qt's drivers go with the application object: the session's own connections must go first.
    if (temporary_.empty()) qAddPostRoutine([] { Session().temporary_.clear(); });
    auto database = std::make_unique<TDatabase>();
    database->SetDatabaseName(alias.name);
    database->SetAliasName(alias.name);
    database->LoginPrompt = false;
    temporary_.push_back(std::move(database));
    return temporary_.back().get();
}

void TSession::addDatabase(TDatabase* database)
{
    databases_.push_back(database);
}

void TSession::checkName(const TDatabase* database, const QString& name) const
{
    // An empty name is no duplicate, and the database being named is skipped, so it may take its
    // own name again in another letter case.
    if (name.isEmpty()) return;
    for (const TDatabase* other : databases_)
        if (other != database && other->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate database name '%1'").arg(name));
}

void TSession::removeDatabase(TDatabase* database)
{
    std::erase(databases_, database);
}

TSession& Session()
{
    static TSession session;
    return session;
}

} // namespace db
