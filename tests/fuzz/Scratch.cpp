#include "Targets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace fuzz
{

namespace
{

QTemporaryDir& scratch()
{
    // A memory-backed folder when there is one: every input is written to a file.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/nuvrel-fuzz-XXXXXX"));
    if (!dir.isValid()) std::abort();
    return dir;
}

} // namespace

QString ScratchPath(const QString& name)
{
    return scratch().filePath(name);
}

QString WriteScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the scratch folder itself failed: no input can be judged
    return path;
}

QString WriteTableFiles(const QByteArray& input, const QString& tableName, const QString& memoName)
{
    const qsizetype mark = input.indexOf(MemoMark);
    if (mark < 0) {
        QFile::remove(ScratchPath(memoName));
        return WriteScratch(tableName, input);
    }
    WriteScratch(memoName, input.mid(mark + qsizetype(sizeof(MemoMark) - 1)));
    return WriteScratch(tableName, input.left(mark));
}

} // namespace fuzz
