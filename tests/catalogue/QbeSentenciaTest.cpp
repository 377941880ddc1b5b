// Where the query-by-example's conditions go in a statement, which columns its select list names,
// the date format and the conditions of typed values.
#include "platform/report/QtPrinters.h"
#include "platform/suite/NvDBQbe.h"
#include "platform/vcl/Exception.h"

#include <QDate>

#include <gtest/gtest.h>

namespace
{

using namespace qbe;

struct CasoSentencia {
    const char* nombre;
    QString sentencia;
    QString esperada;
};

class Condiciones : public ::testing::TestWithParam<CasoSentencia>
{
};

// The two conditions are the same for each case, so the cases differ only in the statement that
// receives them.
TEST_P(Condiciones, GoIntoTheStatementsOwnWhere)
{
    EXPECT_EQ(ConCondiciones(GetParam().sentencia, {"a = 1", "b = 2"}), GetParam().esperada);
}

// A top-level OR needs parentheses because AND binds tighter: without them, c = 3 or d = 4 and a =
// 1 would let through each row with c = 3. A where or order by inside quotes, parentheses or a
// comment is not the statement's own. The added text starts on a new line, which also keeps it out
// of a trailing comment such as the one in WindowOrderIsNotTheStatements. A union is wrapped as a
// derived table, since a where at its end would narrow only the last select.
INSTANTIATE_TEST_SUITE_P(
    Sentencias, Condiciones,
    ::testing::Values(
        CasoSentencia{"WithoutWhere", "select a, b from t", "select a, b from t\nwhere a = 1 and b = 2"},
        CasoSentencia{"WithWhere", "select a from t\nwhere c = 3",
                      "select a from t\nwhere c = 3\nand a = 1 and b = 2"},
        CasoSentencia{"OrAtTheTopIsKeptWhole", "select a from t where c = 3 or d = 4",
                      "select a from t where (c = 3 or d = 4)\nand a = 1 and b = 2"},
        CasoSentencia{"OrInsideParenthesesNeedsNone", "select a from t where (c = 3 or d = 4) and e = 5",
                      "select a from t where (c = 3 or d = 4) and e = 5\nand a = 1 and b = 2"},
        CasoSentencia{"BeforeOrderBy", "select a from t where c = 3\norder by a",
                      "select a from t where c = 3\nand a = 1 and b = 2\norder by a"},
        CasoSentencia{"BeforeGroupBy", "select a, count(*) from t group by a order by 2",
                      "select a, count(*) from t\nwhere a = 1 and b = 2\ngroup by a order by 2"},
        CasoSentencia{"WhereOnlyInAQuotedText", "select 'sin WHERE' as n from t join u on u.k = t.k",
                      "select 'sin WHERE' as n from t join u on u.k = t.k\nwhere a = 1 and b = 2"},
        CasoSentencia{
            "WhereAndOrderOfASubquery",
            "select a from t where k in (select k from u where v = 1 order by k)",
            "select a from t where k in (select k from u where v = 1 order by k)\nand a = 1 and b = 2"},
        CasoSentencia{
            "WindowOrderIsNotTheStatements",
            "select row_number() over (order by a) as n from t -- order by nothing\n",
            "select row_number() over (order by a) as n from t -- order by nothing\nwhere a = 1 and b = 2"},
        CasoSentencia{"AFinalSemicolonGoes", "select a from t;\n", "select a from t\nwhere a = 1 and b = 2"},
        CasoSentencia{"WithQuery", "with x as (select a from t where z = 0) select a from x",
                      "with x as (select a from t where z = 0) select a from x\nwhere a = 1 and b = 2"},
        CasoSentencia{"UnionIsNarrowedWhole", "select a, b from t union select a, b from u",
                      "select * from (\nselect a, b from t union select a, b from u\n) consulta\nwhere a = "
                      "1 and b = 2"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// ConLinea takes a line that already begins with its own and or where, and only finds the place
// for it: the end, or before order by. With no conditions at all, ConCondiciones returns the
// statement unchanged.
TEST(ConLinea, GoesAtTheEndOrBeforeTheTailClauses)
{
    EXPECT_EQ(ConLinea("select a from t where b = 1", "and 1=0"), "select a from t where b = 1\nand 1=0");
    EXPECT_EQ(ConLinea("select a from t\norder by a desc", "where 1=0"),
              "select a from t\nwhere 1=0\norder by a desc");
    EXPECT_EQ(ConCondiciones("select a from t", {}), "select a from t");
}

// The list keeps one entry for each select item, so an index in it matches the column's position
// in the result. An item that is not a plain column holds its place with an empty string: count(*)
// is the fourth item and leaves entry 3 empty. Aliases are dropped, with or without as, and
// distinct is not taken for a column.
TEST(ColumnasDeLaLista, NamePlainColumnsByPositionAndNothingElse)
{
    EXPECT_EQ(
        ColumnasDeLaLista("select distinct e.cod_empr, nom as nombre, x.y.z w, count(*), 'a' as b, \"Raro\" "
                          "from e"),
        (QStringList{"e.cod_empr", "nom", "x.y.z", "", "", "\"Raro\""}));
    // The comma inside over (order by a, b) does not split an item, so three entries come back and
    // not four.
    EXPECT_EQ(ColumnasDeLaLista(
                  "select a, row_number() over (order by a, b) as n, case when a then b end c from t"),
              (QStringList{"a", "", ""}));
    // A star stands for an unknown number of columns, so positions can't be matched and the whole
    // list is empty, even when a plain column follows as in t.*, u.a. A union gives an empty list
    // too.
    EXPECT_TRUE(ColumnasDeLaLista("select * from t").isEmpty());
    EXPECT_TRUE(ColumnasDeLaLista("select t.*, u.a from t, u").isEmpty());
    EXPECT_TRUE(ColumnasDeLaLista("select a from t union select b from u").isEmpty());
}

// In Qt's formats M is the month and m the minute, while the suite writes mm for both. After hh it
// is read as minutes, elsewhere as the month; nn means minutes as well. An empty result is the
// refusal, given both for foreign characters and for mm/yyyy, which has no day.
TEST(FormatoQt, TakesTheSuitesLettersAndRefusesOthers)
{
    EXPECT_EQ(FormatoQt("yyyy/mm/dd"), "yyyy/MM/dd");
    EXPECT_EQ(FormatoQt("dd/mm/yyyy"), "dd/MM/yyyy");
    EXPECT_EQ(FormatoQt("yyyymmdd"), "yyyyMMdd");
    EXPECT_EQ(FormatoQt("dd-mm-yy hh:nn"), "dd-MM-yy HH:mm");
    EXPECT_EQ(FormatoQt("d/m/yyyy hh:mm:ss"), "d/M/yyyy HH:mm:ss");
    EXPECT_EQ(FormatoQt("yyyy/mm/dd'); drop"), "");
    EXPECT_EQ(FormatoQt("mm/yyyy"), "");
}

// Quoting that shows what the driver was asked for.
const TCitas kCitas{
    [](const QVariant& v) { return QStringLiteral("<%1:%2>").arg(v.typeName(), v.toString()); },
    [](const QString& n) { return QStringLiteral("\"%1\"").arg(n); }};

// hasta is the second value and matters only for entre; the other comparisons leave it empty.
struct CasoCondicion {
    const char* nombre;
    TClase clase;
    TComparacion comparacion;
    QString valor;
    QString hasta;
    QString esperada; // empty: refused
};

class CondicionDeCriterio : public ::testing::TestWithParam<CasoCondicion>
{
};

TEST_P(CondicionDeCriterio, ReadsTheValueAsTheFieldsType)
{
    const CasoCondicion& c = GetParam();
    // The condition is written over the third member, t.f, while the criterion below refers to the
    // field by its name, f.
    const TCampo campo{"f", "Campo F", "t.f", c.clase};
    const TCriterio criterio{"f", c.comparacion, c.valor, c.hasta};
    // A refused value has to throw. The early return keeps the comparison below from calling
    // Condicion again, where the exception would fail the test.
    if (c.esperada.isEmpty()) {
        EXPECT_THROW(Condicion(campo, criterio, "dd/mm/yyyy", kCitas), Exception);
        return;
    }
    // kCitas writes each value as its type and text, so this also checks the type handed to the
    // quoting function: 42 must arrive as qlonglong, not as a QString.
    EXPECT_EQ(Condicion(campo, criterio, "dd/mm/yyyy", kCitas), c.esperada);
}

using C = TComparacion;
// Text keeps its leading space, while a number is trimmed, and blank text counts as missing. For
// the like conditions both sides are in upper case and typed wildcards are escaped, so 50%_a
// becomes 50\%\_A plus the final %. A day compared with a date-time field becomes a half-open
// range: 29/02/2024 gives from 2024-02-29 up to, but not including, 2024-03-01. With entre the
// upper bound is likewise the day after the second value. Numbers accept a comma or a point, but
// no exponent.
INSTANTIATE_TEST_SUITE_P(
    Valores, CondicionDeCriterio,
    ::testing::Values(
        CasoCondicion{"TextAsTyped", TClase::texto, C::igual, " O'Brien; --", "",
                      "t.f = <QString: O'Brien; -->"},
        CasoCondicion{"BeginsWithEscapesWildcards", TClase::texto, C::empiezaPor, "50%_a", "",
                      "upper(t.f) like <QString:50\\%\\_A%> escape <QString:\\>"},
        CasoCondicion{"Contains", TClase::texto, C::contiene, "peña", "",
                      "upper(t.f) like <QString:%PEÑA%> escape <QString:\\>"},
        CasoCondicion{"EmptyText", TClase::texto, C::vacio, "", "", "(t.f is null or t.f = <QString:>)"},
        CasoCondicion{"Integer", TClase::entero, C::mayor, " 42 ", "", "t.f > <qlonglong:42>"},
        CasoCondicion{"NotAnInteger", TClase::entero, C::igual, "4 or 1=1", "", ""},
        CasoCondicion{"DecimalComma", TClase::numero, C::entre, "1,5", "2.25",
                      "t.f between <double:1.5> and <double:2.25>"},
        CasoCondicion{"NotANumber", TClase::numero, C::igual, "1e3", "", ""},
        CasoCondicion{"Date", TClase::fecha, C::menorIgual, "29/02/2024", "", "t.f <= <QDate:2024-02-29>"},
        CasoCondicion{"BadDate", TClase::fecha, C::igual, "30/02/2024", "", ""},
        CasoCondicion{"DateOfADateTimeIsTheWholeDay", TClase::fechaHora, C::igual, "29/02/2024", "",
                      "(t.f >= <QDate:2024-02-29> and t.f < <QDate:2024-03-01>)"},
        CasoCondicion{"DateTimeBetweenDays", TClase::fechaHora, C::entre, "01/02/2024", "29/02/2024",
                      "(t.f >= <QDate:2024-02-01> and t.f < <QDate:2024-03-01>)"},
        CasoCondicion{"Boolean", TClase::logico, C::diferente, "s", "", "t.f <> <bool:true>"},
        CasoCondicion{"NoBeginsWithForNumbers", TClase::entero, C::empiezaPor, "4", "", ""},
        CasoCondicion{"ValueMissing", TClase::texto, C::igual, "  ", "", ""},
        CasoCondicion{"SecondValueMissing", TClase::entero, C::entre, "1", "", ""},
        CasoCondicion{"NotEmptyNumber", TClase::entero, C::noVacio, "", "", "t.f is not null"}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
