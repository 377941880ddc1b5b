// The database layer against the real PostgreSQL server. Each test makes its own schema (and,
// where it logs in, its own role) as the cluster's admin and drops them afterwards.

#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace db;

namespace
{

// A port on which nobody listens: one the system just gave out and took back.
int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one;
    // getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port comes back in network byte order.
    return ntohs(address.sin_port);
}

// Gives names such as dbt_4321_87: the process id keeps programs that share the server apart, the
// random number the tests within one. With a plain lower-case prefix the result needs no quotes in
// SQL.
QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000));
}

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireServer();
        // A fatal failure inside RequireServer ends only that function, so SetUp has to stop by
        // itself.
        if (HasFatalFailure()) return;
        // Both aliases describe the same server, but "pgdown" has a port where nothing listens,
        // for the tests of a failed connection.
        config.Write("aliases.ini", "[pg]\n" + ServerAliasLines("postgres") + "[pgdown]\n" +
                                        ServerAliasLines("postgres", QByteArray::number(unusedPort())));
        AsAdministrator(admin, uniqueName("admin"), "pg");
        schema = uniqueName("dbt");
        Exec("create schema " + schema);
        // Tables that the tests name without a schema then land in their own one. The setting
        // belongs to the server session and is lost when admin reconnects.
        Exec("set search_path to " + schema);
    }

    // Runs after a failed test too, so it has to cope with whatever state the test left behind.
    void TearDown() override
    {
        if (!admin.Connected()) return;
        // A test that stopped early may leave a transaction open; if a statement had failed in it,
        // the server would refuse the drops below.
        if (admin.InTransaction()) admin.Rollback();
        Exec("drop schema if exists " + schema + " cascade");
        for (const QString& role : roles) {
            // PostgreSQL does not drop a role that still holds a privilege, so the grant made by
            // MakeRole is taken back first.
            Exec(QStringLiteral("revoke connect on database %1 from %2")
                     .arg(Scalar("select current_database()").toString(), role));
            Exec("drop role if exists " + role);
        }
    }

    // Runs one statement on the admin connection and returns the rows it touched. Errors come out
    // as exceptions, which the integrity test relies on.
    int Exec(const QString& sql)
    {
        TQuery query;
        query.SetDatabase(&admin);
        query.SQL() << sql;
        query.ExecSQL();
        return query.RowsAffected();
    }

    // Only prepares the query; the test sets parameters and opens or executes it. The query points
    // to the fixture's admin, which outlives the test's local variables.
    std::unique_ptr<TQuery> Query(const QStringList& lines)
    {
        auto query = std::make_unique<TQuery>();
        query->SetDatabase(&admin);
        query->SQL() = lines;
        return query;
    }

    // Reads the first field of the row the query stands on after opening. The value is returned by
    // copy, so it outlasts the query, which goes at the end of the function.
    QVariant Scalar(const QString& sql)
    {
        auto query = Query({sql});
        query->Open();
        return query->Fields(0)->Value();
    }

    QString MakeRole(const QString& password)
    {
        const QString role = uniqueName("dbt_role");
        // CREATE ROLE takes no bound parameters, so the password is written into the text and must
        // not contain a single quote.
        Exec(QStringLiteral("create role %1 login password '%2'").arg(role, password));
        // Noted before the grant, so that TearDown drops the role even if the grant fails.
        roles << role;
        // The demo database grants CONNECT to its own roles only.
        Exec(QStringLiteral("grant connect on database %1 to %2")
                 .arg(Scalar("select current_database()").toString(), role));
        return role;
    }

    TempConfig config;
    TDatabase admin;
    QString schema;
    // Roles made by the test, which TearDown drops; unlike tables they belong to the whole cluster
    // and do not go with the schema.
    QStringList roles;
};

TEST_F(ServerTest, LoginTakesTheUserAndPasswordFromTheLoginHandler)
{
    const QString role = MakeRole("Bien-7781");
    TDatabase user;
    user.SetDatabaseName("DBNuvrel");
    user.SetAliasName("pgdown");
    QStringList seen;
    // The alias set above leads to the dead port. The login works only if the alias is read after
    // this event has run.
    user.BeforeConnect = [](TDatabase* d) { d->SetAliasName("pg"); };
    user.OnLogin = [&](TDatabase*, QStringList& params) {
        // Copied before the values are filled in, to show that the handler receives both names
        // with nothing after the equals sign.
        seen = params;
        SetLoginValue(params, "USER NAME", role);
        SetLoginValue(params, "PASSWORD", "Bien-7781");
    };
    TQuery query;
    // The name differs from the database's in case only, and nobody has opened that database: the
    // query has to find it and connect it.
    query.SetDatabaseName("dbnuvrel"); // connects on first use
    query.SQL() << "select current_user";
    query.Open();
    EXPECT_TRUE(user.Connected());
    EXPECT_EQ(query.Fields(0)->AsString(), role);
    EXPECT_EQ(seen, (QStringList{"USER NAME=", "PASSWORD="}));
    query.Close();
    user.Close();
    EXPECT_EQ(user.DataSetCount(), 0);
}

