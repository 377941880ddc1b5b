// The live query and the data-aware edits against the real server. Each test makes its own schema
// as the cluster's admin and drops it afterwards; what was stored is read back on a connection of
// its own.

#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/DBEdits.h"
#include "platform/db/EngineError.h"
#include "platform/db/LiveQuery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace db;

namespace
{

// Puts quotes around the quoted names, so that a name taken literally differs from one whose case
// is folded. Quotes inside a name are not doubled: va"lor comes out as "va"lor".
QStringList names(const std::vector<TSqlName>& list)
{
    QStringList out;
    for (const TSqlName& name : list)
        out << (name.quoted ? QLatin1Char('"') + name.text + QLatin1Char('"') : name.text);
    return out;
}

struct StatementCase {
    const char* sql;
    // When false, LiveTableOf has to give no value, and the two fields below are not looked at.
    bool live;
    const char* table = "";   // names joined by '|', quoted ones in quotes
    const char* columns = ""; // empty for "*"
};

// The first six statements read plain columns of one table and stay live despite a schema, an
// alias, a condition, an order, a lock clause or a closing semicolon. The others have a result row
// that is not simply a row of one table, such as a join, a group, a union or a computed, renamed
// or constant column, or are no select at all.
const StatementCase kStatements[] = {
    {"SELECT * FROM GN_RMENU\n ", true, "GN_RMENU"},
    {"select cod, nombre from s.menu where cod > 3 order by cod", true, "s|menu", "cod|nombre"},
    {"select m.* from menu m where m.cod = 1", true, "menu"},
    {"select * from menu as m", true, "menu"},
    {"select \"Código\", \"va\"\"lor\" from \"Tabla Rara\"", true, "\"Tabla Rara\"",
     "\"Código\"|\"va\"lor\""},
    {"select * from menu for update;", true, "menu"},
    {"select cod + 1 from menu", false},
    {"select cod as codigo from menu", false},
    {"select count(*) from menu", false},
    {"select distinct nombre from menu", false},
    {"select *, cod from menu", false},
    {"select * from menu, otra", false},
    {"select * from menu join otra on otra.cod = menu.cod", false},
    {"select * from menu where cod in (select cod from otra) union select * from menu", false},
    {"select nombre from menu group by nombre", false},
    {"select * from (select * from menu) t", false},
    {"update menu set cod = 1", false},
    {"select 'x' from menu", false},
};

TEST(LiveTableOf, TellsSingleTableStatementsApart)
{
    for (const StatementCase& c : kStatements) {
        const std::optional<TLiveTable> live = LiveTableOf(QString::fromUtf8(c.sql));
        // An ASSERT, because the lines below read the optional and would be wrong to go on after a
        // mismatch.
        ASSERT_EQ(live.has_value(), c.live) << c.sql;
        if (!live) continue;
        EXPECT_EQ(names(live->table).join('|'), QString::fromUtf8(c.table)) << c.sql;
        EXPECT_EQ(names(live->columns).join('|'), QString::fromUtf8(c.columns)) << c.sql;
    }
}

// Names a connection or a schema after the process and a random number below a million, so that
// runs against the same server do not meet.
QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000));
}

