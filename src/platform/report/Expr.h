#pragma once
// The expression language of the report's expression controls, group bands and report functions:
// numbers, 'texts', TRUE and FALSE, field names (optionally Dataset.Field), + - * /, comparisons
// (= <> < > <= >=), AND, OR, NOT, parentheses, the functions IF, STR, UPPER, LOWER, COPY, INT,
// FRAC, SQRT, DATE, TIME, FORMATNUMERIC, the report's PAGENUMBER, COLUMNNUMBER, REPORTTITLE, and
// the aggregates SUM, COUNT, MAX, MIN and AVERAGE. Names are compared without regard to case.

#include <QString>
#include <QVariant>

#include <memory>

namespace qr
{

// What an expression's names mean while it is evaluated.
class ExprEnvironment
{
public:
    virtual ~ExprEnvironment() = default;
    // The value of a name (a field, a report function, PAGENUMBER...). `qualifier` is the part
    // before a dot, empty when there is none. False when the name is unknown.
    virtual bool Lookup(const QString& qualifier, const QString& name, QVariant& value) const = 0;
};

struct ExprNode;

class Expression
{
public:
    // Parses the text; raises Exception ("Expresión no válida ...") for a syntax error. An empty text
    // is the empty string.
    explicit Expression(const QString& text);
    ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    const QString& Text() const { return text_; }

    // Raises Exception for a name the environment does not know. A division by zero, and
    // arithmetic on values that are not numbers, give a null value.
    QVariant Value(const ExprEnvironment& env) const;

    bool HasAggregates() const { return aggregates_ > 0; }
    // Adds the current record to every aggregate of the expression.
    void UpdateAggregates(const ExprEnvironment& env);
    void ResetAggregates();

private:
    QString text_;
    std::unique_ptr<ExprNode> root_;
    int aggregates_ = 0;
};

// A value as the report prints it: numbers without needless decimals, with the locale's decimal
// separator; dates as dd/mm/yyyy; TRUE and FALSE as "True" and "False". With a mask numbers go
// through FormatFloat and dates through the mask as a date format.
QString FormatValue(const QVariant& value, const QString& mask = QString());

// Delphi's FormatFloat: '0' and '#' digits, '.' the decimal point, ',' thousands, "pos;neg;zero"
// sections, quoted and other characters copied. Separators are the locale's.
QString FormatFloat(const QString& mask, double value);

// The locale's decimal separator (the C library's LC_NUMERIC).
QChar DecimalSeparator();

} // namespace qr