TEST_F(ServerTest, ARefusedLoginSaysWhyAndNeverShowsThePassword)
{
    const QString role = MakeRole("Correcta-3390");
    struct Case {
        const char* what;
        const char* alias;
        QString user;
        QString reason;
    };
    // The server gives an unknown role the same answer as a wrong password. With the port closed
    // no login takes place, so the reason is the system's.
    const Case cases[] = {
        {"wrong password", "pg", role, "password authentication failed for user \"" + role + "\""},
        {"unknown role", "pg", "nadie_" + role,
         "password authentication failed for user \"nadie_" + role + "\""},
        {"server down", "pgdown", role, "Connection refused"},
    };
    // Differs from the role's real password and is unusual enough that finding it in a message
    // would mean it leaked.
    const QString password = "Erronea-Xq81";
    for (const Case& c : cases) {
        TDatabase user;
        user.SetAliasName(c.alias);
        user.SetDatabaseName("DBNuvrel");
        user.OnLogin = [&](TDatabase*, QStringList& params) {
            // Replaces the whole list, where the test above fills in the entries it was given.
            params = QStringList{"USER NAME=" + c.user, "PASSWORD=" + password};
        };
        try {
            user.Open();
            ADD_FAILURE() << c.what << ": logged in";
        } catch (const EDBEngineError& e) {
            EXPECT_TRUE(e.Message().startsWith("Unable to connect to database 'DBNuvrel': ")) << c.what;
            EXPECT_TRUE(e.Message().contains(c.reason)) << c.what << ": " << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(password)) << c.what;
            // The texts from libpq can span lines or end in a line break; the layer's message has
            // to be a single line.
            EXPECT_FALSE(e.Message().contains('\n')) << c.what;
        }
        // A failed Open must not leave the database half connected.
        EXPECT_FALSE(user.Connected());
    }
}

TEST_F(ServerTest, ParametersByPositionKeepTheirValuesAcrossReopens)
{
    auto query = Query({"select cast(:uno as integer) * 10 + cast(:dos as integer) as s"});
    ASSERT_EQ(query->ParamCount(), 2);
    query->Params(0).SetAsString("1");
    query->Params(1).SetAsString("2");
    query->Open();
    // 1 * 10 + 2. The values are given as text and the casts in the statement make them integers.
    EXPECT_EQ(query->Fields(0)->AsInteger(), 12);
    query->Close();
    query->Params(0).SetAsString("3"); // the second keeps 2
    query->Open();
    // 3 * 10 + 2: closing the query did not clear the second parameter.
    EXPECT_EQ(query->Fields(0)->AsInteger(), 32);
    EXPECT_THROW(query->Params(2), EDatabaseError);
}

TEST_F(ServerTest, ParametersByNameIgnoreCaseAndSurviveAChangeOfStatement)
{
    auto query = Query({"select cast(:Codigo as integer) as a"});
    query->ParamByName("CODIGO").SetAsInteger(7);
    // The lookup ignores case, but the parameter keeps the spelling of the statement.
    EXPECT_EQ(query->ParamByName("codigo").Name(), "Codigo");
    // The statement is emptied and written anew, and the 7 given to Codigo has to carry over to
    // :codigo by its name.
    query->SQL().clear();
    query->SQL() << "select cast(:codigo as integer) + cast(:otro as integer) as a,"
                 << "  :otro as b";
    query->ParamByName("OTRO").SetAsInteger(1);
    query->Open();
    // 7 kept from the first statement plus the new 1.
    EXPECT_EQ(query->Fields(0)->AsInteger(), 8);
    // :otro appears twice but is one parameter, so one value serves both places.
    EXPECT_EQ(query->ParamCount(), 2);
    EXPECT_THROW(query->ParamByName("tres"), EDatabaseError);
}