// Works with two connections: admin carries the live query under test, and reader_ is a plain Qt
// connection that plays the other user and reads what was really stored. Each test starts with a
// table "menu" of two rows in a schema of its own.
class LiveQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            GTEST_FAIL() << "PGHOST is not set: start the server with scripts/pg start and run "
                            "eval \"$(scripts/pg env)\" first";
        const QByteArray database = qgetenv("PGDATABASE").isEmpty() ? "postgres" : qgetenv("PGDATABASE");
        // The alias has to be on disk before admin connects. TempConfig has already pointed
        // NUVREL_CONFIG at this folder when it was constructed.
        config.Write("aliases.ini", "[pg]\nDRIVER NAME=POSTGRESQL ANSI\nDATABASE NAME=" + database +
                                        "\nQT DRIVER=QPSQL\nQT HOST=" + qgetenv("PGHOST") +
                                        "\nQT DATABASE=" + database + "\nQT PORT=" + qgetenv("PGPORT") +
                                        "\n");
        admin.SetDatabaseName(uniqueName("live"));
        admin.SetAliasName("pg");
        admin.LoginPrompt = false;
        admin.Params() << "USER NAME=" + qEnvironmentVariable("PGUSER");
        schema = uniqueName("lqt");
        Exec("create schema " + schema);
        // Lets the tests write "menu" without its schema on the admin connection. The setting
        // belongs to that session, so the reader has to name the schema, which In() does.
        Exec("set search_path to " + schema);
        // The columns cover a key, a text with a length, one without, a blank-padded char(8) and a
        // timestamp, since each is written or shown differently.
        Exec("create table menu (cod integer primary key, nombre varchar(10) not null, nota text, "
             "ruta char(8), hora timestamp)");
        Exec("insert into menu values (1, 'uno', 'primera', 'c:\\a', null), (2, 'dos', null, null, null)");

        reader_ = QSqlDatabase::addDatabase("QPSQL", admin.DatabaseName() + "_lectura");
        reader_.setHostName(qEnvironmentVariable("PGHOST"));
        reader_.setPort(qEnvironmentVariable("PGPORT").toInt());
        reader_.setDatabaseName(QString::fromUtf8(database));
        reader_.setUserName(qEnvironmentVariable("PGUSER"));
        ASSERT_TRUE(reader_.open()) << reader_.lastError().text().toStdString();
    }

    // Runs even when SetUp failed, hence the check that admin is connected. The live query goes
    // first, while its database still exists. The reader is closed before the drop, so it holds no
    // lock on the tables, and reader_ is emptied because Qt wants no copy of a connection left
    // when it is removed.
    void TearDown() override
    {
        menu.reset();
        const QString name = reader_.connectionName();
        reader_.close();
        reader_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        if (admin.Connected()) Exec("drop schema if exists " + schema + " cascade");
    }

    // Uses a query of its own, so the live query a test has open keeps its rows and its position.
    void Exec(const QString& sql)
    {
        TQuery query;
        query.SetDatabase(&admin);
        query.SQL() << sql;
        query.ExecSQL();
    }

    // Runs a statement on the other connection (another user of the table).
    void Other(const QString& sql)
    {
        // A failed ASSERT leaves only this function. The test itself goes on, with the failure
        // recorded.
        QSqlQuery q(reader_);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    // The rows of a table as the other connection reads them: columns joined by '|', NULL as "~".
    QStringList Stored(const QString& sql)
    {
        // Being on another connection, it sees only what has been committed, so a change still
        // pending on admin's side would not appear.
        QSqlQuery q(reader_);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
            rows << row.join('|');
        }
        return rows;
    }

    // Each call destroys the query of the call before, so a reference from an earlier Open must
    // not be used after it.
    TLiveQuery& Open(const QString& sql)
    {
        menu = std::make_unique<TLiveQuery>();
        menu->SetDatabase(&admin);
        menu->SQL() << sql;
        menu->Open();
        return *menu;
    }

    // A name that needs quotes is passed with them, as in In("\"Tabla Rara\"").
    QString In(const char* table) const { return schema + QLatin1Char('.') + QLatin1String(table); }

    // Declared first, so it is destroyed last: the environment variable is put back only when the
    // database using the alias is gone.
    TempConfig config;
    TDatabase admin;
    QString schema;
    QSqlDatabase reader_;
    std::unique_ptr<TLiveQuery> menu;
};

TEST_F(LiveQueryTest, InsertsChangesAndDeletesRowsOfTheTable)
{
    TLiveQuery& q = Open("select * from menu order by cod");
    ASSERT_TRUE(q.CanModify());
    EXPECT_EQ(q.UpdateTable(), "\"menu\"");
    q.Append();
    q.FieldByName("cod")->SetAsInteger(3);
    // Quotes and marks in a value are data: every value is bound.
    q.FieldByName("nombre")->SetAsString("O'Brien $1");
    q.FieldByName("nota")->SetAsString("'); drop table menu; --");
    q.FieldByName("ruta")->SetAsString("c:\\plantillas\\larga.doc"); // cut to the column's 8
    q.FieldByName("hora")->SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12)));
    q.Post();
    // The new row counts at once and stays the current one, without the query being opened again.
    // The Edit that follows relies on this.
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("cod")->AsInteger(), 3);
    EXPECT_EQ(Stored("select cod, nombre, nota, ruta, hora from " + In("menu") + " where cod = 3"),
              QStringList{"3|O'Brien $1|'); drop table menu; --|c:\\plant|2024-02-29T10:11:12.000"});

    q.Edit();
    q.FieldByName("nombre")->SetAsString("tres");
    q.FieldByName("hora")->Clear();
    q.Post();
    EXPECT_EQ(Stored("select nombre, nota, hora from " + In("menu") + " where cod = 3"),
              QStringList{"tres|'); drop table menu; --|~"});

    // The cursor is still on row 3, so the row to delete has to be found first.
    ASSERT_TRUE(q.Locate("cod", 1));
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(Stored("select cod from " + In("menu") + " order by cod"), (QStringList{"2", "3"}));
    EXPECT_EQ(q.LastStatement(), "delete from \"menu\" where \"cod\" = :V1");
}

