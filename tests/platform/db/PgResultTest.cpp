// The rows of an opened query read straight from libpq: one statement only, values of every kind
// and parameters as the server takes them, a COPY or an empty text ending without rows, and a
// failure half way through the rows leaving nothing behind and the connection free.

#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <cmath>

using namespace db;

namespace
{

class PgResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireServer();
        if (HasFatalFailure()) return;
        config.Write("aliases.ini", "[pg]\n" + ServerAliasLines("postgres"));
        AsAdministrator(admin, QStringLiteral("pgresult_%1").arg(QCoreApplication::applicationPid()), "pg");
        admin.Open();
    }

    std::unique_ptr<TQuery> Query(const QString& sql)
    {
        auto query = std::make_unique<TQuery>();
        query->SetDatabase(&admin);
        query->SQL() << sql;
        return query;
    }

    // The connection still answers.
    void ExpectUsable()
    {
        auto query = Query("select 41 + 1");
        query->Open();
        EXPECT_EQ(query->Fields(0)->AsInteger(), 42);
    }

    TempConfig config;
    TDatabase admin;
};

TEST_F(PgResultTest, AnOpenedQueryIsOneStatementAndASecondOneNeverRuns)
{
    auto query = Query("select 1; set application_name = 'segunda'");
    EXPECT_THROW(query->Open(), EDBEngineError);
    EXPECT_FALSE(query->Active());
    auto nombre = Query("select current_setting('application_name')");
    nombre->Open();
    EXPECT_NE(nombre->Fields(0)->AsString(), "segunda");
}

TEST_F(PgResultTest, ValuesAndParametersKeepTheirKindAndInstant)
{
    auto query = Query("select :cuando::timestamptz as tz, :cuando::timestamp as local, :bytes::bytea as b,"
                       " :flag::boolean as f, :numero::numeric as n, :texto as t, 'NaN'::float8 as nan,"
                       " time with time zone '10:11:12+05' as tt, :nulo::integer as nulo");
    const QDateTime cuando(QDate(2024, 2, 29), QTime(10, 11, 12, 345));
    query->ParamByName("cuando").SetAsDateTime(cuando);
    query->ParamByName("bytes").SetValue(QByteArray("\x00\xff'", 3));
    query->ParamByName("flag").SetAsBoolean(true);
    query->ParamByName("numero").SetAsFloat(0.1);
    query->ParamByName("texto").SetAsString("O'Brien; ñandú");
    query->ParamByName("nulo").Clear();
    query->Open();
    EXPECT_EQ(query->FieldByName("tz")->AsDateTime(), cuando);
    EXPECT_EQ(query->FieldByName("local")->AsDateTime(), cuando);
    EXPECT_EQ(query->FieldByName("b")->AsBytes(), QByteArray("\x00\xff'", 3));
    EXPECT_TRUE(query->FieldByName("f")->AsBoolean());
    EXPECT_DOUBLE_EQ(query->FieldByName("n")->AsFloat(), 0.1);
    EXPECT_EQ(query->FieldByName("t")->AsString(), "O'Brien; ñandú");
    EXPECT_TRUE(std::isnan(query->FieldByName("nan")->AsFloat()));
    EXPECT_EQ(query->FieldByName("tt")->Value().toTime(), QTime(10, 11, 12));
    EXPECT_TRUE(query->FieldByName("nulo")->IsNull());
}

TEST_F(PgResultTest, ACopyOrAnEmptyTextEndsWithoutRowsAndFreesTheConnection)
{
    for (const char* sql : {"copy (select g from generate_series(1, 5000) g) to stdout", "-- nada", "",
                            "copy (select 1) to stdout; select 1"}) {
        auto query = Query(QLatin1String(sql));
        EXPECT_THROW(query->Open(), EDatabaseError) << sql;
        EXPECT_FALSE(query->Active());
        ExpectUsable();
    }
}

TEST_F(PgResultTest, AFailureHalfWayThroughTheRowsKeepsNothing)
{
    auto query = Query("select 1 / (300000 - g) from generate_series(1, 400000) g");
    try {
        query->Open();
        FAIL() << "division by zero not reported";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.SqlState(), "22012");
    }
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->RecordCount(), 0);
    ExpectUsable();
}

