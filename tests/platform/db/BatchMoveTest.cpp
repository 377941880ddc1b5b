// The batch copy of queries of the demo server into each table format, read back by readers other
// than this program's: the column types the server gives, the types the files declare, the values,
// and the names cut to what each format allows.

#include "FileSizeLimit.h"
#include "TableReaders.h"

#include "platform/db/BatchMove.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <QCoreApplication>

#include <cmath>

using files::TableFormat;

namespace files::testing
{
namespace
{

// Fixture for every test below: each gets an empty temporary folder, a database on the alias
// "nuvrel7" and one query. The members are destroyed in reverse order, so the query goes before
// the database it points to, and the folder with the written tables goes last.
class BatchMoveTest : public ::testing::Test
{
protected:
    // GTEST_FAIL returns from here with a fatal failure, and Google Test then skips the test body,
    // so no test has to check for the server itself. PGHOST alone is not enough, because the alias
    // is looked up through NUVREL_CONFIG.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
            GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
        database_.SetDatabaseName("BatchMove");
        database_.SetAliasName("nuvrel7");
        database_.LoginPrompt = false;
        database_.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER"); // password: PGPASSFILE
        query_.SetDatabase(&database_);
    }

    // Replaces the whole statement rather than adding a line to it. Options such as FetchOnDemand
    // have to be set before the call, since the rows are opened here.
    void open(const QString& sql)
    {
        query_.Close();
        query_.SQL() = QStringList{sql};
        query_.Open();
    }

    // Gives back the file the move reports, not the name passed in, because a name such as "tipos"
    // has no extension and the format settles the final one. The count check asks the query for
    // RecordCount, so tests that must not cause a count run their own TBatchMove.
    QString copy(TableFormat format, const QString& name)
    {
        db::TBatchMove move;
        move.SetSource(&query_);
        move.DestinationName = dir_.filePath(name);
        move.DestinationType = format;
        move.Execute();
        EXPECT_EQ(move.MovedCount(), query_.RecordCount());
        return move.DestinationFile();
    }

