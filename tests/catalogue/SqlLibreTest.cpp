// The free SQL tab against the demo database, signed in as ANA. A table of her own, on which she
// may even TRUNCATE and DELETE, shows that the program itself keeps the box from changing data.
#include "CatalogoFixture.h"

#include "platform/db/Database.h"
#include "platform/db/DBControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSqlQuery>

namespace
{

// Each test starts with its own schema holding a table of three rows and ends by dropping it. A
// test writes its statement through correr and then reads the outcome from the boxes collected in
// shown_, from QrySQL and its grid, and from the table itself.
class SqlLibre : public CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // The process id keeps two test runs against the same server apart. Tests of one process
        // run one after another and reuse the name, so each must drop the schema before the next
        // creates it.
        esquema = QStringLiteral("sql_libre_%1").arg(QCoreApplication::applicationPid());
        // The order matters: the first drop clears what an interrupted run with the same process
        // id may have left, and the grants need the table and the function to exist already.
        admin({"drop schema if exists " + esquema + " cascade", "create schema " + esquema,
               "create table " + esquema + ".muestra (n integer)",
               "insert into " + esquema + ".muestra values (1), (2), (3)",
               // Runs with its owner's rights: only the read-only transaction stops it.
               "create function " + esquema +
                   ".vaciar() returns integer language plpgsql security definer as "
                   "$$ begin truncate " +
                   esquema + ".muestra; return 1; end $$",
               "grant usage on schema " + esquema + " to \"ANA\"",
               "grant select, truncate, delete on " + esquema + ".muestra to \"ANA\"",
               "grant execute on function " + esquema + ".vaciar() to \"ANA\""});
        abrirVentana();
    }
    void TearDown() override
    {
        // The window goes before the schema: a transaction left open by a failed test would hold a
        // lock on the table, and the drop would wait for it.
        window_.reset();
        admin({"drop schema if exists " + esquema + " cascade"});
        CatalogoTest::TearDown();
    }
    // Takes the user's way, text in the box and then the action, so that the program's own checks
    // are run and not just the server's.
    void correr(const QString& texto)
    {
        window_->MemoSQL->setPlainText(texto);
        ejecutar(window_->ActEjecutarSQL);
    }
    QString tabla() const { return esquema + ".muestra"; }
    QString esquema;
};

struct CasoRechazo {
    const char* nombre;
    // Filled in by QString::arg. A sentence without the mark, such as that of Create, comes out
    // unchanged.
    QString sentencia; // "%1" is the schema
    QString mensaje;   // the box's text, or a part of the server's
};

class Rechazos : public SqlLibre, public ::testing::WithParamInterface<CasoRechazo>
{
};

TEST_P(Rechazos, AreRefusedOrHarmlessAndTheTableStaysAsItWas)
{
    const CasoRechazo& c = GetParam();
    correr(c.sentencia.arg(esquema));
    // Stops the test here if there is not exactly one box, because the next line reads the first
    // one.
    ASSERT_EQ(shown_.size(), 1u) << texts().join(" | ").toStdString();
    // A partial match lets one check serve both the box's full text and a fragment of a longer
    // server message.
    EXPECT_TRUE(shown_[0].text.contains(c.mensaje)) << shown_[0].text.toStdString();
    EXPECT_FALSE(window_->QrySQL->Active());
    // The three rows are those of SetUp: the insert would make them 4, and a delete or truncate 0.
    EXPECT_EQ(contar("select count(*) from " + tabla()), 3);
}

const QString kNoPermitida = QStringLiteral("Instrucción No Permitida.");