TEST_F(PgResultTest, WideRowsAndManyRowsReadBack)
{
    auto query = Query("select g, repeat('x', (g % 7) * 300000) as largo, g::text || 'ü' as corto"
                       " from generate_series(1, 50) g");
    query->Open();
    ASSERT_EQ(query->RecordCount(), 50);
    for (query->First(); !query->Eof(); query->Next()) {
        const qint64 g = query->Fields(0)->AsInteger();
        ASSERT_EQ(query->Fields(1)->AsString().size(), (g % 7) * 300000);
        ASSERT_EQ(query->Fields(2)->AsString(), QString::number(g) + "ü");
    }
}

} // namespace

// Rows fetched on demand, both ways: through the database's reading connection and through a
// cursor held on the shared one. A result of several blocks read in any order, its parameters,
// nothing left open on the server when the query closes, and the statements a cursor cannot hold
// run plainly.
class FetchOnDemandTest : public PgResultTest, public ::testing::WithParamInterface<bool>
{
protected:
    FetchOnDemandTest() { admin.OwnReadingConnection = GetParam(); }

    bool Reading() const { return GetParam(); }

    std::unique_ptr<TQuery> OnDemand(const QString& sql)
    {
        auto query = Query(sql);
        query->FetchOnDemand = true;
        return query;
    }

    // Open results on the server: held cursors of the shared connection, or the reading
    // connection's transaction (pg_stat_activity reports a session idle only between transactions).
    int OpenOnServer()
    {
        if (!Reading()) {
            auto count = Query("select count(*) from pg_cursors where name like 'nuvrel%'");
            count->Open();
            return count->Fields(0)->AsInteger();
        }
        auto state = Query("select state from pg_stat_activity where pid = :PID");
        state->ParamByName("PID").SetValue(ReadingPid());
        state->Open();
        // "active" too while the next block is on its way.
        return state->Fields(0)->AsString() != "idle" ? 1 : 0;
    }

    int ReadingPid() const { return PQbackendPID(admin.ReadingConnection()); }

    // A table of its own, as other test programs share the database.
    QString Table(const QString& name, int rows)
    {
        const QString table = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        Query("drop table if exists " + table)->ExecSQL();
        Query(
            QStringLiteral("create table %1 as select g from generate_series(1, %2) g").arg(table).arg(rows))
            ->ExecSQL();
        tables_ << table;
        return table;
    }

    void TearDown() override
    {
        for (const QString& table : tables_)
            Query("drop table if exists " + table)->ExecSQL();
    }

    QStringList tables_;
};