    QTemporaryDir dir_;
    db::TDatabase database_;
    db::TQuery query_;
};

// One column of the query: its expression, and per format the type the file declares and the value
// an independent reader gives back. An empty type: the column is not offered to that format.
struct ColumnCase {
    // Has to read "value as name", with a type written as "::type" where one is needed: selectOf
    // cuts the text at those two marks to build the null row.
    const char* expression;
    const char* dbase; // python3-dbfread: "type length decimals"
    // An invalid QVariant, here and in the two other value fields, means that the type is checked
    // but the value is not compared.
    QVariant dbaseBack;
    const char* paradox; // pxlib: "type length"
    QVariant paradoxBack;
    const char* text; // the schema file: "TYPE,width,decimals"
    QVariant textBack;
};

// Has to stand before columnCases, whose initialisers read it: objects of one file are initialised
// in the order they are written.
const QDate leapDay(2024, 2, 29);

// The formats differ in what they can hold, and the expected values follow that: a timestamp keeps
// only its day in dBase, and a time becomes an eight-character text there. A numeric(14,2) keeps
// its two decimals as N 16 2, while a numeric without precision gets the same F 20 4 as a float8.
// The bigint has 13 digits, few enough for a double to hold it exactly.
const ColumnCase columnCases[] = {
    {"'Año ñandú'::varchar(40) as texto", "C 40 0", "Año ñandú", "A 40", "Año ñandú", "CHAR,40,00",
     "Año ñandú"},
    {"'ab'::char(3) as fijo", "C 3 0", "ab", "A 3", "ab", "CHAR,3,00", "ab"},
    {"'sin tamaño'::text as libre", "M 10 0", "sin tamaño", "M 74", QVariant(), "CHAR,10,00", "sin tamaño"},
    {"(-12)::smallint as corto", "N 6 0", -12, "S 2", -12, "SHORT,6,00", -12},
    {"2147483000 as entero", "N 11 0", 2147483000, "I 4", 2147483000, "LONGINT,11,00", 2147483000},
    {"1234567890123::bigint as grande", "N 20 0", 1234567890123.0, "N 8", 1234567890123.0, "NUMBER,20,00",
     1234567890123.0},
    {"true as activo", "L 1 0", true, "L 1", true, "BOOL,1,00", true},
    {"1234.5678::float8 as real", "F 20 4", 1234.5678, "N 8", 1234.5678, "FLOAT,20,04", 1234.5678},
    {"12345678.91::numeric(14,2) as importe", "N 16 2", 12345678.91, "N 8", 12345678.91, "NUMBER,16,02",
     12345678.91},
    {"0.125::numeric as numero", "F 20 4", 0.125, "N 8", 0.125, "FLOAT,20,04", 0.125},
    {"date '2024-02-29' as fecha", "D 8 0", "2024-02-29", "D 4", leapDay, "DATE,10,00", "2024-02-29"},
    {"time '23:59:58' as hora", "C 8 0", "23:59:58", "T 4", QTime(23, 59, 58), "TIME,8,00", "23:59:58"},
    {"timestamp '2024-02-29 13:45:10' as momento", "D 8 0", "2024-02-29", "@ 8",
     QDateTime(leapDay, QTime(13, 45, 10)), "TIMESTAMP,19,00", "2024-02-29T13:45:10"},
    {"'\\x0102ff'::bytea as binario", "B 10 0", "0102ff", "B 74", QVariant(), "", QVariant()},
};

// Builds one select with all the columns the format takes, either with their values or with nulls
// in the same places. Both forms skip the same columns, so the two can be joined by a union.
QString selectOf(TableFormat format, bool nulls)
{
    QStringList columns;
    for (const ColumnCase& c : columnCases) {
        if (format == TableFormat::Text && !*c.text) continue;
        QString column = QString::fromUtf8(c.expression);
        if (nulls) {
            // Swaps the value for null but keeps cast and name: "'ab'::char(3) as fijo" becomes
            // "null::char(3) as fijo", and "2147483000 as entero" becomes "null as entero". The
            // cast matters because PostgreSQL keeps a length or precision through a union only
            // when both sides declare the same one.
            const qsizetype as = column.lastIndexOf(QLatin1String(" as "));
            const QString cast = column.left(as).section(QLatin1String("::"), 1);
            column = QStringLiteral("null") + (cast.isEmpty() ? QString() : QStringLiteral("::") + cast) +
                     column.mid(as);
        }
        columns << column;
    }
    return QStringLiteral("select ") + columns.join(QStringLiteral(", "));
}

// The type of the expected value picks the comparison, since the readers may hand back a whole
// number as a double. Numbers may differ by a billionth of their size, but by no less than 1e-9:
// about 0.012 for 12345678.91 and 1e-9 for 0.125. Everything else is compared as text, which turns
// dates and times into their ISO form.
void expectSame(const QVariant& actual, const QVariant& expected, const char* column)
{
    SCOPED_TRACE(column);
    if (expected.typeId() == QMetaType::Double || expected.typeId() == QMetaType::Int) {
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(),
                    1e-9 * std::max(1.0, std::fabs(expected.toDouble())));
        return;
    }
    EXPECT_EQ(actual.toString(), expected.toString());
}

class ColumnTypes : public BatchMoveTest, public ::testing::WithParamInterface<TableFormat>
{
};