TEST_F(ServerTest, QuotedColonsAndCastsAreNotParameters)
{
    auto query = Query({"select ':x' as q, '5'::int as n, :y::int as y", "where 'a:b' <> ':y'"});
    // Colons inside quotes are text and a double colon is a cast, so only :y counts, even with a
    // cast right behind it.
    ASSERT_EQ(query->ParamCount(), 1);
    EXPECT_EQ(query->Params(0).Name(), "y");
    // StatementText puts a question mark in place of the parameter and joins the lines with a line
    // break.
    EXPECT_EQ(query->StatementText(), "select ':x' as q, '5'::int as n, ?::int as y\nwhere 'a:b' <> ':y'");
    query->Params(0).SetAsString("9");
    query->Open();
    EXPECT_EQ(query->FieldByName("Q")->AsString(), ":x");
    EXPECT_EQ(query->FieldByName("n")->AsInteger(), 5);
    EXPECT_EQ(query->FieldByName("Y")->AsInteger(), 9);
}

TEST_F(ServerTest, StringsThatLookLikeParametersKeepTheirText)
{
    // Each piece can mislead a scanner for parameters: a dollar-quoted text with quotes in it, an
    // escaped quote in an E string, dashes inside a string, and an apostrophe in a comment. If
    // that apostrophe opened a string, :y on the next line would be missed.
    auto query = Query({"select $$ :x 'q' \\ $$ as a, E'\\' :x' as b, 'c -- :x' as c, -- don't :x",
                        "  cast(:y as integer) as y /* :z? */"});
    query->ParamByName("y").SetAsInteger(3);
    query->Open();
    EXPECT_EQ(query->FieldByName("a")->AsString(), " :x 'q' \\ ");
    EXPECT_EQ(query->FieldByName("b")->AsString(), "' :x");
    EXPECT_EQ(query->FieldByName("c")->AsString(), "c -- :x");
    EXPECT_EQ(query->FieldByName("y")->AsInteger(), 3);
}

TEST_F(ServerTest, AValueIsBoundNeverWrittenIntoTheStatement)
{
    Exec("create table t (s text)");
    // Pasted into the statement, the quote would end the literal and the rest would drop the
    // table.
    const QString hostile = "x'); drop table t; --";
    auto insert = Query({"insert into t values (:s)"});
    insert->ParamByName("s").SetAsString(hostile);
    insert->ExecSQL();
    EXPECT_EQ(insert->RowsAffected(), 1);
    // The text comes back unchanged, which also shows that the table is still there.
    EXPECT_EQ(Scalar("select s from t").toString(), hostile);
    // One row is in the table, so the count is 1 only if both comparisons hold for the bound date.
    // The parameter is used twice and set once.
    auto dated = Query({"select count(*) from t where :d < now() and :d > cast('2000-01-01' as timestamp)"});
    dated->ParamByName("d").SetAsDateTime(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    dated->Open();
    EXPECT_EQ(dated->Fields(0)->AsInteger(), 1);
}

TEST_F(ServerTest, ColumnTypesMapToFieldTypes)
{
    struct Case {
        const char* column;
        const char* literal;
        TFieldType type;
        int size;
        QVariant value;
    };
    // A numeric with declared digits becomes ftBCD, one without becomes ftFloat. The value column
    // also fixes how blanks are treated, down to a char(3) of blanks that reads as an empty text.
    const Case cases[] = {
        {"int2", "-7", TFieldType::ftSmallint, 0, -7},
        {"int4", "70000", TFieldType::ftInteger, 0, 70000},
        {"int8", "9000000000", TFieldType::ftLargeint, 0, qlonglong(9000000000)},
        {"numeric(10,2)", "1234.5", TFieldType::ftBCD, 10, 1234.5},
        {"numeric", "0.25", TFieldType::ftFloat, 0, 0.25},
        {"real", "1.5", TFieldType::ftFloat, 0, 1.5},
        {"double precision", "2.25", TFieldType::ftFloat, 0, 2.25},
        {"boolean", "true", TFieldType::ftBoolean, 0, true},
        {"date", "'2024-02-29'", TFieldType::ftDate, 0, QDate(2024, 2, 29)},
        {"time", "'10:11:12'", TFieldType::ftTime, 0, QTime(10, 11, 12)},
        {"timestamp", "'2024-02-29 10:11:12'", TFieldType::ftDateTime, 0,
         QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))},
        {"varchar(30)", "'ab  '", TFieldType::ftString, 30, "ab  "}, // varchar keeps its blanks
        {"char(7)", "'ab'", TFieldType::ftString, 7, "ab"},          // char(n) loses its padding
        {"char(3)", "'   '", TFieldType::ftString, 3, ""},
        {"text", "'texto largo'", TFieldType::ftMemo, 0, "texto largo"},
        {"bytea", "'\\x00ff'", TFieldType::ftBlob, 0, QByteArray("\x00\xff", 2)},
    };
    QStringList columns, literals;
    int i = 0;
    for (const Case& c : cases) {
        // Columns are named by their position in the list, c0, c1 and so on, since a type such as
        // numeric(10,2) cannot serve as a name.
        columns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(c.column));
        literals << QLatin1String(c.literal);
        ++i;
    }
    Exec("create table tipos (" + columns.join(", ") + ")");
    Exec("insert into tipos values (" + literals.join(", ") + ")");
    auto query = Query({"select * from tipos"});
    query->Open();
    ASSERT_EQ(query->FieldCount(), static_cast<int>(std::size(cases)));
    i = 0;
    for (const Case& c : cases) {
        TField* field = query->FieldByName(QStringLiteral("C%1").arg(i++));
        // The type names are compared so that a failure prints words instead of numbers.
        EXPECT_EQ(fieldTypeName(field->DataType()), fieldTypeName(c.type)) << c.column;
        // A size of 0 in the case means that the size is not checked.
        if (c.size) {
            EXPECT_EQ(field->Size(), c.size) << c.column;
        }
        EXPECT_EQ(field->Value(), c.value) << c.column << ": " << field->AsString().toStdString();
    }
    // c3 is the numeric(10,2) column: its 10 digits are the Size and its 2 decimals the Precision.
    EXPECT_EQ(query->FieldByName("c3")->Precision(), 2);
    // c12 is the char(7) column. A null in it has to stay null and not turn into an empty text
    // when the padding is removed.
    Exec("update tipos set c12 = null");
    query->Close();
    query->Open();
    EXPECT_TRUE(query->FieldByName("c12")->IsNull());
}