INSTANTIATE_TEST_SUITE_P(BothWays, FetchOnDemandTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ReadingConnection" : "HeldCursor"; });

TEST_P(FetchOnDemandTest, EveryRowOfALongResultInAnyOrder)
{
    ASSERT_EQ(admin.ReadingConnection() != nullptr, Reading());
    auto query = OnDemand("select g, 'fila ' || g as texto from generate_series(1, :N) g");
    query->ParamByName("N").SetValue(30000);
    query->Open();
    ASSERT_EQ(query->RecordCount(), 30000);
    EXPECT_EQ(OpenOnServer(), 1);
    for (const int row : {29999, 0, 4095, 4096, 16384, 8191, 20000, 1, 29998, 12288, 0}) {
        EXPECT_EQ(query->ValueAt(row, 0).toInt(), row + 1) << row;
        EXPECT_EQ(query->ValueAt(row, 1).toString(), QStringLiteral("fila %1").arg(row + 1)) << row;
    }
    int sum = 0;
    for (query->First(); !query->Eof(); query->Next())
        sum += query->Fields(0)->AsInteger() % 7;
    EXPECT_EQ(sum, 90000);
    query->Close();
    EXPECT_EQ(OpenOnServer(), 0);
}

// A join without an order: going back past the kept blocks gives the rows the forward reading gave,
// at the same places.
TEST_P(FetchOnDemandTest, GoingBackGivesTheRowsInTheOrderTheyCameForward)
{
    const QString left = Table("adelante", 30000);
    const QString right = Table("atras", 30000);
    Query("update " + right + " set g = 30001 - g")->ExecSQL();
    auto query = OnDemand(
        QStringLiteral("select a.g, b.g * 3 as t from %1 a join %2 b on b.g = a.g").arg(left, right));
    query->Open();
    std::vector<int> forward;
    for (query->First(); !query->Eof(); query->Next())
        forward.push_back(query->Fields(0)->AsInteger());
    ASSERT_EQ(forward.size(), 30000u);
    for (const int row : {0, 29999, 5, 12345, 4096, 20000, 1}) {
        EXPECT_EQ(query->ValueAt(row, 0).toInt(), forward[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(query->ValueAt(row, 1).toInt(), 3 * forward[static_cast<size_t>(row)]) << row;
    }
    query->Close();
    EXPECT_EQ(OpenOnServer(), 0);
}

TEST_P(FetchOnDemandTest, AShortResultLeavesNothingOpenOnTheServer)
{
    for (const int rows : {10, TPgCursor::kBlockRows}) {
        auto query = OnDemand(QStringLiteral("select g from generate_series(1, %1) g").arg(rows));
        query->Open();
        EXPECT_EQ(query->RecordCount(), rows);
        if (Reading() || rows < TPgCursor::kBlockRows) {
            EXPECT_EQ(OpenOnServer(), 0) << rows;
        }
        EXPECT_EQ(query->ValueAt(rows - 1, 0).toInt(), rows);
    }
}

TEST_P(FetchOnDemandTest, StatementsACursorCannotHoldRunPlainly)
{
    const QString table = Table("bloqueo", 5000);
    const struct {
        QString sql;
        int rows;
    } cases[] = {
        {"show datestyle", 1},
        {"select g from " + table + " for update", 5000},
        {"values (1), (2), (3)", 3},
        {"select g from " + table + " where g <= 4500 -- el final", 4500},
        {"select g from " + table + ";", 5000},
    };
    for (const auto& c : cases) {
        auto query = OnDemand(c.sql);
        query->Open();
        EXPECT_EQ(query->RecordCount(), c.rows) << c.sql.toStdString();
        EXPECT_EQ(query->ValueAt(c.rows - 1, 0).isNull(), false) << c.sql.toStdString();
        query->Close();
    }
    EXPECT_EQ(OpenOnServer(), 0);
}

TEST_P(FetchOnDemandTest, InATransactionTheRowsOutliveItsRollback)
{
    admin.StartTransaction();
    auto query = OnDemand("select g from generate_series(1, 9000) g");
    query->Open();
    admin.Rollback();
    EXPECT_EQ(query->RecordCount(), 9000);
    EXPECT_EQ(query->ValueAt(8999, 0).toInt(), 9000);
}

// A held cursor makes every row at the open, so a fault of the statement stops the open; on the
// reading connection the rows are made as they are read, and the fault shows at the row that
// meets it. Either way the connections stay usable.
TEST_P(FetchOnDemandTest, AFaultInTheRowsIsReportedAndLeavesNothingOpen)
{
    // After row 4095 the block of the fault is on its way; the next read is in that block, or in a
    // later one, which finds the fault's transaction spent.
    for (const int next : {5999, 16384}) {
        SCOPED_TRACE(next);
        auto query = OnDemand("select 1 / (g - 6000) from generate_series(1, 20000) g");
        try {
            query->Open();
            if (!Reading()) FAIL() << "the division by zero was not reported at the open";
            EXPECT_EQ(query->ValueAt(4095, 0).toInt(), 0);
            query->ValueAt(next, 0);
            FAIL() << "the division by zero was not reported";
        } catch (const EDBEngineError& error) {
            EXPECT_EQ(error.SqlState(), "22012") << error.what();
        }
        query->Close();
        EXPECT_EQ(OpenOnServer(), 0);
        ExpectUsable();
    }
    auto again = OnDemand("select g from generate_series(1, 9000) g");
    again->Open();
    EXPECT_EQ(again->ValueAt(8999, 0).toInt(), 9000);
}

// The reading connection serves one result at a time; a second one goes to a held cursor, and the
// shared connection's transactions leave both alone.
TEST_P(FetchOnDemandTest, TwoResultsOpenAtOnce)
{
    auto first = OnDemand("select g from generate_series(1, 9000) g");
    auto second = OnDemand("select -g from generate_series(1, 12000) g");
    first->Open();
    second->Open();
    admin.StartTransaction();
    Query("select 1")->Open();
    admin.Rollback();
    EXPECT_EQ(first->ValueAt(8999, 0).toInt(), 9000);
    EXPECT_EQ(second->ValueAt(11999, 0).toInt(), -12000);
    EXPECT_EQ(first->ValueAt(0, 0).toInt(), 1);
    first->Close();
    auto third = OnDemand("select g * 2 from generate_series(1, 5000) g");
    third->Open();
    EXPECT_EQ(third->ValueAt(4999, 0).toInt(), 10000);
    EXPECT_EQ(second->ValueAt(4096, 0).toInt(), -4097);
}

// A reading connection the server has ended leaves long results to a held cursor.
TEST_P(FetchOnDemandTest, AReadingConnectionThatIsGoneLeavesTheWorkToTheSharedOne)
{
    if (!Reading()) GTEST_SKIP() << "only with a reading connection";
    auto end = Query("select pg_terminate_backend(:PID)");
    end->ParamByName("PID").SetValue(ReadingPid());
    end->Open();
    for (int round = 0; round < 2; ++round) {
        auto query = OnDemand("select g from generate_series(1, 9000) g");
        query->Open();
        EXPECT_EQ(query->RecordCount(), 9000);
        EXPECT_EQ(query->ValueAt(8999, 0).toInt(), 9000);
        auto held = Query("select count(*) from pg_cursors where name like 'nuvrel%'");
        held->Open();
        EXPECT_EQ(held->Fields(0)->AsInteger(), 1);
    }
}

// The count and every row come from the moment of the open, whatever others change meanwhile.
TEST_P(FetchOnDemandTest, RowsChangedAfterTheOpenStayOut)
{
    const QString table = Table("instante", 10000);
    auto query = OnDemand("select g from " + table + " order by g");
    query->Open();
    Query("insert into " + table + " select g from generate_series(10001, 15000) g")->ExecSQL();
    Query("delete from " + table + " where g <= 100")->ExecSQL();
    ASSERT_EQ(query->RecordCount(), 10000);
    EXPECT_EQ(query->ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(query->ValueAt(9999, 0).toInt(), 10000);
}

// A reader through every row (an export) gets the rows of the open, in order, and the rows the
// grid reads afterwards are the cursor's as before; a reader that stops half way, or whose rows
// fail half way, leaves the cursor as it was, and another reader can start again.
TEST_P(FetchOnDemandTest, AReaderThroughEveryRowLeavesTheCursorAsItWas)
{
    const QString table = Table("pasada", 30000);
    auto query = OnDemand("select g, 1 / g as q from " + table + " where g > :DESDE order by g");
    query->ParamByName("DESDE").SetValue(0);
    query->Open();
    Query("delete from " + table + " where g > 100")->ExecSQL();
    const auto readThrough = [&](int stopAt) {
        const TReadingThrough reading(*query);
        EXPECT_EQ(reading.InOneRun(), Reading());
        int row = 0;
        for (; row < stopAt && query->HasRow(row); ++row)
            if (query->ValueAt(row, 0).toInt() != row + 1) break;
        return row;
    };
    const auto expectTheCursorsRows = [&] {
        for (const int row : {4100, 29999, 0, 12288, 20000}) // forward, then back past the kept blocks
            EXPECT_EQ(query->ValueAt(row, 0).toInt(), row + 1) << row;
    };

    EXPECT_EQ(readThrough(5000), 5000);
    expectTheCursorsRows();
    EXPECT_EQ(readThrough(INT_MAX), 30000);
    EXPECT_TRUE(query->RecordCount() == 30000);
    expectTheCursorsRows();

    query->Close();

    // Values that change from one call to the next: the reader gets the ones the cursor gave.
    auto changing = OnDemand("select g, random() as r from generate_series(1, 30000) g");
    changing->Open();
    const double shown = changing->ValueAt(5, 1).toDouble();
    {
        const TReadingThrough reading(*changing);
        EXPECT_EQ(changing->ValueAt(5, 1).toDouble(), shown);
        int rows = 0;
        while (changing->HasRow(rows))
            ++rows;
        EXPECT_EQ(rows, 30000);
    }
    changing->Close();

    // A count asked for meanwhile, of a result of one full block.
    auto full =
        OnDemand(QStringLiteral("select g from generate_series(1, %1) g").arg(TPgCursor::kBlockRows));
    full->Open();
    {
        const TReadingThrough reading(*full);
        EXPECT_EQ(full->RecordCount(), TPgCursor::kBlockRows);
        EXPECT_EQ(full->ValueAt(TPgCursor::kBlockRows - 1, 0).toInt(), TPgCursor::kBlockRows);
    }
    EXPECT_EQ(full->ValueAt(0, 0).toInt(), 1);
    full->Close();

    if (!Reading()) return; // a held cursor makes every row at the open, where a fault shows
    auto failing = OnDemand("select g, 1 / (g - 25000) as q from generate_series(1, 30000) g");
    failing->Open();
    try {
        const TReadingThrough reading(*failing);
        for (int row = 0; failing->HasRow(row); ++row)
            failing->ValueAt(row, 0);
        FAIL() << "the division by zero was not reported";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.SqlState(), "22012") << error.what();
    }
    EXPECT_EQ(failing->ValueAt(24000, 0).toInt(), 24001); // the block before the fault's
    EXPECT_EQ(failing->ValueAt(3, 0).toInt(), 4);
    failing->Close();
    EXPECT_EQ(OpenOnServer(), 0);
    ExpectUsable();
}

// Dates and times as the server writes them come out as Qt reads those texts, whichever way the
// rows are fetched.
TEST_P(FetchOnDemandTest, DatesAndTimesReadAsQtReadsTheServersText)
{
    const char* sql = "select d::date, t::timestamp, h::time, d, t, h from (values"
                      " ('2024-02-29', '2024-02-29 10:11:12', '10:11:12'),"
                      " ('0001-01-01', '1999-12-31 23:59:59.5', '23:59:59.9995'),"
                      " ('9999-12-31', '2000-01-01 00:00:00.123456', '00:00:00.0004'),"
                      " ('2024-06-30', '2024-06-30 12:00:00.9996', '12:30:00.25'),"
                      " ('0044-03-15 BC', 'infinity', '24:00:00'),"
                      " ('10000-01-01', '2024-03-31 02:30:00', '07:08:09.000001')) v(d, t, h)";
    for (const bool onDemand : {false, true}) {
        auto query = onDemand ? OnDemand(sql) : Query(sql);
        query->Open();
        for (int row = 0; row < query->RecordCount(); ++row) {
            const QString date = query->ValueAt(row, 3).toString();
            QString stamp = query->ValueAt(row, 4).toString();
            const QString time = query->ValueAt(row, 5).toString();
            if (stamp.size() > 10) stamp[10] = QLatin1Char('T');
            EXPECT_EQ(query->ValueAt(row, 0).toDate(), QDate::fromString(date, Qt::ISODate))
                << date.toStdString();
            EXPECT_EQ(query->ValueAt(row, 1).toDateTime(), QDateTime::fromString(stamp, Qt::ISODateWithMs))
                << stamp.toStdString();
            EXPECT_EQ(query->ValueAt(row, 2).toTime(), QTime::fromString(time, Qt::ISODateWithMs))
                << time.toStdString();
        }
    }
}

TEST_P(FetchOnDemandTest, AGridOverRowsThatAreGoneShowsNothingAndSaysSoOnce)
{
    auto query = OnDemand("select g from generate_series(1, 30000) g");
    query->Open();
    TDataSource source;
    source.SetDataSet(query.get());
    TDataSetModel model(&source);
    QStringList failures;
    TApplication application;
    application.OnException = [&](const std::exception& e) { failures << QString::fromUtf8(e.what()); };
    // The rows go behind the query's back, as with a lost connection.
    if (Reading()) {
        auto end = Query("select pg_terminate_backend(:PID)");
        end->ParamByName("PID").SetValue(ReadingPid());
        end->Open();
    } else {
        Query("close all")->ExecSQL();
    }
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "1");
    EXPECT_FALSE(model.data(model.index(20000, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(25000, 0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(failures.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1);
    if (!Reading()) {
        EXPECT_TRUE(failures[0].contains("nuvrel_cursor_")) << failures[0].toStdString();
    }
}