TEST_P(ColumnTypes, ServerTypesBecomeTheFormatsTypesAndValuesComeBack)
{
    const TableFormat format = GetParam();
    // The first half supplies the column names and the values, the second a row of nulls. They are
    // told apart below by position, as rows[0] and rows[1].
    open(selectOf(format, false) + QStringLiteral(" union all ") + selectOf(format, true));
    ASSERT_EQ(query_.RecordCount(), 2);
    const QString file = copy(format, QStringLiteral("tipos"));

    // Each branch brings its reader's answer into the same shape: one string per column, spelled
    // as in ColumnCase, and one list of values per row.
    QStringList declared;
    QList<QVariantList> rows;
    if (format == TableFormat::DBase) {
        const QJsonObject table = ReadWithDbfread(file);
        for (const QJsonValue& f : table["fields"].toArray())
            declared << QStringLiteral("%1 %2 %3").arg(f[1].toString()).arg(f[2].toInt()).arg(f[3].toInt());
        for (const QJsonValue& r : table["records"].toArray())
            rows << r.toArray().toVariantList();
    } else if (format == TableFormat::Paradox) {
        const PxTable table = ReadWithPxlib(file);
        EXPECT_EQ(table.codePage, 1252);
        EXPECT_EQ(table.tableName, "tipos.DB");
        declared = table.types;
        rows = table.records;
    } else {
        const QJsonObject table = ReadTextTable(file);
        // The schema file writes decimals with two digits, so 2 is padded to "02" to match a case
        // such as "NUMBER,16,02".
        for (const QJsonValue& f : table["fields"].toArray())
            declared << QStringLiteral("%1,%2,%3")
                            .arg(f[1].toString())
                            .arg(f[2].toInt())
                            .arg(f[3].toInt(), 2, 10, QLatin1Char('0'));
        for (const QJsonValue& r : table["rows"].toArray())
            rows << r.toArray().toVariantList();
    }

    ASSERT_EQ(rows.size(), 2);
    // Counts the columns in the file, not the cases: it stays put when a case is skipped, which
    // keeps declared and rows in step with the table of cases.
    int column = 0;
    for (const ColumnCase& c : columnCases) {
        const char* type = format == TableFormat::DBase     ? c.dbase
                           : format == TableFormat::Paradox ? c.paradox
                                                            : c.text;
        const QVariant back = format == TableFormat::DBase     ? c.dbaseBack
                              : format == TableFormat::Paradox ? c.paradoxBack
                                                               : c.textBack;
        // Skips what selectOf left out. In the text format the bytea case has an empty type and
        // therefore no column in the file.
        if (!*type) continue;
        ASSERT_LT(column, declared.size());
        EXPECT_EQ(declared[column], QString::fromLatin1(type)) << c.expression;
        if (back.isValid()) expectSame(rows[0][column], back, c.expression);
        // A null stays a null; dBase keeps no null for a text, which comes back empty.
        const QVariant null = rows[1][column];
        EXPECT_TRUE(null.isNull() || null.toString().isEmpty())
            << c.expression << ": " << null.toString().toStdString();
        ++column;
    }
    // Catches columns in the file beyond those expected, which the loop alone would not notice.
    EXPECT_EQ(column, declared.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, ColumnTypes,
                         ::testing::Values(TableFormat::DBase, TableFormat::Paradox, TableFormat::Text),
                         [](const auto& info) {
                             return std::string(info.param == TableFormat::DBase     ? "DBase"
                                                : info.param == TableFormat::Paradox ? "Paradox"
                                                                                     : "Text");
                         });

// dBase names are upper case and have 10 characters, Paradox names have 25. A name already taken
// is cut further to make room for a number: "importe_basico_anual" would be IMPORTE_BA again, so 8
// characters and "_1" give IMPORTE__1, and "importe_ba" then gets IMPORTE__2. In Paradox the
// second long name keeps 23 characters before its "_1". The text format keeps the names whole.
TEST_F(BatchMoveTest, NamesAreCutToWhatEachFormatAllowsAndKeptUnique)
{
    open("select 1 as importe_basico_mensual, 2 as importe_basico_anual, 3 as importe_ba, "
         "4 as nombre_del_empleado_que_firma_primero, 5 as nombre_del_empleado_que_firma_segundo");
    const QStringList dbase = [&] {
        QStringList names;
        for (const QJsonValue& f : ReadWithDbfread(copy(TableFormat::DBase, "nombres"))["fields"].toArray())
            names << f[0].toString();
        return names;
    }();
    EXPECT_EQ(dbase, QStringList({"IMPORTE_BA", "IMPORTE__1", "IMPORTE__2", "NOMBRE_DEL", "NOMBRE_D_1"}));
    EXPECT_EQ(ReadWithPxlib(copy(TableFormat::Paradox, "nombres")).names,
              QStringList({"importe_basico_mensual", "importe_basico_anual", "importe_ba",
                           "nombre_del_empleado_que_f", "nombre_del_empleado_que_1"}));
    QStringList text;
    for (const QJsonValue& f : ReadTextTable(copy(TableFormat::Text, "nombres"))["fields"].toArray())
        text << f[0].toString();
    EXPECT_EQ(text, query_.FieldNames());
}

TEST_F(BatchMoveTest, RowsAreReadWithoutMovingTheCursor)
{
    open("select n, 'Fila ' || n as nombre from generate_series(1, 2500) n");
    // A row that is neither the first nor the last, so a cursor sent back to the start or left at
    // the end would show.
    query_.SetRecNo(7);
    const QString file = copy(TableFormat::DBase, "filas.dbf");
    EXPECT_EQ(query_.RecNo(), 7);
    const QJsonArray records = ReadWithDbfread(file)["records"].toArray();
    ASSERT_EQ(records.size(), 2500);
    EXPECT_EQ(records[2499][1].toString(), "Fila 2500");
}

// The query has a statement but is never opened. Hidden files are listed too, so a temporary file
// left under a dotted name would also fail the test.
TEST_F(BatchMoveTest, ClosedSourceIsRefusedAndNothingIsWritten)
{
    query_.SQL() = QStringList{"select 1 as uno"};
    db::TBatchMove move;
    move.SetSource(&query_);
    move.DestinationName = dir_.filePath("cerrada");
    move.DestinationType = TableFormat::DBase;
    EXPECT_THROW(move.Execute(), EDatabaseError);
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The size of the largest file of a table (the table or its memo file).
qint64 largestFile(const QString& folder)
{
    qint64 largest = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        largest = std::max(largest, info.size());
    return largest;
}

class FullDisk : public BatchMoveTest, public ::testing::WithParamInterface<TableFormat>
{
};

// The disk fills up exactly as the last bytes of the table are written, when the writer closes its
// files: the failure must still be seen, and no file left.
TEST_P(FullDisk, AtTheLastByteLeavesNoTableAndTheOldOneAsItWas)
{
    // The notes run from 0 to 299 characters, so the table holds empty and long texts, and formats
    // with a memo file get a sizeable one.
    open("select n, 'Fila número ' || n as nombre, repeat('ñ', n % 300) as nota, date '2024-01-01' + n as "
         "fecha "
         "from generate_series(1, 3000) n");
    // A first copy into a folder of its own measures the full size. The same move is then run
    // again over the old table, so both runs write the same rows.
    QTemporaryDir whole;
    db::TBatchMove move;
    move.SetSource(&query_);
    move.DestinationType = GetParam();
    move.DestinationName = QDir(whole.path()).filePath("t");
    move.Execute();
    const qint64 size = largestFile(whole.path());
    ASSERT_GT(size, 64 * 1024);

    const QString old = dir_.filePath(QFileInfo(move.DestinationFile()).fileName());
    WriteAll(old, "la tabla de antes");
    move.DestinationName = old;
    {
        // One byte less than the largest file needs. The limit holds for the whole process, so its
        // block ends before the checks that follow.
        const FileSizeLimit limit(static_cast<rlim_t>(size - 1));
        EXPECT_THROW(move.Execute(), Exception);
    }
    // The old file has to be the only one left: no half-written table, memo file, schema file or
    // temporary file beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(old).fileName()});
    EXPECT_EQ(ReadAll(old), "la tabla de antes");
}

std::string formatName(const ::testing::TestParamInfo<TableFormat>& info)
{
    return info.param == TableFormat::DBase     ? "DBase"
           : info.param == TableFormat::Paradox ? "Paradox"
                                                : "Text";
}

const auto tableFormats = ::testing::Values(TableFormat::DBase, TableFormat::Paradox, TableFormat::Text);

INSTANTIATE_TEST_SUITE_P(Formats, FullDisk, tableFormats, formatName);

class RowsThatFail : public BatchMoveTest, public ::testing::WithParamInterface<TableFormat>
{
};

// Rows read through the reading connection are made as they are fetched: a statement that fails
// half way fails the export there, and the table of that name stays as it was.
TEST_P(RowsThatFail, HalfWayLeaveNoTableAndTheOldOneAsItWas)
{
    // Both options are set before the statement is opened, so that the rows arrive in blocks while
    // the move is already writing.
    database_.OwnReadingConnection = true;
    query_.FetchOnDemand = true;
    // The divisor becomes zero at row 9000 of 12000, so 8999 good rows come before the failure.
    open("select n, 'Fila ' || n as nombre, 100 / (n - 9000) as cociente from generate_series(1, 12000) n");
    // The count is not asked: the blocks read ahead may already have failed on the server, and a
    // count after that fails with them.
    ASSERT_EQ(query_.Fields(0)->AsInteger(), 1);
    const QString old = dir_.filePath(GetParam() == TableFormat::Text      ? "t.txt"
                                      : GetParam() == TableFormat::Paradox ? "t.db"
                                                                           : "t.dbf");
    WriteAll(old, "la tabla de antes");
    db::TBatchMove move;
    move.SetSource(&query_);
    move.DestinationType = GetParam();
    move.DestinationName = old;
    // Caught by hand instead of with EXPECT_THROW so that the SQLSTATE can be read: 22012 is
    // PostgreSQL's division by zero, which shows that the server's own error came through.
    try {
        move.Execute();
        FAIL() << "the division by zero was not reported";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.SqlState(), "22012");
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(old).fileName()});
    EXPECT_EQ(ReadAll(old), "la tabla de antes");
}

