// Safe writing in every format: a failed or abandoned write leaves no file behind and an existing
// table untouched; a commit replaces the table together with its companion files.

#include "FilesFixture.h"

#include "platform/files/TableFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QThread>

namespace files::testing
{
namespace
{

// The name labels the test instance; the file is relative to the test's folder, and its extension
// suits the format.
struct FormatFiles {
    const char* name;
    TableFormat format;
    const char* file;
};

class SafeWriting : public FilesTest, public ::testing::WithParamInterface<FormatFiles>
{
protected:
    QString target() const { return path(QString::fromLatin1(GetParam().file)); }

    // Every file of the folder with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        // Comparing two of these maps checks names and contents at once, so a leftover temporary,
        // a lost companion file or a single changed byte all show.
        QMap<QString, QByteArray> files;
        for (const QString& name : folderEntries())
            files.insert(name, ReadAll(path(name)));
        return files;
    }

    // The memo column matters: a table with memos brings a companion file where the format has
    // one, and that must survive a failed write too.
    void writeOldTable()
    {
        WriteTable(GetParam().format, target(), fields,
                   {{1, QStringLiteral("viejo"), QStringLiteral("memo viejo")}});
    }

    // Nombre holds 10 characters; the failure test depends on that limit.
    const QList<FieldDef> fields = {
        {"Id", Kind::Integer}, {"Nombre", Kind::String, 10}, {"Nota", Kind::Memo}};
};

TEST_P(SafeWriting, FailureMidWayLeavesTheOldTableAsItWas)
{
    writeOldTable();
    const auto before = snapshot();
    auto writer = CreateTable(GetParam().format, target(), fields);
    writer->Append({1, QStringLiteral("nuevo"), QStringLiteral("memo nuevo")});
    // A long memo, so that the failure comes after real memo data has been handed to the writer,
    // not on an empty one.
    writer->Append({2, QStringLiteral("otro"), QString(5000, QLatin1Char('x'))});
    const QString message = FailureOf([&] {
        // 15 characters for a column of 10: the writer must refuse the value, not cut it, and name
        // the column.
        writer->Append({3, QStringLiteral("demasiado largo"), QVariant()});
    });
    EXPECT_TRUE(message.contains(QStringLiteral("no cabe"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Nombre"))) << message.toStdString();
    // Taken while the writer is still alive, so the temporaries must go at the failure itself and
    // not only when the writer is destroyed.
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(FailureOf([&] { writer->Commit(); }).isEmpty()); // a spent writer cannot commit
    EXPECT_EQ(snapshot(), before);
}

// The inner block ends the writer's life before the folder is looked at; its destructor alone has
// to clean up, without reporting a commit.
TEST_P(SafeWriting, WriterDroppedWithoutCommitLeavesNothingBehind)
{
    writeOldTable();
    const auto before = snapshot();
    {
        auto writer = CreateTable(GetParam().format, target(), fields);
        writer->Append({1, QStringLiteral("nuevo"), QString(3000, QLatin1Char('y'))});
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(SafeWriting, MissingFolderFailsAtOnceWithTheFileName)
{
    const QString file = path(QStringLiteral("no-existe/") + QString::fromLatin1(GetParam().file));
    // Only the creation is inside the call, so the error must come from there and not wait for the
    // first row or the commit. The empty folder afterwards shows that the missing subfolder was
    // not created either.
    const QString message = FailureOf([&] { CreateTable(GetParam().format, file, fields); });
    EXPECT_TRUE(message.contains(QStringLiteral("no-existe"))) << message.toStdString();
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_P(SafeWriting, CommitReplacesTheTableAndLeavesNoTemporaryFile)
{
    writeOldTable();
    WriteTable(GetParam().format, target(), fields,
               {{2, QStringLiteral("nuevo"), QStringLiteral("memo nuevo")}});
    const QList<Row> rows = ReadTable(GetParam().format, target());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("nuevo"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("memo nuevo"));
    // Temporaries of this layer begin with ".~", so a leading dot is enough to find one.
    for (const QString& name : folderEntries())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// Run by a test below as a process of its own, which it kills while the table is being written.
TEST(KilledWriterChild, WritesUntilKilled)
{
    const QString target = qEnvironmentVariable("NUVREL_KILLED_WRITER_TARGET");
    // In an ordinary run the variable is unset and the test is skipped; without this the loop
    // below would never end.
    if (target.isEmpty()) GTEST_SKIP() << "only run as the killed writer";
    // The number is the enumerator's own value, passed by the parent; both processes run the same
    // executable, so they agree on it.
    const auto format =
        static_cast<TableFormat>(qEnvironmentVariableIntValue("NUVREL_KILLED_WRITER_FORMAT"));
    auto writer = CreateTable(format, target,
                              {{"Id", Kind::Integer}, {"Nombre", Kind::String, 10}, {"Nota", Kind::Memo}});
    // No end and no commit: the old table must never be replaced by this process, however late the
    // kill arrives.
    for (int n = 0;; ++n)
        writer->Append({n, QStringLiteral("fila"), QString(2000, QLatin1Char('m'))});
}

TEST_P(SafeWriting, AKilledWriterLeavesItsTemporariesToTheNextWriteAndTheOldTableAsItWas)
{
    writeOldTable();
    const auto before = snapshot();
    // Files of this naming that are not a killed writer's: this process's own (a writer may be at
    // work in it), a table moved aside, and a file of the user's.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString file = QString::fromLatin1(GetParam().file);
    // A temporary is named ".~", the table's file, the process id, a further part and ".tmp". The
    // first name carries the id of this running process and the second carries none, so a cleanup
    // must leave both.
    QStringList kept = {".~" + file + "." + pid + ".abc.tmp", ".~notas.tmp"};
    for (const QString& name : kept)
        WriteAll(path(name), "no es mio");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NUVREL_KILLED_WRITER_TARGET", target());
    env.insert("NUVREL_KILLED_WRITER_FORMAT", QString::number(static_cast<int>(GetParam().format)));
    child.setProcessEnvironment(env);
    // The test program starts itself again, filtered down to the child test, with the target and
    // format given through the environment.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledWriterChild.*"});
    ASSERT_TRUE(child.waitForStarted());
    // Read while the child runs, since QProcess gives 0 once it has ended; the file names are
    // matched against it later.
    const QString childPid = QString::number(child.processId());
    // Killed once its temporary files hold rows.
    QDeadlineTimer deadline(30000);
    QStringList left;
    while (!deadline.hasExpired()) {
        // Rebuilt on each round, as the child may have created another of its files since the last
        // look.
        left.clear();
        qint64 bytes = 0;
        for (const QString& name : folderEntries())
            if (name.contains("." + childPid + ".")) {
                left << name;
                bytes += QFileInfo(path(name)).size();
            }
        // The shift binds tighter than the comparison, so this waits for more than 1 MiB over all
        // the child's files together.
        if (bytes > 1 << 20) break;
        QThread::msleep(10);
    }
    // A kill gives the child no chance to run destructors, which is what leaves its temporaries
    // behind.
    child.kill();
    // The child must be finished before the next write, because a temporary is stale only if its
    // process is gone.
    child.waitForFinished();
    ASSERT_FALSE(left.isEmpty());
    // The same dead process id but ending in ".old": a table moved aside may be the only copy of
    // the user's data, so the cleanup must spare it.
    kept << ".~" + file + "." + childPid + ".abc.old";
    WriteAll(path(kept.last()), "tabla apartada");
    for (const QString& name : left)
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
    // Once the known extras are taken away, what remains must equal the folder before the child
    // ran, the old table's bytes included.
    auto withoutKept = snapshot();
    for (const QString& name : left + kept)
        withoutKept.remove(name);
    EXPECT_EQ(withoutKept, before);

    // A different table in the same folder: the cleanup covers the folder and does not wait for
    // the same table to be written again.
    WriteTable(GetParam().format, path(QStringLiteral("otra_") + QString::fromLatin1(GetParam().file)),
               fields, {{1, QStringLiteral("otra"), QVariant()}});
    for (const QString& name : left)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
    // value() gives an empty default when there is no row, so a lost table fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(ReadTable(GetParam().format, target()).value(0).value(1).toString(), "viejo");
}

const FormatFiles formatFiles[] = {
    {"DBase", TableFormat::DBase, "tabla.dbf"},
    {"Paradox", TableFormat::Paradox, "tabla.db"},
    {"Text", TableFormat::Text, "tabla.txt"},
};

INSTANTIATE_TEST_SUITE_P(Formats, SafeWriting, ::testing::ValuesIn(formatFiles),
                         [](const auto& info) { return std::string(info.param.name); });

class CompanionsTest : public FilesTest
{
};

TEST_F(CompanionsTest, StaleMemoAndIndexFilesOfTheOldTableAreRemoved)
{
    WriteTable(TableFormat::DBase, path("datos.dbf"), {{"Nota", Kind::Memo}}, {{QStringLiteral("memo")}});
    WriteAll(path("DATOS.MDX"), "old index");
    // The new table has no memo column, so the memo file of the old one would belong to nothing;
    // the index is in capitals and must still be matched to datos.dbf.
    WriteTable(TableFormat::DBase, path("datos.dbf"), {{"Id", Kind::Integer}}, {{1}});
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("datos.dbf")});

    WriteAll(path("local.PX"), "old key");
    WriteAll(path("local.MB"), "old memos");
    WriteAll(path("otra.MB"), "another table's memos");
    // No local.DB existed before, yet files with its base name are removed as its leftovers;
    // otra.MB has another base name and stays.
    WriteTable(TableFormat::Paradox, path("local.DB"), {{"Id", Kind::Integer}}, {{1}});
    EXPECT_FALSE(QFile::exists(path("local.PX")));
    EXPECT_FALSE(QFile::exists(path("local.MB")));
    EXPECT_TRUE(QFile::exists(path("otra.MB")));
}

TEST_F(CompanionsTest, CompanionKeepsTheCaseOfAnExistingFile)
{
    WriteAll(path("Viejo.DBT"), "x");
    // An existing file wins with its own spelling. With none, the extension follows the case of
    // the table's: dbf gives dbt, TXT gives SCH.
    EXPECT_EQ(CompanionFile(path("viejo.dbf"), QStringLiteral("DBT")), path("Viejo.DBT"));
    EXPECT_EQ(CompanionFile(path("nuevo.dbf"), QStringLiteral("DBT")), path("nuevo.dbt"));
    EXPECT_EQ(CompanionFile(path("NUEVO.TXT"), QStringLiteral("SCH")), path("NUEVO.SCH"));
}

class LocalTablesTest : public FilesTest
{
};

TEST_F(LocalTablesTest, ParadoxTableIsFoundWithoutRegardToCase)
{
    WriteTable(TableFormat::Paradox, path("GN_RMENU.db"), {{"Cod_menu", Kind::Float}}, {});
    // The name matches but the extension does not, so it must not be taken for a Paradox table.
    WriteAll(path("gn_error.dbf"), "not a Paradox table");
    EXPECT_TRUE(ParadoxTableExists(dir_.path(), QStringLiteral("gn_rmenu")));
    EXPECT_TRUE(ParadoxTableExists(dir_.path(), QStringLiteral("gn_rmenu.DB")));
    // The path returned has the spelling found on disk, not the one asked for, so it also opens
    // where file names are case-sensitive.
    EXPECT_EQ(FindParadoxTable(dir_.path(), QStringLiteral("Gn_RMenu")), path("GN_RMENU.db"));
    EXPECT_FALSE(ParadoxTableExists(dir_.path(), QStringLiteral("gn_error")));
    // A missing folder is answered with false, not with an error.
    EXPECT_FALSE(ParadoxTableExists(path("no-existe"), QStringLiteral("gn_rmenu")));
    EXPECT_TRUE(ReadTable(TableFormat::Paradox, path("GN_RMENU.db")).isEmpty());
}

TEST(TableNames, ExtensionIsCompletedOnlyWhenMissing)
{
    struct Case {
        const char* name;
        TableFormat format;
        const char* expected;
    };
    // A lone final dot is completed, not doubled; an extension foreign to the format, like .csv,
    // is kept; and a dot in a folder's name does not count as an extension.
    const Case cases[] = {
        {"/tmp/salida", TableFormat::Text, "/tmp/salida.TXT"},
        {"/tmp/salida.", TableFormat::DBase, "/tmp/salida.DBF"},
        {"/tmp/salida", TableFormat::Paradox, "/tmp/salida.DB"},
        {"/tmp/salida.csv", TableFormat::Text, "/tmp/salida.csv"},
        {"/tmp/a.b/salida", TableFormat::DBase, "/tmp/a.b/salida.DBF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteExtension(QString::fromLatin1(c.name), c.format), QString::fromLatin1(c.expected))
            << c.name;
}

} // namespace
} // namespace files::testing