TEST_F(ServerTest, TheAfterOpenEventRunsOnEveryOpenWithTheStatementAsHeld)
{
    Exec("create table e (cod integer, nom varchar(10))");
    Exec("insert into e select g, 'n' || g from generate_series(1, 5) g");
    // The column cod is selected twice on purpose: field names must differ, so the second becomes
    // cod_1.
    auto query = Query({"select nom, cod, cod from e", "where cod >= :desde"});
    QStringList seen;
    query->AfterOpen = [&](TDataSet* ds) {
        // The cast holds because the handler is attached to a TQuery. The count is already known
        // when the event runs.
        seen << static_cast<TQuery*>(ds)->StatementText() + " #" + QString::number(ds->RecordCount());
    };
    query->ParamByName("desde").SetAsInteger(2);
    query->Open();
    EXPECT_EQ(query->FieldNames(), (QStringList{"nom", "cod", "cod_1"}));
    query->Close();
    query->ParamByName("desde").SetAsInteger(5);
    query->Open();
    // Codes 2 to 5 give four rows, then only 5 gives one. The text shows the question mark, not
    // the value of the parameter.
    EXPECT_EQ(seen, (QStringList{"select nom, cod, cod from e\nwhere cod >= ? #4",
                                 "select nom, cod, cod from e\nwhere cod >= ? #1"}));
    query->Last();
    EXPECT_EQ(query->FieldByName("NOM")->AsString(), "n5");
}

TEST_F(ServerTest, IntegrityErrorsCarryTheStateTheConstraintAndTheEngineForms)
{
    // The constraints are named here, so the expected names do not depend on those the server
    // would choose.
    Exec("create table padre (id integer constraint padre_pk primary key)");
    Exec("create table hijo (id integer primary key, pid integer constraint hijo_padre_fk references padre,"
         " monto integer not null constraint ck_hijo_monto check (monto > 0),"
         // Only the server's own line for the name gets this one right.
         " constraint \"ck \"\"raro\"\"\" check (id < 100))");
    Exec("insert into padre values (1)");
    Exec("insert into hijo values (1, 1, 10)");
    struct Case {
        const char* statement;
        const char* sqlState;
        const char* constraint;
        QStringList contains;
    };
    // A missing parent and a parent still in use share the state 23503, so only the message tells
    // them apart. A null in a required column reports no constraint, only the column. The doubled
    // quotes in the last constraint's definition stand for single ones in its name.
    const Case cases[] = {
        {"insert into padre values (1)", "23505", "padre_pk", {"PRIMARY KEY", "constraint 'padre_pk'."}},
        {"delete from padre where id = 1",
         "23503",
         "hijo_padre_fk",
         {"TABLE REFERENCES", "DELETE", "constraint 'hijo_padre_fk'."}},
        {"insert into hijo values (2, 99, 10)",
         "23503",
         "hijo_padre_fk",
         {" Unable to bind foreign key constraint", "constraint 'hijo_padre_fk'."}},
        {"insert into hijo values (3, 1, null)", "23502", "", {"Field value required.", "\"monto\""}},
        {"update hijo set monto = -1", "23514", "ck_hijo_monto", {"constraint 'ck_hijo_monto'."}},
        {"update hijo set id = 100", "23514", "ck \"raro\"", {"constraint 'ck \"raro\"'."}},
    };
    for (const Case& c : cases) {
        try {
            // No transaction is open, so each refused statement is undone by itself and the next
            // case meets the same rows.
            Exec(c.statement);
            ADD_FAILURE() << c.statement << ": no error";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.SqlState(), c.sqlState) << c.statement;
            EXPECT_EQ(e.ConstraintName(), c.constraint) << c.statement;
            for (const QString& part : c.contains)
                EXPECT_TRUE(e.Message().contains(part)) << c.statement << ": " << e.Message().toStdString();
            // Labels from the server's detailed report must not reach the user's message.
            for (const char* noise : {"LOCATION", "SCHEMA NAME", "ERROR:"})
                EXPECT_FALSE(e.Message().contains(noise))
                    << c.statement << ": " << e.Message().toStdString();
        }
    }
}

