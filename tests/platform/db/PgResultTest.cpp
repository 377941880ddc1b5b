// The rows of an opened query read straight from libpq: one statement only, values of every kind
// and parameters as the server takes them, a COPY or an empty text ending without rows, and a
// failure half way through the rows leaving nothing behind and the connection free.

#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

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
