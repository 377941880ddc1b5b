// The rows of an opened query read straight from libpq: one statement only, values of every kind
// and parameters as the server takes them, a COPY or an empty text ending without rows, and a
// failure half way through the rows leaving nothing behind and the connection free.

#include "DbFixture.h"

#include "platform/db/DBControls.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>

#include <cmath>

using namespace db;

namespace
{

class PgResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            GTEST_FAIL() << "PGHOST is not set: start the server with scripts/pg start and run "
                            "eval \"$(scripts/pg env)\" first";
        const QByteArray database =
            qEnvironmentVariableIsEmpty("PGDATABASE") ? "postgres" : qgetenv("PGDATABASE");
        config.Write("aliases.ini",
                     "[pg]\nDRIVER NAME=POSTGRESQL ANSI\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") +
                         "\nQT PORT=" + qgetenv("PGPORT") + "\nQT DATABASE=" + database + "\n");
        admin.SetDatabaseName(QStringLiteral("pgresult_%1").arg(QCoreApplication::applicationPid()));
        admin.SetAliasName("pg");
        admin.LoginPrompt = false;
        admin.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");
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

// Rows fetched on demand: a result of several blocks read in any order, its parameters, the
// server's cursor gone when the query closes, and the statements a cursor cannot hold run plainly.
class FetchOnDemandTest : public PgResultTest
{
protected:
    std::unique_ptr<TQuery> OnDemand(const QString& sql)
    {
        auto query = Query(sql);
        query->FetchOnDemand = true;
        return query;
    }

    int ServerCursors()
    {
        auto count = Query("select count(*) from pg_cursors where name like 'nuvrel%'");
        count->Open();
        return count->Fields(0)->AsInteger();
    }
};

TEST_F(FetchOnDemandTest, EveryRowOfALongResultInAnyOrder)
{
    auto query = OnDemand("select g, 'fila ' || g as texto from generate_series(1, :N) g");
    query->ParamByName("N").SetValue(30000);
    query->Open();
    ASSERT_EQ(query->RecordCount(), 30000);
    EXPECT_EQ(ServerCursors(), 1);
    for (const int row : {29999, 0, 4095, 4096, 16384, 8191, 20000, 1, 29998, 12288, 0}) {
        EXPECT_EQ(query->ValueAt(row, 0).toInt(), row + 1) << row;
        EXPECT_EQ(query->ValueAt(row, 1).toString(), QStringLiteral("fila %1").arg(row + 1)) << row;
    }
    int sum = 0;
    for (query->First(); !query->Eof(); query->Next()) sum += query->Fields(0)->AsInteger() % 7;
    EXPECT_EQ(sum, 90000);
    query->Close();
    EXPECT_EQ(ServerCursors(), 0);
}

TEST_F(FetchOnDemandTest, AShortResultLeavesNoCursorOnTheServer)
{
    auto query = OnDemand("select g from generate_series(1, 10) g");
    query->Open();
    EXPECT_EQ(query->RecordCount(), 10);
    EXPECT_EQ(ServerCursors(), 0);
    EXPECT_EQ(query->ValueAt(9, 0).toInt(), 10);
}

TEST_F(FetchOnDemandTest, StatementsACursorCannotHoldRunPlainly)
{
    auto table = Query("create temporary table bloqueo as select g from generate_series(1, 5000) g");
    table->ExecSQL();
    const struct {
        const char* sql;
        int rows;
    } cases[] = {
        {"show datestyle", 1},
        {"select g from bloqueo for update", 5000},
        {"values (1), (2), (3)", 3},
    };
    for (const auto& c : cases) {
        auto query = OnDemand(c.sql);
        query->Open();
        EXPECT_EQ(query->RecordCount(), c.rows) << c.sql;
        EXPECT_FALSE(query->ValueAt(c.rows - 1, 0).isNull()) << c.sql;
    }
    EXPECT_EQ(ServerCursors(), 0);
}

TEST_F(FetchOnDemandTest, InATransactionTheRowsOutliveItsRollback)
{
    admin.StartTransaction();
    auto query = OnDemand("select g from generate_series(1, 9000) g");
    query->Open();
    admin.Rollback();
    EXPECT_EQ(query->RecordCount(), 9000);
    EXPECT_EQ(query->ValueAt(8999, 0).toInt(), 9000);
}

TEST_F(FetchOnDemandTest, AFailureHalfWayOpensNothing)
{
    auto query = OnDemand("select 1 / (g - 6000) from generate_series(1, 9000) g");
    try {
        query->Open();
        FAIL() << "the division by zero was not reported";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.SqlState(), "22012");
    }
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(ServerCursors(), 0);
    ExpectUsable();
}

// Dates and times as the server writes them come out as Qt reads those texts, whichever way the
// rows are fetched.
TEST_F(FetchOnDemandTest, DatesAndTimesReadAsQtReadsTheServersText)
{
    const char* sql =
        "select d::date, t::timestamp, h::time, d, t, h from (values"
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
            EXPECT_EQ(query->ValueAt(row, 0).toDate(), QDate::fromString(date, Qt::ISODate)) << date.toStdString();
            EXPECT_EQ(query->ValueAt(row, 1).toDateTime(), QDateTime::fromString(stamp, Qt::ISODateWithMs))
                << stamp.toStdString();
            EXPECT_EQ(query->ValueAt(row, 2).toTime(), QTime::fromString(time, Qt::ISODateWithMs))
                << time.toStdString();
        }
    }
}

TEST_F(FetchOnDemandTest, AGridOverRowsThatAreGoneShowsNothingAndSaysSoOnce)
{
    auto query = OnDemand("select g from generate_series(1, 30000) g");
    query->Open();
    TDataSource source;
    source.SetDataSet(query.get());
    TDataSetModel model(&source);
    QStringList failures;
    TApplication application;
    application.OnException = [&](const std::exception& e) { failures << QString::fromUtf8(e.what()); };
    // The server forgets the cursor behind the query's back, as a lost connection would.
    Query("close all")->ExecSQL();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "1");
    EXPECT_FALSE(model.data(model.index(20000, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(25000, 0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(failures.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("nuvrel_cursor_")) << failures[0].toStdString();
}