TEST_F(LiveQueryTest, AnUpdateWritesOnlyTheChangedFieldsAndFindsTheRowByItsKey)
{
    // Unquoted names are folded to lower case as the server does, which is why the statements
    // below name "menu" and "cod".
    TLiveQuery& q = Open("SELECT * FROM MENU WHERE COD = 1");
    // Another user changes the note after the row was read; the name changes here.
    Other("update " + In("menu") + " set nota = 'de otro' where cod = 1");
    q.Edit();
    q.FieldByName("nombre")->SetAsString("UNO");
    q.FieldByName("nota")->SetAsString("primera"); // the same value: not a change
    q.Post();
    // Only "nombre" is set. Had the unchanged note been written as well, "primera" would have
    // replaced the other user's "de otro".
    EXPECT_EQ(q.LastStatement(), "update \"menu\" set \"nombre\" = :V1 where \"cod\" = :V2");
    EXPECT_EQ(Stored("select nombre, nota from " + In("menu") + " where cod = 1"),
              QStringList{"UNO|de otro"});

    // A post without a change writes nothing.
    q.Edit();
    q.FieldByName("nombre")->SetAsString("UNO");
    q.Post();
    // The last statement is still that of the post before, so nothing was sent.
    EXPECT_EQ(q.LastStatement(), "update \"menu\" set \"nombre\" = :V1 where \"cod\" = :V2");

    // A change of the key itself finds the row by the key it had.
    q.Edit();
    // The update has to look for cod = 1, the value read, while writing 10. Looking for the new
    // value would find no row.
    q.FieldByName("cod")->SetAsInteger(10);
    q.Post();
    EXPECT_EQ(Stored("select cod from " + In("menu") + " order by cod"), (QStringList{"2", "10"}));
}

TEST_F(LiveQueryTest, WithoutAKeyTheRowIsFoundByAllItsOriginalValues)
{
    Exec("create table sinclave (a integer, b text)");
    // Two rows share a = 1, so one column alone would not tell them apart. The third has a null,
    // which a plain "=" never matches in SQL.
    Exec("insert into sinclave values (1, 'x'), (1, 'y'), (2, null)");
    TLiveQuery& q = Open("select * from sinclave order by a, b");
    q.Edit();
    q.FieldByName("b")->SetAsString("z");
    q.Post();
    // For the first row this is V1 = 'z', V2 = 1 and V3 = 'x', so (1, 'y') stays untouched.
    EXPECT_EQ(q.LastStatement(), "update \"sinclave\" set \"b\" = :V1 where \"a\" = :V2 and \"b\" = :V3");
    ASSERT_TRUE(q.Locate("a", 2));
    q.Edit();
    q.FieldByName("a")->SetAsInteger(3);
    q.Post();
    EXPECT_EQ(Stored("select a, b from " + In("sinclave") + " order by a, b"),
              (QStringList{"1|y", "1|z", "3|~"}));

    // A row another user changed meanwhile is not found: the post is refused and keeps the record.
    Other("update " + In("sinclave") + " set b = 'w' where b = 'y'");
    // Locate searches the rows already read, so it still finds 'y' although the table now holds
    // 'w'. The difference comes out only when the post finds no row.
    ASSERT_TRUE(q.Locate("b", "y"));
    q.Edit();
    q.FieldByName("a")->SetAsInteger(7);
    try {
        q.Post();
        FAIL() << "the post went through";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), "Couldn't perform the edit because another user changed the record.");
    }
    // The refusal leaves the edit open with the typed value, so the user can correct it or cancel.
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);
    EXPECT_EQ(q.FieldByName("a")->AsInteger(), 7);
    EXPECT_EQ(Stored("select a, b from " + In("sinclave") + " order by a, b"),
              (QStringList{"1|w", "1|z", "3|~"}));
}

