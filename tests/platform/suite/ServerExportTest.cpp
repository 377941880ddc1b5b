// The Excel exporter over a real query of the demo database (scripts/pg start; eval "$(scripts/pg env)").

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/suite/ExcelExport.h"
#include "platform/suite/ReadWorkbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Only the first sheet is read. Each cell is an object: the tests below take its value from "v"
// and its number format from "f".
QJsonArray readRows(const QString& path)
{
    return SheetRows(ReadWorkbook(path));
}

// What a cell read back should hold for a value of the query.
QJsonValue expectedCell(const db::TField& field, const QVariant& value)
{
    // Null is settled before the type is looked at; otherwise a null number would be expected as
    // 0.
    if (value.isNull()) return QJsonValue();
    switch (field.DataType()) {
    case db::TFieldType::ftDate:
        // A date is expected with the time its day starts, so 5 March 2024 becomes
        // 2024-03-05T00:00:00.
        return value.toDate().startOfDay().toString(Qt::ISODate);
    case db::TFieldType::ftDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case db::TFieldType::ftInteger:
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftBCD:
    case db::TFieldType::ftFloat:
        // JSON has one kind of number, so the four numeric types are all expected as a double,
        // which also tells the test to compare with a tolerance.
        return value.toDouble();
    default:
        // An empty text is expected as a cell without a value, the same as a null one.
        return value.toString().isEmpty() ? QJsonValue() : QJsonValue(value.toString());
    }
}

void useDemoServer(db::TDatabase& database, const char* name)
{
    database.SetDatabaseName(name);
    database.SetAliasName("nuvrel7");
    database.LoginPrompt = false;
    database.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER"); // the password comes from PGPASSFILE
}

TEST(ServerExport, AQueryOfEmployeesAndContractsComesBackCellForCell)
{
    // Missing settings fail the test rather than skip it, and GTEST_FAIL returns, so nothing below
    // runs without them.
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
        GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
    db::TDatabase database;
    useDemoServer(database, "ExportExcel");

    db::TQuery query;
    query.SetDatabase(&database);
    query.SQL() << "select e.cod_empl, e.nom_empl, e.ape_empl, e.fec_naci, c.nro_cont, c.sue_basi,"
                << "       c.fec_ingr, c.act_hora, c.obs_erva"
                << "  from bi_emple e join nm_contr c on c.cod_empr = e.cod_empr and c.cod_empl = e.cod_empl"
                << " order by e.cod_empr, e.cod_empl, c.nro_cont limit 300";
    query.Open();
    ASSERT_GT(query.RecordCount(), 0);
    query.FieldByName("sue_basi")->SetDisplayLabel("Sueldo Básico");

    QTemporaryDir dir;
    suite::TvxExcelExport exporter;
    exporter.SetDataset(&query);
    exporter.FileName = dir.filePath("contratos.xlsx");
    // Reports the workbook as opened without starting any program.
    exporter.Opener = [](const QString&) { return true; };
    // The order differs from the select on purpose of the check: sue_basi is sixth in the query
    // and must come first in the sheet.
    const QStringList names{"sue_basi", "cod_empl", "act_hora", "ape_empl", "nom_empl",
                            "fec_ingr", "nro_cont", "obs_erva", "fec_naci"};
    exporter.ExportFields = names;
    exporter.ExportDataset();
    exporter.Disconnect();

    const QJsonArray rows = readRows(exporter.FileName);
    // One heading row precedes the data, so 300 records give 301 rows. The loop below indexes by
    // this count, hence the assertion.
    ASSERT_EQ(rows.size(), query.RecordCount() + 1);
    EXPECT_EQ(rows[0].toArray()[0].toObject()["v"].toString(), "Sueldo Básico");
    EXPECT_EQ(rows[1].toArray()[0].toObject()["f"].toString(), "#,##0.00");
    for (int row = 0; row < query.RecordCount(); ++row) {
        const QJsonArray cells = rows[row + 1].toArray();
        for (int column = 0; column < names.size(); ++column) {
            const db::TField& field = *query.FieldByName(names[column]);
            // The value is looked up by the field's place in the query, not by the sheet's column:
            // sue_basi is column 0 here but the sixth field there.
            const QJsonValue expected = expectedCell(field, query.ValueAt(row, field.Index()));
            const QJsonValue actual = cells[column].toObject()["v"];
            if (expected.isDouble())
                EXPECT_DOUBLE_EQ(actual.toDouble(), expected.toDouble()) << names[column].toStdString();
            else
                EXPECT_EQ(actual, expected) << names[column].toStdString() << " row " << row;
        }
    }
}

// Rows fetched through the reading connection are made as they are read: a statement that fails
// half way stops the export there, and a workbook of that name stays as it was.
TEST(ServerExport, RowsThatFailHalfWayLeaveTheOldWorkbook)
{
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
        GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
    db::TDatabase database;
    useDemoServer(database, "ExportExcelFalla");
    database.OwnReadingConnection = true;
    db::TQuery query;
    query.SetDatabase(&database);
    query.FetchOnDemand = true;
    // The divisor reaches zero at n = 9000, so 8999 good rows come before the failure.
    query.SQL() << "select n, 100 / (n - 9000) as cociente from generate_series(1, 12000) n";
    query.Open();
    // Not counted: the blocks read ahead may already have failed, and a count after that fails too.
    ASSERT_EQ(query.Fields(0)->AsInteger(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath("libro.xlsx");
    {
        // The inner block closes the file, so its text is on disk before the export starts.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("el libro de antes");
    }
    suite::TvxExcelExport exporter;
    exporter.SetDataset(&query);
    exporter.FileName = file;
    bool opened = false;
    exporter.Opener = [&](const QString&) { return opened = true; };
    try {
        exporter.ExportDataset();
        FAIL() << "the division by zero was not reported";
    } catch (const EDBEngineError& error) {
        // 22012 is the SQLSTATE of a division by zero.
        EXPECT_EQ(error.SqlState(), "22012");
    }
    EXPECT_FALSE(opened);
    // Hidden files are listed too, so a temporary file left behind under a dotted name would also
    // show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"libro.xlsx"});
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "el libro de antes");
}

} // namespace
