#pragma once
// Shared helpers of the table-file tests: a scratch folder, whole-file bytes, reading a table back,
// and the independent dBase reader (python3-dbfread) run as a separate process.

#include "platform/files/Table.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace files::testing
{

class FilesTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QStringList folderEntries() const
    {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir_;
};

inline QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

inline void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline void WriteTable(TableFormat format, const QString& fileName, const QList<FieldDef>& fields,
                       const QList<Row>& rows)
{
    auto writer = CreateTable(format, fileName, fields);
    for (const Row& row : rows)
        writer->Append(row);
    writer->Commit();
}

inline QList<Row> ReadTable(TableFormat format, const QString& fileName, QList<FieldDef>* fields = nullptr)
{
    auto reader = OpenTable(format, fileName);
    if (fields) *fields = reader->Fields();
    QList<Row> rows;
    Row row;
    while (reader->Next(row))
        rows.append(row);
    return rows;
}

// The message of the Exception that `action` raises; empty (and a test failure) when none.
template <typename Action> QString FailureOf(Action action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an Exception: " << e.what();
        return QString();
    }
    ADD_FAILURE() << "no Exception raised";
    return QString();
}

// The table as python3-dbfread reads it: version byte, language driver, fields as
// [name, type, length, decimals] and records as lists of values (dates in ISO form, bytes in hex).
inline QJsonObject ReadWithDbfread(const QString& fileName)
{
    static const char* script = R"PY(
import sys, json, datetime, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, bytes): return v.hex()
    return v
print(json.dumps({
    'version': t.header.dbversion,
    'driver': t.header.language_driver,
    'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    'records': [[plain(v) for v in r.values()] for r in t],
}))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), fileName});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace files::testing
