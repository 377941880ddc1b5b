/*
 * Lets a group of files replace their targets together. The caller fills the empty temporaries
 * that Add creates in the target's folder. Commit then syncs them, moves the old targets aside,
 * renames the temporaries into place and clears out the old table's remaining companions. The list
 * of entries is the shared state: what is still listed belongs to Discard, which the destructor
 * also runs. Temporary names carry the process id, so a later export can tell the leftovers of a
 * dead process from files still being written.
 */
#include "platform/files/PendingFiles.h"

#include "platform/vcl/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace files
{

namespace
{

QString nativeName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// ".~<name>.<process>.<random>.<ending>"
const QRegularExpression& temporaryPattern()
{
    // Group 1 is the process id. The "old" ending is not accepted, so files set aside by
    // savedNameFor do not count as abandoned.
    static const QRegularExpression pattern(QStringLiteral("^\\.~.+\\.(\\d+)\\.[0-9a-z]+\\.(tmp|part)$"));
    return pattern;
}

bool processIsGone(qint64 pid)
{
    // Zero and negative ids would address process groups. A number too long for toLongLong arrives
    // as 0 and is also answered with false, which keeps the file.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    // Signal 0 only tests for existence. A process of another user fails with EPERM, not ESRCH,
    // and so counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A table that was moved aside while its new version took its place: kept whatever happens, so
// that an interrupted replacement never loses the old table.
QString savedNameFor(const QString& target)
{
    return TemporaryNameBeside(target, QStringLiteral("old"));
}

void syncToDisk(const QString& fileName)
{
    // fsync acts on the file rather than on the descriptor, so a second read-only one will do,
    // provided the writer has already flushed its own buffers.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY);
    if (fd < 0) throw Exception(WriteErrorText(fileName, systemError()));
    const bool synced = ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    const QString reason = synced ? QString() : systemError();
    ::close(fd);
    if (!synced) throw Exception(WriteErrorText(fileName, reason));
}

bool renameOver(const QString& from, const QString& to)
{
    // rename replaces an existing target in one step, whereas QFile::rename refuses to. Both names
    // must be on one file system, and errno is left for systemError.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool matchesAny(const QString& extension, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(extension).hasMatch()) return true;
    }
    return false;
}

} // namespace

QString TemporaryNameBeside(const QString& target, const QString& ending)
{
    const QFileInfo info(target);
    // Base 36 gives digits and lower-case letters, the set that temporaryPattern expects in this
    // place.
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 36);
    return info.absoluteDir().filePath(QStringLiteral(".~%1.%2.%3.%4")
                                           .arg(info.fileName())
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(random, ending));
}

void RemoveAbandonedTemporaries(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryPattern().match(name);
        if (!match.hasMatch() || !processIsGone(match.captured(1).toLongLong())) continue;
        QFile::remove(dir.filePath(name));
    }
}

QString WriteErrorText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("No se puede escribir el archivo %1: %2").arg(nativeName(fileName), reason);
}

QString ReadErrorText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("El archivo %1 no es válido: %2").arg(nativeName(fileName), reason);
}

PendingFiles::PendingFiles(QString target, QStringList companionPatterns)
    : target_(std::move(target)), companionPatterns_(std::move(companionPatterns))
{
}

PendingFiles::~PendingFiles()
{
    Discard();
}

QString PendingFiles::Add(const QString& target)
{
    // Cleaning happens before the first file of a set, not again for its companions.
    if (entries_.isEmpty()) RemoveAbandonedTemporaries(QFileInfo(target).absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = TemporaryNameBeside(target, QStringLiteral("tmp"));
        QFile file(name);
        // NewOnly makes creation fail when the name is taken, so two writers cannot share a file.
        // The entry is recorded after creation, so Discard deletes nothing this object did not
        // create.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            entries_.append({name, target});
            return name;
        }
        // If the name does not exist, the failure has another cause, such as a read-only folder,
        // and another name would not help.
        if (!QFileInfo::exists(name)) throw Exception(WriteErrorText(target, file.errorString()));
    }
    throw Exception(WriteErrorText(target, QStringLiteral("no se pudo crear un archivo temporal")));
}

void PendingFiles::Discard()
{
    for (const Entry& entry : std::as_const(entries_))
        QFile::remove(entry.temporary);
    entries_.clear();
}

void PendingFiles::Commit()
{
    try {
        // Everything is synced before the first rename, so that a crash cannot leave a target name
        // on data that was not yet written.
        for (const Entry& entry : std::as_const(entries_))
            syncToDisk(entry.temporary);
        placeAll();
    } catch (...) {
        // After a failure in placeAll the old targets are already back; this removes the
        // temporaries that remain.
        Discard();
        throw;
    }
    QStringList placed;
    for (const Entry& entry : std::as_const(entries_))
        placed.append(QFileInfo(entry.target).absoluteFilePath());
    entries_.clear();
    removeStaleCompanions(placed);
}

// Each existing target is first moved aside, so that a failed rename can restore the old table
// whole instead of leaving new and old files mixed.
void PendingFiles::placeAll()
{
    struct Backup {
        QString target;
        QString saved;
    };
    QVector<Backup> backups;
    QStringList placed;
    auto rollBack = [&] {
        // New files go first, then the saved ones return to their names. A target that had no
        // earlier file simply disappears again.
        for (const QString& target : std::as_const(placed))
            QFile::remove(target);
        for (const Backup& backup : std::as_const(backups))
            renameOver(backup.saved, backup.target);
    };
    for (const Entry& entry : std::as_const(entries_)) {
        if (!QFileInfo::exists(entry.target)) continue;
        const QString saved = savedNameFor(entry.target);
        if (!renameOver(entry.target, saved)) {
            // Read before rollBack, whose own file calls may overwrite errno.
            const QString reason = systemError();
            rollBack();
            throw Exception(WriteErrorText(entry.target, reason));
        }
        backups.append({entry.target, saved});
    }
    for (const Entry& entry : std::as_const(entries_)) {
        if (!renameOver(entry.temporary, entry.target)) {
            const QString reason = systemError();
            rollBack();
            throw Exception(WriteErrorText(entry.target, reason));
        }
        placed.append(entry.target);
    }
    // Reached only when all the new files are in place, so a backup is not deleted while it may
    // still be needed.
    for (const Backup& backup : std::as_const(backups))
        QFile::remove(backup.saved);
}

void PendingFiles::removeStaleCompanions(const QStringList& placed) const
{
    const QFileInfo main(target_);
    const QDir folder = main.absoluteDir();
    const QString base = main.completeBaseName();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QFileInfo info(folder.filePath(name));
        // The complete base name runs up to the last dot: "datos.2024.DBF" gives "datos.2024", so
        // "datos.DBT" is not touched.
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) != 0) continue;
        if (!matchesAny(info.suffix(), companionPatterns_)) continue;
        if (info.absoluteFilePath() == main.absoluteFilePath() || placed.contains(info.absoluteFilePath()))
            continue;
        QFile::remove(info.absoluteFilePath());
    }
}

} // namespace files
