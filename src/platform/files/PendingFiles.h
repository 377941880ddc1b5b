#pragma once
// The files of one table while it is being written: temporary files in the target's folder that
// take the target names only when the whole table is complete.

#include <QString>
#include <QStringList>
#include <QVector>

namespace files
{

class PendingFiles
{
public:
    // `target` is the table's main file; `companionPatterns` are wildcard patterns of the extensions
    // of the files that belong to a table of that name ("DBT", "X??"). At commit, companions of the
    // old table that this set does not replace are removed, so that no stale memo or index file is
    // paired with the new table.
    PendingFiles(QString target, QStringList companionPatterns);
    ~PendingFiles();
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;

    // Creates a new, empty temporary file beside `target` that becomes `target` at commit, and
    // returns its path. Raises Exception when the folder is not writable.
    QString Add(const QString& target);

    // Flushes every temporary file to disk and renames them over their targets. When a rename
    // fails, the targets already replaced are put back and Exception is raised.
    void Commit();
    // Removes the temporary files; the targets stay as they were.
    void Discard();

    const QString& Target() const { return target_; }

private:
    struct Entry {
        QString temporary;
        QString target;
    };

    void placeAll();
    void removeStaleCompanions(const QStringList& placed) const;

    QString target_;
    QStringList companionPatterns_;
    QVector<Entry> entries_;
};

// A hidden name beside `target` for a file being written: ".~<name>.<process id>.<random>.<ending>".
QString TemporaryNameBeside(const QString& target, const QString& ending);
// Removes the files of that naming ending in ".tmp" or ".part" whose process is gone: what an
// export that was killed left behind. Files of processes that still run are theirs.
void RemoveAbandonedTemporaries(const QString& folder);

// "No se puede escribir el archivo <name>: <reason>"
QString WriteErrorText(const QString& fileName, const QString& reason);
// "El archivo <name> no es válido: <reason>"
QString ReadErrorText(const QString& fileName, const QString& reason);

} // namespace files
