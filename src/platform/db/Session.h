#pragma once
// The session: the aliases of aliases.ini in the configuration folder, and the databases of the
// program by DatabaseName. One section per alias:
//   [nuvrel7]
//   DRIVER NAME=POSTGRESQL ANSI      the BDE driver name the program compares
//   DATABASE NAME=nuvrel             BDE parameters, any number
//   QT DRIVER=QPSQL                  ours: the Qt driver and where it connects
//   QT HOST=127.0.0.1
//   QT PORT=54321
//   QT DATABASE=nuvrel               (default: DATABASE NAME)
// A "STANDARD" alias is a folder of local tables: PATH, relative to the configuration folder.
// Alias names are matched without regard to case. The file is read on every call, so a changed
// configuration is seen at once.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db
{

class TDatabase;

// What the layer needs of one alias.
struct TAliasSettings {
    QString name; // as written in the file
    QString driverName;
    QStringList params; // "NAME=value", without DRIVER NAME and the QT keys
    QString qtDriver;
    QString qtHost;
    int qtPort = -1;
    QString qtDatabase;
    bool IsStandard() const;
};

class TSession
{
public:
    TSession() = default;
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The alias file; EDatabaseError when it is missing or unreadable.
    QString AliasFileName() const;
    QStringList GetAliasNames() const; // in file order
    bool IsAlias(const QString& name) const;
    // EDatabaseError "Unknown database: NAME" for a name that is no alias.
    QString GetAliasDriverName(const QString& alias) const;
    QStringList GetAliasParams(const QString& alias) const;
    TAliasSettings AliasSettings(const QString& alias) const;

    // Databases by DatabaseName, without regard to case; in the order they were made.
    TDatabase* FindDatabase(const QString& databaseName) const;
    int DatabaseCount() const { return static_cast<int>(databases_.size()); }
    TDatabase* Databases(int index) const { return databases_.at(static_cast<size_t>(index)); }
    // The database of that name, else one the session makes on the alias of that name (kept until
    // the session ends; it logs in with the alias's USER NAME and no prompt). Not yet connected.
    TDatabase* OpenDatabase(const QString& databaseName);

private:
    friend class TDatabase;
    void addDatabase(TDatabase* database);
    void removeDatabase(TDatabase* database);
    void checkName(const TDatabase* database, const QString& name) const;

    std::vector<TDatabase*> databases_;
    std::vector<std::unique_ptr<TDatabase>> temporary_;
};

// The program's one session.
TSession& Session();

} // namespace db