INSTANTIATE_TEST_SUITE_P(Formats, RowsThatFail, tableFormats, formatName);

// A copy reads the rows to their end without their count: the server runs the statement once, and
// the count is made only when something asks for it (here afterwards, once more).
TEST_F(BatchMoveTest, ACopyRunsTheStatementOnceWithoutTheCount)
{
    // A sequence counts how often rows are made: each row takes one value with nextval, and values
    // taken are not given back. The process id keeps runs at the same time from sharing a name.
    const QString sequence = QStringLiteral("nuvrel_una_vez_%1").arg(QCoreApplication::applicationPid());
    const auto run = [&](const QString& sql) {
        db::TQuery step;
        step.SetDatabase(&database_);
        step.SQL() = QStringList{sql};
        step.ExecSQL();
    };
    run("create sequence " + sequence);
    database_.OwnReadingConnection = true;
    query_.FetchOnDemand = true;
    open("select n, nextval('" + sequence + "') as vez from generate_series(1, 10000) n");
    db::TBatchMove move;
    move.SetSource(&query_);
    move.DestinationType = TableFormat::Text;
    move.DestinationName = dir_.filePath("una_vez.txt");
    move.Execute();
    EXPECT_EQ(move.MovedCount(), 10000);
    // The sequence is read before anyone asks for the row count, since that count runs the
    // statement again and would push last_value past 10000.
    db::TQuery last;
    last.SetDatabase(&database_);
    last.SQL() = QStringList{"select last_value from " + sequence};
    last.Open();
    EXPECT_EQ(last.Fields(0)->AsInteger(), 10000); // made once, not counted first
    last.Close();
    EXPECT_EQ(query_.RecordCount(), 10000); // in the same snapshot
    // Closed before the drop: a reading transaction still open would hold its lock on the
    // sequence, and the drop would have to wait for it.
    query_.Close();
    run("drop sequence " + sequence);
}

} // namespace
} // namespace files::testing
