// Aliases read from aliases.ini, databases found by name, and the local-tables alias.

#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

using namespace db;

namespace
{

// Checks how alias sections become names, drivers and parameters, and how databases and queries
// are found through Session(). The fixture writes the text below as aliases.ini before each of its
// tests, so a test may delete or replace that file. A TDatabase joins the session's list when
// constructed and leaves it when destroyed, so inner scopes decide what the session can still
// find. The last test needs no configuration and edits a plain list of login lines.
const QByteArray aliases = R"([nuvrel7]
DRIVER NAME=POSTGRESQL ANSI
DATABASE NAME=nuvrel
SERVER NAME=127.0.0.1
QT DRIVER=QPSQL
QT HOST=127.0.0.1
QT PORT=54321
QT DATABASE=nuvrel
[NuvrelLocal]
DRIVER NAME=STANDARD
PATH=local
DEFAULT DRIVER=PARADOX
[Oracle8]
DRIVER NAME=ORACLE
SERVER NAME=ORA1
USER NAME=SCOTT
)";

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override { config.Write("aliases.ini", aliases); }
    TempConfig config;
};

TEST_F(SessionTest, ReadsAliasNamesDriversAndBdeParameters)
{
    EXPECT_EQ(Session().GetAliasNames(), (QStringList{"nuvrel7", "NuvrelLocal", "Oracle8"}));
    EXPECT_TRUE(Session().IsAlias("NUVREL7"));
    // A section must match as a whole: "nuvrel" is only a prefix of nuvrel7 and the value of its
    // DATABASE NAME.
    EXPECT_FALSE(Session().IsAlias("nuvrel"));
    EXPECT_EQ(Session().GetAliasDriverName("NUVRELlocal"), "STANDARD");
    EXPECT_EQ(Session().GetAliasDriverName("nuvrel7"), "POSTGRESQL ANSI");
    // DRIVER NAME and the QT lines are left out; the first has its own getter and the others go to
    // AliasSettings.
    EXPECT_EQ(Session().GetAliasParams("Nuvrel7"),
              (QStringList{"DATABASE NAME=nuvrel", "SERVER NAME=127.0.0.1"}));
    const TAliasSettings s = Session().AliasSettings("nuvrel7");
    EXPECT_EQ(s.qtDriver, "QPSQL");
    EXPECT_EQ(s.qtPort, 54321);
    EXPECT_EQ(s.qtDatabase, "nuvrel");
}

TEST_F(SessionTest, AnUnknownAliasOrAMissingFileIsADatabaseError)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        QString expected;
    };
    // The order matters: the first two cases need the file, the third removes it, and the fourth
    // then puts a folder at the same path.
    const Case cases[] = {
        {"driver of an unknown alias", [] { Session().GetAliasDriverName("Nadie"); },
         "Unknown database: Nadie"},
        {"params of an unknown alias", [] { Session().GetAliasParams("Nadie"); }, "Unknown database: Nadie"},
        {"file missing",
         [this] {
             QFile::remove(config.Path("aliases.ini"));
             Session().GetAliasNames();
         },
         "aliases.ini does not exist"},
        {"file unreadable",
         [this] {
             config.MakeFolder("aliases.ini"); // a folder in its place cannot be read
             Session().GetAliasNames();
         },
         "aliases.ini cannot be read"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.expected)) << c.what << ": " << e.Message().toStdString();
        }
    }
}

TEST_F(SessionTest, DatabasesAreFoundByNameWithoutRegardToCase)
{
    // Later counts are relative to this one, so the test holds however many databases the session
    // already has.
    const int before = Session().DatabaseCount();
    {
        TDatabase main;
        main.SetDatabaseName("DBNuvrel");
        main.SetAliasName("nuvrel7");
        EXPECT_EQ(Session().FindDatabase("dbnuvrel"), &main);
        EXPECT_EQ(main.DriverName(), "POSTGRESQL ANSI");
        TDatabase other;
        // The name differs from main's only in case, so it counts as a duplicate.
        EXPECT_THROW(other.SetDatabaseName("DBNUVREL"), EDatabaseError);
        // The refused name does not take other off the list: main and other make two.
        EXPECT_EQ(Session().DatabaseCount(), before + 2);
        EXPECT_EQ(Session().Databases(before), &main);
    }
    EXPECT_EQ(Session().FindDatabase("DBNuvrel"), nullptr);
    EXPECT_EQ(Session().DatabaseCount(), before);
}

TEST_F(SessionTest, ALocalAliasResolvesItsFolderFromTheConfigurationFolder)
{
    TDatabase local;
    local.SetDatabaseName("NuvrelLocal");
    local.SetAliasName("NuvrelLocal");
    // PATH=local is relative, so it is looked up under the configuration folder.
    EXPECT_THROW(local.Open(), EDatabaseError); // the folder is not there yet
    EXPECT_FALSE(local.Connected());
    config.MakeFolder("Local"); // found without regard to case
    local.Open();
    EXPECT_TRUE(local.Connected());
    EXPECT_FALSE(local.IsSQLBased());
    EXPECT_EQ(local.Directory(), QFileInfo(config.Path("Local")).absoluteFilePath());
    // Being connected is not enough: a database on local tables refuses transactions.
    EXPECT_THROW(local.StartTransaction(), EDatabaseError);

    TQuery query;
    query.SetDatabaseName("NuvrelLocal");
    query.SQL() << "select * from gn_error";
    try {
        query.Open();
        FAIL() << "SQL ran on local tables";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("local tables")) << e.Message().toStdString();
    }
}

TEST_F(SessionTest, BeforeConnectMayChangeTheAlias)
{
    TDatabase db;
    db.SetDatabaseName("DBX");
    db.SetAliasName("nuvrel7");
    // Runs inside Open before the alias is used, so the folder is opened and no PostgreSQL server
    // is needed.
    db.BeforeConnect = [](TDatabase* d) { d->SetAliasName("nuvrellocal"); };
    config.MakeFolder("local");
    db.Open();
    EXPECT_EQ(db.AliasName(), "nuvrellocal");
    EXPECT_THROW(db.SetAliasName("nuvrel7"), EDatabaseError); // not while open
}

TEST_F(SessionTest, AQueryForgetsADatabaseThatGoes)
{
    TQuery query;
    {
        TDatabase db;
        db.SetAliasName("nuvrel7");
        // Tied by pointer, as this database has no name to be found by.
        query.SetDatabase(&db);
        EXPECT_EQ(query.Database(), &db);
    }
    EXPECT_EQ(query.Database(), nullptr);
    query.SQL() << "select 1";
    EXPECT_THROW(query.Open(), EDatabaseError); // no database, no crash
}

TEST(LoginValues, SetLoginValueReplacesOrAddsTheLine)
{
    QStringList params{"USER NAME=interno", "PASSWORD="};
    // The key matches without regard to case, and the whole line is replaced in its place, taking
    // the caller's spelling of the key.
    SetLoginValue(params, "user name", "ANA");
    // Only the first equals sign parts key from value, so x=y survives whole.
    SetLoginValue(params, "PASSWORD", "x=y");
    SetLoginValue(params, "ROLE", "r");
    EXPECT_EQ(params, (QStringList{"user name=ANA", "PASSWORD=x=y", "ROLE=r"}));
}

} // namespace