TEST_F(ServerTest, RollbackUndoesAndCommitKeeps)
{
    Exec("create table tx (n integer)");
    // Commit with no transaction open is an error, and so is a second start below, which leaves
    // the first transaction running.
    EXPECT_THROW(admin.Commit(), EDatabaseError);
    admin.StartTransaction();
    EXPECT_TRUE(admin.InTransaction());
    EXPECT_THROW(admin.StartTransaction(), EDatabaseError);
    Exec("insert into tx values (1)");
    admin.Rollback();
    EXPECT_FALSE(admin.InTransaction());
    EXPECT_EQ(Scalar("select count(*) from tx").toInt(), 0);
    admin.StartTransaction();
    Exec("insert into tx values (2)");
    admin.Commit();
    // Only the second row is there; the first went with the rollback.
    EXPECT_EQ(Scalar("select count(*) from tx").toInt(), 1);
}

TEST_F(ServerTest, OpenNeedsRowsAndExecSqlNeedsAClosedQuery)
{
    Exec("create table u (n integer)");
    Exec("insert into u select generate_series(1, 3)");
    EXPECT_EQ(Exec("update u set n = n + 1"), 3);
    auto update = Query({"update u set n = 0"});
    // An update returns no rows, so Open reports an error and leaves the query closed.
    EXPECT_THROW(update->Open(), EDatabaseError);
    EXPECT_FALSE(update->Active());
    auto select = Query({"select n from u"});
    select->Open();
    // The query still holds its rows, so it must be closed before it can execute.
    EXPECT_THROW(select->ExecSQL(), EDatabaseError);
    auto bad = Query({"select nada from u"});
    EXPECT_THROW(bad->Open(), EDBEngineError);
    EXPECT_FALSE(bad->Active());
}

TEST_F(ServerTest, ClosingTheDatabaseClosesItsQueries)
{
    auto query = Query({"select 1"});
    query->Open();
    // Only this query is open: those used by SetUp were executed, not opened, and are gone.
    EXPECT_EQ(admin.DataSetCount(), 1);
    admin.Close();
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(admin.DataSetCount(), 0);
    query->Open(); // and they connect it again
    EXPECT_TRUE(admin.Connected());
    // Opening the query made a new server session, which starts with the default search path.
    Exec("set search_path to " + schema);
}

TEST_F(ServerTest, AQueryOnAnAliasNameGetsADatabaseOfTheSession)
{
    TQuery query;
    // No database was given this name, so it is taken as the alias [pg], whatever its case, and
    // the session supplies a connected database for it.
    query.SetDatabaseName("PG");
    query.SQL() << "select 41 + 1";
    query.Open();
    EXPECT_EQ(query.Fields(0)->AsInteger(), 42);
    ASSERT_NE(Session().FindDatabase("pg"), nullptr);
    EXPECT_TRUE(Session().FindDatabase("pg")->Connected());
}

TEST_F(ServerTest, ALargeResultIsCountedAtOnceAndReadRowByRow)
{
    auto query = Query({"select g as n, 'fila ' || g as t from generate_series(1, 200000) g"});
    query->Open();
    EXPECT_EQ(query->RecordCount(), 200000);
    // ValueAt counts rows from 0, so 199999 is the last one, read without stepping through those
    // before it.
    EXPECT_EQ(query->ValueAt(199999, 1).toString(), "fila 200000");
    // The sum is 20000100000, too large for 32 bits.
    qint64 sum = 0;
    for (query->First(); !query->Eof(); query->Next())
        sum += query->Fields(0)->AsInteger();
    EXPECT_EQ(sum, qint64(200000) * 200001 / 2);
}

} // namespace