TEST_F(LiveQueryTest, ARefusedPostKeepsTheRecordAndItsValues)
{
    TLiveQuery& q = Open("select * from menu order by cod");
    q.Insert();
    q.FieldByName("cod")->SetAsInteger(2); // taken
    q.FieldByName("nombre")->SetAsString("otro dos");
    // Stays empty if the post does not throw, so the comparison below fails in that case too.
    std::optional<QString> sqlState;
    try {
        q.Post();
    } catch (const EDBEngineError& error) {
        sqlState = error.SqlState();
        EXPECT_TRUE(error.Message().contains("PRIMARY KEY")) << error.Message().toStdString();
    }
    EXPECT_EQ(sqlState, "23505");
    EXPECT_EQ(q.State(), TDataSetState::dsInsert);
    EXPECT_EQ(q.FieldByName("nombre")->AsString(), "otro dos");
    // The refused record is still being inserted and is not counted among the rows.
    EXPECT_EQ(q.RecordCount(), 2);

    // The handler of refusals may put a failure of its own in place of the server's.
    q.OnPostError = [](TDataSet*, const EDatabaseError& error) {
        if (const auto* engine = dynamic_cast<const EDBEngineError*>(&error);
            engine && engine->SqlState() == "23505")
            throw Exception("código repetido");
    };
    EXPECT_THROW(
        {
            try {
                // The inner catch tells the two failures apart, so that the server's own error
                // cannot pass for the handler's.
                q.Post();
            } catch (const EDBEngineError&) {
                FAIL() << "the server's failure went on";
            }
        },
        Exception);

    // The same record is put right and posted again, which works only because both refusals kept
    // it and its values.
    q.FieldByName("cod")->SetAsInteger(4);
    q.Post();
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Stored("select cod, nombre, nota from " + In("menu") + " order by cod"),
              (QStringList{"1|uno|primera", "2|dos|~", "4|otro dos|~"}));

    // A refused delete keeps the row.
    Exec("create table hija (cod integer references menu (cod))");
    // This row refers to menu 4, so the foreign key makes the server refuse the delete below.
    Exec("insert into hija values (4)");
    ASSERT_TRUE(q.Locate("cod", 4));
    EXPECT_THROW(q.Delete(), EDBEngineError);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("cod")->AsInteger(), 4);
}

TEST_F(LiveQueryTest, NamesAreQuotedIdentifiers)
{
    // The doubled quote stands for one inside the name, which therefore has to be doubled again in
    // each statement built from it. The column "otra" is left out of the query and has to keep its
    // 'b' when the row is updated.
    Exec("create table \"Tabla Rara\" (\"Código\" integer primary key, \"va\"\"lor\" text, otra text)");
    Exec("insert into \"Tabla Rara\" values (1, 'a', 'b')");
    TLiveQuery& q = Open("select \"Código\", \"va\"\"lor\" from \"Tabla Rara\"");
    ASSERT_TRUE(q.CanModify());
    q.Edit();
    q.Fields(1)->SetAsString("nuevo");
    q.Post();
    q.Append();
    q.Fields(0)->SetAsInteger(2);
    q.Post();
    EXPECT_EQ(Stored("select * from " + In("\"Tabla Rara\"") + " order by 1"),
              (QStringList{"1|nuevo|b", "2|~|~"}));
}

TEST_F(LiveQueryTest, OtherStatementsOpenReadOnly)
{
    // A computed column, two tables and a group: in each case a result row cannot be traced to one
    // table row, so editing is refused from the start.
    for (const char* sql : {"select cod, upper(nombre) from menu", "select m.cod from menu m, menu n",
                            "select cod from menu group by cod"}) {
        TLiveQuery& q = Open(sql);
        EXPECT_FALSE(q.CanModify()) << sql;
        EXPECT_THROW(q.Edit(), EDatabaseError) << sql;
    }
    TLiveQuery& q = Open("select * from menu");
    EXPECT_TRUE(q.CanModify());
    q.Close();
    // Set while the query is closed and taken up by the next Open: the same statement that was
    // live before is now read-only.
    q.RequestLive = false;
    q.Open();
    EXPECT_FALSE(q.CanModify());
}