// The first seven rows are refused for a word found anywhere in the text, in either case; so
// "fec_update", a mere column name, is refused too. Truncate is not such a word and reaches the
// server, where the read-only transaction stops it, also from inside a function. Two statements in
// one text are refused as a whole; otherwise the commit in the middle would end the read-only
// transaction and the truncate after it would run.
INSTANTIATE_TEST_SUITE_P(
    Textos, Rechazos,
    ::testing::Values(CasoRechazo{"Insert", "insert into %1.muestra values (4)", kNoPermitida},
                      CasoRechazo{"Delete", "DELETE FROM %1.muestra", kNoPermitida},
                      CasoRechazo{"Drop", "drop table %1.muestra", kNoPermitida},
                      CasoRechazo{"Alter", "alter table %1.muestra add x int", kNoPermitida},
                      CasoRechazo{"Create", "create table x (n int)", kNoPermitida},
                      CasoRechazo{"Update", "update %1.muestra set n = 0", kNoPermitida},
                      CasoRechazo{"InsideAName", "select n as fec_update from %1.muestra", kNoPermitida},
                      CasoRechazo{"Truncate", "truncate %1.muestra", "read-only transaction"},
                      CasoRechazo{"ASecondStatement", "select 1;\ntruncate %1.muestra", "multiple commands"},
                      CasoRechazo{"ASecondStatementAfterCommit", "select 1; commit; truncate %1.muestra",
                                  "multiple commands"},
                      CasoRechazo{"TruncateInsideAFunction", "select %1.vaciar()", "read-only transaction"},
                      CasoRechazo{"Rejected", "select nada from %1.muestra", "nada"},
                      CasoRechazo{"CopyGivesNoRows", "copy %1.muestra to stdout", "returns no rows"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(SqlLibre, ASelectRunsIntoItsGridWithFieldNames)
{
    // Captions left from an earlier report. The query has two columns, so position 50 shows that
    // the whole list is emptied and not just the places in use.
    gTitulos[0] = "viejo";
    gTitulos[50] = "viejo";
    correr("select n, n * 10 as diez from " + tabla() + " order by n");
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_TRUE(window_->QrySQL->Active());
    const QAbstractItemModel* rejilla = window_->DBGrid2->model();
    EXPECT_EQ(rejilla->rowCount(), 3);
    EXPECT_EQ(rejilla->headerData(1, Qt::Horizontal).toString(), "diez");
    // Row and column count from 0: the third row has n = 3, and its second column is 3 * 10.
    EXPECT_EQ(rejilla->index(2, 1).data().toString(), "30");
    EXPECT_TRUE(gTitulos[0].isEmpty());
    EXPECT_TRUE(gTitulos[50].isEmpty());
    EXPECT_TRUE(window_->DBQbe1->isEnabled());
    EXPECT_TRUE(window_->ActNuevaGrafica->isEnabled());
    // The rows stay in the grid although the transaction they were read in has ended.
    EXPECT_FALSE(window_->Dtbnuvrel->InTransaction());
    EXPECT_FALSE(window_->Query1->Active()); // the result query is not touched

    // A new statement empties the box but leaves the last result on view.
    ejecutar(window_->ActNuevoSQL);
    EXPECT_TRUE(window_->MemoSQL->toPlainText().isEmpty());
    EXPECT_EQ(window_->DBGrid2->model()->rowCount(), 3);

    // A statement that fails must not leave the earlier result open, or its rows would pass for
    // those of the new text.
    correr("select nada from " + tabla());
    EXPECT_FALSE(window_->QrySQL->Active());
}

TEST_F(SqlLibre, BlanksOnlyAskForAStatement)
{
    gTitulos[5] = "viejo";
    // Spaces, a tab and line breaks count as an empty box. The captions are emptied all the same,
    // unlike after a refusal.
    correr("   \n\t  \n");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Digite la Instrucción SQL");
    EXPECT_TRUE(gTitulos[5].isEmpty());
    EXPECT_FALSE(window_->QrySQL->Active());
}

// The refusal comes before anything is cleared: the user can correct the text, and the captions
// still belong to the report on view.
TEST_F(SqlLibre, AfterARefusalTheBoxAndTheCaptionsStay)
{
    gTitulos[3] = "sigue";
    correr("delete from " + tabla());
    EXPECT_EQ(window_->MemoSQL->toPlainText(), "delete from " + tabla());
    EXPECT_EQ(gTitulos[3], "sigue");
}

TEST_F(SqlLibre, ARunLeavesTheSessionAsItFoundIt)
{
    // Uses the window's own connection, because session settings can be seen from that session
    // alone and the process id must be that of the session running the box's statements.
    QSqlQuery propia(window_->Dtbnuvrel->Connection());
    ASSERT_TRUE(propia.exec("select pg_backend_pid()") && propia.next());
    const QString pid = propia.value(0).toString();
    // pg_locks covers the whole server, so the count is narrowed to this session's process id.
    const auto bloqueos = [&pid] {
        return contar("select count(*) from pg_locks where locktype = 'advisory' and pid = " + pid);
    };
    // With true as second argument an unknown setting gives null instead of an error, and coalesce
    // turns it into an empty text. The "?" keeps a failed reading from passing as an empty
    // setting.
    const auto ajuste = [&propia] {
        if (!propia.exec("select coalesce(current_setting('nuvrel.prueba', true), '')") || !propia.next())
            return QStringLiteral("?");
        return propia.value(0).toString();
    };
    // Locks taken by pg_advisory_lock belong to the session and outlive the transaction, even one
    // rolled back, so ending the transaction is not enough to release them. In the third row n - n
    // is 0 and the division fails in a statement that also asks for a lock.
    const struct {
        const char* nombre;
        QString sentencia;
        bool falla;
    } casos[] = {
        {"a session lock", "select pg_advisory_lock(4242)", false},
        {"two of them, one shared", "select pg_advisory_lock(4242), pg_advisory_lock_shared(4243)", false},
        {"a lock before a failure", "select pg_advisory_lock(4244), 1 / (n - n) from " + tabla(), true},
        {"a session setting", "select set_config('nuvrel.prueba', 'cambiado', false)", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The boxes are counted for each statement, so those of the one before must go.
        shown_.clear();
        correr(caso.sentencia);
        EXPECT_EQ(shown_.size(), caso.falla ? 1u : 0u) << texts().join(" | ").toStdString();
        EXPECT_EQ(window_->QrySQL->Active(), !caso.falla);
        EXPECT_EQ(bloqueos(), 0);
        EXPECT_EQ(ajuste(), "");
        EXPECT_FALSE(window_->Dtbnuvrel->InTransaction());
    }
    // The connection still reads as before: dates and the rows of the result grid.
    shown_.clear();
    // Undoing session settings could also undo those the connection reads its dates with. A leap
    // day that comes back as the same date shows that it still reads them.
    correr("select date '2024-02-29' as f, n from " + tabla() + " order by n");
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_TRUE(window_->QrySQL->Active());
    EXPECT_EQ(window_->QrySQL->Fields(0)->AsDateTime().date(), QDate(2024, 2, 29));
}

} // namespace
