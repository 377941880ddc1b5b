// The expression language: values, functions, errors, aggregates and number masks.

#include "platform/report/Expr.h"
#include "platform/report/QtPrinters.h"
#include "platform/vcl/Exception.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>

using namespace qr;

namespace
{

// Names with fixed values; "price" changes as the test moves through its records.
class Names : public ExprEnvironment
{
public:
    // Keys are matched in upper case, so "name" in an expression finds NAME. A qualified name is
    // looked up only with its qualifier: "q1.code" becomes "Q1.CODE", and "X.PRICE" fails although
    // PRICE exists.
    bool Lookup(const QString& qualifier, const QString& name, QVariant& value) const override
    {
        const QString key = (qualifier.isEmpty() ? QString() : qualifier.toUpper() + u'.') + name.toUpper();
        // Presence is tested apart from the value: EMPTY is known but null, which gives true here,
        // while an unknown name gives false.
        if (!values.contains(key)) return false;
        value = values[key];
        return true;
    }
    // New keys must be in upper case, since Lookup never searches for any other form.
    QMap<QString, QVariant> values{{"PRICE", 2.5},        {"QTY", 4},     {"NAME", QStringLiteral("Ana")},
                                   {"EMPTY", QVariant()}, {"Q1.CODE", 7}, {"BORN", QDate(1990, 5, 17)}};
};

// Both texts are read as UTF-8.
struct Case {
    const char* expression;
    const char* printed; // as the report prints the value
};

const Case cases[] = {
    {"1 + 2 * 3", "7"},
    {"(1 + 2) * 3", "9"},
    {"-QTY + 10", "6"},
    {"PRICE * QTY", "10"},
    {"7 / 2", "3.5"},
    {"1 / 0", ""}, // no value rather than a failure
    {"name + ' ' + 'Pérez'", "Ana Pérez"},
    {"'Total: ' + STR(QTY)", "Total: 4"},
    {"'it''s'", "it's"},
    {"QTY > 3", "True"},
    {"QTY <> 4", "False"},
    {"'b' >= 'a' AND NOT (1 = 2)", "True"},
    {"QTY < 3 OR PRICE = 2.5", "True"},
    {"IF(QTY > 3, 'many', 'few')", "many"},
    {"UPPER(NAME) + LOWER('XY')", "ANAxy"},
    {"COPY('Nuvrel', 2, 3)", "uvr"},
    {"INT(7.9) + FRAC(0.25)", "7.25"},
    {"SQRT(-1)", ""},
    {"Q1.CODE * 2", "14"},
    {"EMPTY + 1", "1"}, // a null field counts as 0
    {"BORN", "17/05/1990"},
    {"FORMATNUMERIC('#,##0.00', 1234.5)", "1,234.50"},
    {"", ""},
};

TEST(ExpressionTest, EvaluatesAndPrints)
{
    const Names names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A new expression for each case, so nothing carries over from the one before.
        Expression expression(QString::fromUtf8(c.expression));
        // Comparing the printed form checks evaluation and formatting together: 2.5 * 4 must print
        // "10", without decimals.
        EXPECT_EQ(FormatValue(expression.Value(names)), QString::fromUtf8(c.printed));
        EXPECT_FALSE(expression.HasAggregates());
    }
}

TEST(ExpressionTest, WrongTextsAndUnknownNamesRaiseWithTheExpression)
{
    const Names names;
    // These fail while the text is being parsed, before any environment is involved; a nested
    // aggregate and a wrong argument count for SUM belong here too.
    for (const char* text : {"1 +", "(1", "'open", "SUM(1, 2)", "SUM(SUM(PRICE))", "2 $ 3", "1 2"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Expression{QString::fromLatin1(text)}, Exception);
    }
    // These parse, and raise only when evaluated. An unknown function and IF with two arguments
    // are therefore found later than SUM with two.
    for (const char* text : {"NOSUCH + 1", "NOPE(1)", "X.PRICE", "IF(1, 2)"}) {
        SCOPED_TRACE(text);
        // Built outside the try, so a throw from the constructor fails the test instead of passing
        // for the expected one.
        Expression expression{QString::fromLatin1(text)};
        try {
            expression.Value(names);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(text))) << e.Message().toStdString();
        }
    }
}

TEST(ExpressionTest, AggregatesAddUpTheRecordsAndStartAgainWhenReset)
{
    Names names;
    Expression sum(QStringLiteral("SUM(PRICE)")), count(QStringLiteral("COUNT")),
        max(QStringLiteral("MAX(PRICE)")), min(QStringLiteral("MIN(NAME)")),
        average(QStringLiteral("AVERAGE(PRICE) * 2"));
    // Pointers, because each expression keeps its own running totals and a copy would gather them
    // in the wrong object.
    Expression* all[] = {&sum, &count, &max, &min, &average};
    // Before any record: nothing counted, and the average of no record is 0, not a division by 0.
    EXPECT_EQ(FormatValue(average.Value(names)), QStringLiteral("0"));
    // Unlike the average, a maximum of no records has no value and prints as empty.
    EXPECT_EQ(FormatValue(max.Value(names)), QString());
    // The largest price and the smallest name are in the middle record, so keeping just the first
    // or the last would be noticed.
    const std::pair<double, const char*> records[] = {{2.5, "Luis"}, {10, "Ana"}, {-1, "Marta"}};
    for (const auto& [price, name] : records) {
        names.values["PRICE"] = price;
        names.values["NAME"] = QString::fromLatin1(name);
        for (Expression* e : all)
            e->UpdateAggregates(names);
    }
    EXPECT_EQ(FormatValue(sum.Value(names)), QStringLiteral("11.5"));
    EXPECT_EQ(FormatValue(count.Value(names)), QStringLiteral("3"));
    EXPECT_EQ(FormatValue(max.Value(names)), QStringLiteral("10"));
    EXPECT_EQ(FormatValue(min.Value(names)), QStringLiteral("Ana"));
    // The aggregate is one operand of a larger expression: 11.5 / 3 * 2 = 7.666..., which has no
    // exact binary form, hence the tolerance.
    EXPECT_NEAR(average.Value(names).toDouble(), 11.5 / 3 * 2, 1e-12);
    for (Expression* e : all)
        e->ResetAggregates();
    EXPECT_EQ(FormatValue(sum.Value(names)), QStringLiteral("0"));
    EXPECT_EQ(FormatValue(count.Value(names)), QStringLiteral("0"));
}

TEST(ExpressionTest, FormatFloatMasks)
{
    // A second section formats negatives and brings its own brackets in place of the minus sign; a
    // third one formats zero. In the last row -0.01 rounds to zero and must lose its sign.
    const struct {
        const char* mask;
        double value;
        const char* text;
    } masks[] = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.##", 2.5, "2.5"},
        {"000", 7, "007"},
        {"#.##", 0.5, ".5"},
        {"$#,##0.00", 12, "$12.00"},
        {"0.00;(0.00)", -2, "(2.00)"},
        {"0;;'cero'", 0, "cero"},
        {"0.0", -0.01, "0.0"},
    };
    for (const auto& m : masks) {
        SCOPED_TRACE(m.mask);
        EXPECT_EQ(FormatFloat(QString::fromLatin1(m.mask), m.value), QString::fromLatin1(m.text));
    }
    // Plain values print without an exponent and without binary noise: 0.1 + 0.2 is
    // 0.30000000000000004 as a double.
    EXPECT_EQ(FormatValue(QVariant(1e6)), QStringLiteral("1000000"));
    EXPECT_EQ(FormatValue(QVariant(0.1 + 0.2)), QStringLiteral("0.3"));
}

} // namespace