TEST_F(LiveQueryTest, DataAwareEditsEditTheCurrentRecord)
{
    TLiveQuery& q = Open("select * from menu order by cod");
    TDataSource source;
    source.SetDataSet(&q);
    QWidget form;
    auto* cod = new TDBEdit(&form);
    cod->SetDataSource(&source);
    // Written in capitals although the column is "cod": fields are found whatever the case.
    cod->SetDataField("COD");
    auto* nombre = new TDBEdit(&form);
    nombre->SetDataSource(&source);
    nombre->SetDataField("nombre");
    auto* nota = new TDBMemo(&form);
    nota->SetDataSource(&source);
    nota->SetDataField("nota");
    auto* ruta = new TDBRadioGroup("Ruta", &form);
    ruta->SetItems({"A", "B"}, {"c:\\a", "c:\\b"}, 2);
    ruta->SetDataSource(&source);
    ruta->SetDataField("ruta");
    form.show();
    // The simulated keys and clicks further down need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(cod->text(), "1");
    // The length limit comes from the varchar(10) of the column.
    EXPECT_EQ(nombre->maxLength(), 10);
    EXPECT_EQ(nota->toPlainText(), "primera");
    // The char(8) column returns the value padded with blanks, yet it has to match the choice
    // "c:\a".
    EXPECT_EQ(ruta->Value(), "c:\\a");

    // Typing starts the edit; a number still being typed is written when the record is posted.
    QTest::keyClicks(nombre, "s");
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);
    EXPECT_EQ(q.FieldByName("nombre")->AsString(), "unos");
    cod->selectAll();
    // "1x" is not a number, so the field keeps 1 and the text stays in the edit. Post makes the
    // edit write its text, fails on the conversion and leaves both the edit state and the text
    // alone.
    QTest::keyClicks(cod, "1x");
    EXPECT_EQ(q.FieldByName("cod")->AsInteger(), 1);
    EXPECT_THROW(q.Post(), EConvertError);
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cod->text(), "1x");
    // Takes away only the "x", so the 5 typed next makes the text "15".
    QTest::keyClick(cod, Qt::Key_Backspace);
    QTest::keyClicks(cod, "5");
    nota->moveCursor(QTextCursor::End);
    QTest::keyClicks(nota, " vez");
    // The buttons are numbered from 0, so Item_1 is the second choice, "c:\b".
    QTest::mouseClick(ruta->findChild<QRadioButton*>("Item_1"), Qt::LeftButton);
    q.Post();
    EXPECT_EQ(Stored("select cod, nombre, nota, ruta from " + In("menu") + " order by cod"),
              (QStringList{"2|dos|~|~", "15|unos|primera vez|c:\\b    "}));

    // Moving to another row shows it; an empty text is no value.
    q.Last();
    // The changed row keeps its place in the rows already read, although its key is now 15, so the
    // last row is still "dos". Its ruta is null, which selects no button.
    EXPECT_EQ(nombre->text(), "dos");
    EXPECT_EQ(ruta->ItemIndex(), -1);
    // The x starts the edit. Deleting everything then leaves an empty text, which is stored as
    // null.
    QTest::keyClicks(nota, "x");
    nota->selectAll();
    QTest::keyClick(nota, Qt::Key_Delete);
    q.Post();
    EXPECT_EQ(Stored("select nota is null from " + In("menu") + " where cod = 2"), QStringList{"true"});

    // Cancel gives the typing up.
    QTest::keyClicks(nombre, "zz");
    q.Cancel();
    EXPECT_EQ(nombre->text(), "dos");

    // A read-only data set cannot be typed into.
    q.Close();
    q.RequestLive = false;
    q.Open();
    // The edits follow the data set when it is opened again, without being bound anew.
    EXPECT_TRUE(nombre->isReadOnly());
    EXPECT_TRUE(nota->isReadOnly());
    QTest::keyClicks(nombre, "q");
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
}

} // namespace

// The widgets of the data-aware test need a QApplication, and it has to exist before any test
// runs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
