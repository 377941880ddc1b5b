/*
 * Finds table files whose names may differ in case from the one asked for. The companion and
 * Paradox lookups both build a file name and pass it to the same search, which tries the exact
 * name before it scans the folder.
 */
#include "platform/files/TableFiles.h"

#include <QDir>
#include <QFileInfo>

namespace files
{

QString FindFileIgnoringCase(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(fileName)).isFile()) return dir.filePath(fileName);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return QString();
}

QString CompanionFile(const QString& tableFile, const QString& extension)
{
    const QFileInfo info(tableFile);
    const QString wanted = info.completeBaseName() + QLatin1Char('.') + extension;
    const QString found = FindFileIgnoringCase(info.path(), wanted);
    if (!found.isEmpty()) return found;
    // Nothing exists yet, so this is the name for a new file: "clientes.dbf" with "DBT" gives
    // "clientes.dbt", but "Clientes.Dbf" gives "Clientes.DBT".
    const QString suffix = info.suffix();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower();
    const QString ext = lower ? extension.toLower() : extension.toUpper();
    return QDir(info.path()).filePath(info.completeBaseName() + QLatin1Char('.') + ext);
}

QString FindParadoxTable(const QString& folder, const QString& tableName)
{
    QString fileName = tableName;
    // "gn_error" becomes "gn_error.DB"; a name already ending in ".db" in any case is not
    // extended.
    if (!fileName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) fileName += QLatin1String(".DB");
    return FindFileIgnoringCase(folder, fileName);
}

bool ParadoxTableExists(const QString& folder, const QString& tableName)
{
    return !FindParadoxTable(folder, tableName).isEmpty();
}

} // namespace files
