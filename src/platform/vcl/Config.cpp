/*
 * Maps stored file names, often in Windows form, to paths in the configuration folder. LocalPath
 * sorts out which names belong there and hands them to ConfigFile, which walks the folder tree
 * through findCaseless. The environment variable is read on each call, so a change takes effect at
 * once.
 */
#include "platform/vcl/Config.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vcl
{

QString ConfigFolder()
{
    const QString folder = qEnvironmentVariable("NUVREL_CONFIG");
    return folder.isEmpty() ? QStringLiteral("/etc/nuvrel/version") : folder;
}

namespace
{

// Resolves each part of a relative path without regard to case, from a base folder.
QString findCaseless(const QString& base, const QString& relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QDir dir(path);
        QString found = part;
        // An exact name wins over one that differs only in case. A part that matches nothing is
        // kept as written, and the parts after it are still appended.
        if (!dir.exists(part)) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        path = dir.filePath(found);
    }
    return path;
}

} // namespace

QString ConfigFile(const QString& name)
{
    return findCaseless(ConfigFolder(), QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QString LocalPath(const QString& storedPath)
{
    QString path = storedPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression configPrefix(QStringLiteral("^[a-z]:/nuvrel/version(/|$)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = configPrefix.match(path);
    // Example: "C:\nuvrel\version\HELP.INI" matches 18 characters, leaving "HELP.INI". The (/|$)
    // in the pattern keeps a folder such as "version2" from matching.
    if (m.hasMatch()) return ConfigFile(path.mid(m.capturedLength()));
    if (path.isEmpty() || QFileInfo(path).isAbsolute()) return path;
    static const QRegularExpression drive(QStringLiteral("^[a-z]:/"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Outside Windows, Qt regards "d:/x" as relative, so drive paths need this test to stay out of
    // the configuration folder.
    if (drive.match(path).hasMatch()) return path;
    return ConfigFile(path);
}

} // namespace vcl
