// Named parameters found in SQL text, and server errors turned into the engine's message forms.

#include "platform/db/EngineError.h"
#include "platform/db/SqlParams.h"

#include <gtest/gtest.h>

using namespace db;

namespace
{

// Checks two pure text conversions, with no database connection. TSqlParams takes SQL text,
// collects its :name parameters and gives the text back with question marks or numbered marks.
// MakeEngineError takes the SQL state, the server's text and the failed statement and builds an
// EDBEngineError. Its message is then read again by handlersConstraintName, so the wording and the
// constraint name have to agree. Both conversions are driven by tables of cases, with single tests
// for numbering, the prepared form and the labelled lines.
struct ParamCase {
    const char* sql;
    QStringList names;
    const char* questionMarks;
};

// Empty because it only ties the suite's name to its parameter type; GetParam then hands each test
// one ParamCase.
class SqlParamsTest : public ::testing::TestWithParam<ParamCase>
{
};

TEST_P(SqlParamsTest, FindsNamedParametersOutsideQuotesCommentsAndCasts)
{
    const ParamCase& c = GetParam();
    // The case texts are UTF-8, which matters for the names with ñ.
    const TSqlParams params{QString::fromUtf8(c.sql)};
    EXPECT_EQ(params.Names(), c.names);
    EXPECT_EQ(params.WithQuestionMarks(), QString::fromUtf8(c.questionMarks));
}

// Names are listed in order of first use, without repeats. A doubled quote keeps a plain string
// open, and a backslash before a quote does so in an E string, so :yes is the only name in the
// third case. Block comments nest: the :no after the inner end mark is still inside the outer
// comment. With :u, :U and :v there are two names but three marks, as each occurrence needs its
// own. A colon before a digit, a double colon and := start no parameter.
INSTANTIATE_TEST_SUITE_P(
    Texts, SqlParamsTest,
    ::testing::Values(
        ParamCase{"select * from gn_usuar where cod_usua = :P_COD_USUA",
                  {"P_COD_USUA"},
                  "select * from gn_usuar where cod_usua = ?"},
        ParamCase{"select ':x', \"a:b\", c::int from t where d = :d",
                  {"d"},
                  "select ':x', \"a:b\", c::int from t where d = ?"},
        ParamCase{"select 'it''s :no', E'\\' :no', $$ :no $$, $q$ :no $q$ from t where a=:yes",
                  {"yes"},
                  "select 'it''s :no', E'\\' :no', $$ :no $$, $q$ :no $q$ from t where a=?"},
        ParamCase{"select 1 -- :no\nfrom t /* :no /* :no */ :no */ where a = :a",
                  {"a"},
                  "select 1 -- :no\nfrom t /* :no /* :no */ :no */ where a = ?"},
        ParamCase{"where a = :u or b = :U and c = :v", {"u", "v"}, "where a = ? or b = ? and c = ?"},
        ParamCase{"select arr[1:2], '10:30', x:=1 from t", {}, "select arr[1:2], '10:30', x:=1 from t"},
        ParamCase{"where año = :año_1", {"año_1"}, "where año = ?"}));

TEST(SqlParams, NumberedMarksShareTheIndexOfTheirName)
{
    const TSqlParams params(QStringLiteral("where a = :u or b = :v or c = :U"));
    // Unlike question marks, a numbered mark can repeat: :U is the same parameter as :u, so both
    // become $1 and the value is bound once.
    EXPECT_EQ(params.WithNumberedMarks(), "where a = $1 or b = $2 or c = $1");
    // ASSERT stops the test here, so the next line never asks for an occurrence that does not
    // exist.
    ASSERT_EQ(params.OccurrenceCount(), 3);
    // Occurrences and parameters both count from 0 while the marks count from 1: occurrence 2 is
    // :U, its parameter is 0 and its mark is $1.
    EXPECT_EQ(params.ParamOfOccurrence(2), 0);
}

TEST(SqlParams, ThePreparedFormLeavesNothingInsideStringsForTheDriverToTake)
{
    // The driver's own scan knows plain quotes only: comments go, and the other strings become
    // E'' strings with doubled quotes, which mean the same.
    const TSqlParams params(QString::fromUtf8(
        "select $$ :x 'q' \\ $$, $t$a$t$, E'\\' :y', E'\\\\' -- don't :z\n, :w /* it's :v */"));
    // The :x, :y, :z and :v stand in strings or comments, so :w is the only parameter and gets $1.
    EXPECT_EQ(params.Names(), QStringList{"w"});
    // Each comment shrinks to one space, and the line break after the -- comment stays. A
    // dollar-quoted string gains a space before its E, which keeps the E apart from a preceding
    // word; inside it quotes and backslashes are doubled, so 'q' becomes ''q''. In the E string
    // the escaped quote becomes a doubled one, while the escaped backslash is left as it was.
    EXPECT_EQ(params.WithNumberedMarks().toStdString(),
              "select  E' :x ''q'' \\\\ ',  E'a', E''' :y', E'\\\\'  \n, $1  ");
}

// The constraint name as the application's exception handler takes it from a message: after the
// first "constraint", skip the word and two characters; the name ends two characters before the
// first "." (or ":") of the rest.
QString handlersConstraintName(const QString& message)
{
    // The search is case-sensitive and takes the first match, so a message must not use the
    // lower-case word earlier without the name right after it.
    const qsizetype at = message.indexOf(QLatin1String("constraint"));
    if (at < 0) return QString();
    // 10 is the length of "constraint"; 2 covers the space and the opening quote.
    const QString rest = message.mid(at + 10 + 2);
    qsizetype q = rest.indexOf(QLatin1Char('.'));
    // The colon counts only when no full stop follows anywhere in the rest.
    if (q < 0) q = rest.indexOf(QLatin1Char(':'));
    if (q < 0) return QString();
    // For "constraint 'ck_v'." the rest starts with ck_v'. and the full stop is at index 5, so
    // left(4) gives ck_v and drops the closing quote.
    return rest.left(q + 1 - 2);
}

struct ErrorCase {
    const char* what;
    const char* sqlState;
    const char* serverText;
    // The verb of this statement tells a delete from an update where the server's sentence names
    // both.
    const char* statement;
    // Empty when the error has no constraint name to give.
    const char* constraint;
    // Fragments the finished message must hold; those in absent must not appear in it.
    QStringList contains;
    QStringList absent;
};

class EngineErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(EngineErrorTest, GivesTheEngineFormsAndTheConstraint)
{
    const ErrorCase& c = GetParam();
    const EDBEngineError e = MakeEngineError(c.sqlState, c.serverText, c.statement);
    EXPECT_EQ(e.SqlState(), c.sqlState) << c.what;
    EXPECT_EQ(e.ConstraintName(), c.constraint) << c.what;
    for (const QString& part : c.contains)
        EXPECT_TRUE(e.Message().contains(part)) << c.what << ": " << e.Message().toStdString();
    for (const QString& part : c.absent)
        EXPECT_FALSE(e.Message().contains(part)) << c.what << ": " << e.Message().toStdString();
    // A not-null failure names no constraint: the handler's look-up finds nothing to look for.
    EXPECT_EQ(handlersConstraintName(e.Message()), c.constraint) << c.what;
}

// Labels and codes that must not leak from the server's text into the message. "(235" catches the
// closing state of the constraint errors, such as (23505) or (23502).
const QStringList noLocation{"LOCATION", "SCHEMA NAME", "ERROR:", "(235"};

INSTANTIATE_TEST_SUITE_P(
    ServerTexts, EngineErrorTest,
    ::testing::Values(
        ErrorCase{
            "duplicate key",
            "23505",
            "ERROR:  23505: duplicate key value violates unique constraint \"gn_rmenu_pkey\"\n"
            "DETAIL:  Key (cod_menu)=(5) already exists.\nSCHEMA NAME:  public\nTABLE NAME:  gn_rmenu\n"
            "CONSTRAINT NAME:  gn_rmenu_pkey\nLOCATION:  _bt_check_unique, nbtinsert.c:664\n(23505)",
            "insert into gn_rmenu values ($1)",
            "gn_rmenu_pkey",
            {"PRIMARY KEY", "constraint 'gn_rmenu_pkey'.", "duplicate key value", "Key (cod_menu)=(5)"},
            noLocation},
        ErrorCase{
            "row in use, on delete",
            "23503",
            "ERROR:  23503: update or delete on table \"p\" violates foreign key constraint \"c_fk\" on "
            "table \"c\"\nDETAIL:  Key (id)=(1) is still referenced from table \"c\".\n"
            "CONSTRAINT NAME:  c_fk\nLOCATION:  ri_ReportViolation, ri_triggers.c:2621\n",
            "delete from p where id = $1",
            "c_fk",
            {"TABLE REFERENCES", "DELETE", "constraint 'c_fk'."},
            QStringList(noLocation) << " Unable to bind"},
        ErrorCase{
            "row in use, on update",
            "23503",
            "ERROR:  23503: update or delete on table \"p\" violates foreign key constraint \"c_fk\" on "
            "table \"c\"\nCONSTRAINT NAME:  c_fk\n",
            "update p set id = 2",
            "c_fk",
            {"TABLE REFERENCES", "UPDATE statement"},
            {"DELETE"}},
        ErrorCase{"missing parent",
                  "23503",
                  "ERROR:  23503: insert or update on table \"c\" violates foreign key constraint \"c_fk\"\n"
                  "DETAIL:  Key (pid)=(9) is not present in table \"p\".\nCONSTRAINT NAME:  c_fk\n",
                  "  INSERT INTO c VALUES (1, 9)",
                  "c_fk",
                  {" Unable to bind foreign key constraint", "constraint 'c_fk'."},
                  {"TABLE REFERENCES", "DELETE"}},
        ErrorCase{
            "null",
            "23502",
            "ERROR:  23502: null value in column \"v\" of relation \"p\" violates not-null constraint\n"
            "DETAIL:  Failing row contains (3, null).\nCOLUMN NAME:  v\nLOCATION:  ExecConstraints\n",
            "insert into p values (3, null)",
            "",
            {"Field value required.", "column \"v\""},
            QStringList(noLocation) << "Failing row"},
        ErrorCase{"check",
                  "23514",
                  "ERROR:  23514: new row for relation \"p\" violates check constraint \"ck_v\"\n"
                  "DETAIL:  Failing row contains (2, -5).\nCONSTRAINT NAME:  ck_v\n",
                  "insert into p values (2, -5)",
                  "ck_v",
                  {"constraint 'ck_v'.", "violates check"},
                  noLocation},
        ErrorCase{"name from the text when the line is missing",
                  "23505",
                  "ERROR:  duplicate key value violates unique constraint \"t_pkey\"\n",
                  "insert",
                  "t_pkey",
                  {"PRIMARY KEY", "constraint 't_pkey'."},
                  {}},
        ErrorCase{
            "other errors keep the server's text",
            "42601",
            "ERROR:  42601: syntax error at or near \"selct\"\nLINE 1: PREPARE qpsqlpstmt_3 AS selct 1\n"
            "                                ^\nLOCATION:  scanner_yyerror, scan.l:1188\n(42601)",
            "selct 1",
            "",
            {"syntax error at or near \"selct\""},
            QStringList(noLocation) << "qpsqlpstmt"
                                    << "^"}));

TEST(EngineError, ParseServerErrorReadsTheLabelledLines)
{
    const TServerError e = ParseServerError(
        "ERROR:  23502: null value in column \"v\" of relation \"p\" violates not-null constraint\n"
        "DETAIL:  Failing row contains (3, null).\nSCHEMA NAME:  s\nTABLE NAME:  p\nCOLUMN NAME:  v\n"
        "LOCATION:  ExecConstraints, execMain.c:2023\n(23502)");
    EXPECT_EQ(e.severity, "ERROR");
    EXPECT_EQ(e.sqlState, "23502");
    // The state between the severity and the sentence is taken off, so 23502 does not show up in
    // the text.
    EXPECT_EQ(e.primary, "null value in column \"v\" of relation \"p\" violates not-null constraint");
    // The detail ends with its own line; the labelled lines after it and the closing (23502) are
    // not added to it.
    EXPECT_EQ(e.detail, "Failing row contains (3, null).");
    EXPECT_EQ(e.table, "p");
    EXPECT_EQ(e.column, "v");
}

} // namespace
