/*
 * Parses a report expression once into a tree of nodes and evaluates that tree as often as needed
 * against an environment that supplies the named values. The lexer feeds a recursive descent
 * parser, and the finished tree is walked separately for reading a value, for feeding a row into
 * the aggregates and for clearing them. Aggregate totals live in the nodes themselves, so rows
 * must be fed with UpdateAggregates before Value can show them, and ResetAggregates starts a new
 * group. The formatting functions at the end also serve the evaluator, which turns values into
 * text through them.
 */
#include "platform/report/Expr.h"

#include "platform/vcl/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <clocale>
#include <cmath>
#include <vector>

namespace qr
{

namespace
{

enum class Tok {
    End,
    Number,
    Text,
    Name,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LParen,
    RParen,
    Comma,
    Dot
};

// For a Name or Number the text is the source spelling, for a Text it is the content without its
// quotes. Operators and End leave it empty, and number is set for Tok::Number alone.
struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
};

enum class AggKind { None, Sum, Count, Max, Min, Average };

AggKind aggregateKind(const QString& upper)
{
    if (upper == u"SUM") return AggKind::Sum;
    if (upper == u"COUNT") return AggKind::Count;
    if (upper == u"MAX") return AggKind::Max;
    if (upper == u"MIN") return AggKind::Min;
    if (upper == u"AVERAGE") return AggKind::Average;
    return AggKind::None;
}

// Being noreturn lets callers leave out a return after it, as the default branches of Lexer::Next
// and Parser::primary do.
[[noreturn]] void syntaxError(const QString& expression, const QString& detail)
{
    throw Exception(QStringLiteral("Expresión no válida: %1 (%2)").arg(expression, detail));
}

class Lexer
{
public:
    explicit Lexer(const QString& text) : text_(text) {}

    // Once the text is used up each further call returns End again, so the parser may ask for a
    // token past the end.
    Token Next()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        Token token;
        if (pos_ >= text_.size()) return token;
        const QChar c = text_[pos_];
        // A point starts a number only when a digit follows, as in ".5"; otherwise it becomes the
        // Dot that joins a qualifier to its field.
        if (c.isDigit() || (c == u'.' && pos_ + 1 < text_.size() && text_[pos_ + 1].isDigit()))
            return number();
        if (c == u'\'' || c == u'"') return quoted(c);
        if (c.isLetter() || c == u'_') {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && (text_[pos_].isLetterOrNumber() || text_[pos_] == u'_'))
                ++pos_;
            token.kind = Tok::Name;
            token.text = text_.mid(start, pos_ - start);
            return token;
        }
        // The character is consumed before the switch, so the cases for "<" and ">" can look at
        // pos_ to find "<>", "<=" and ">=".
        ++pos_;
        switch (c.unicode()) {
        case '+':
            token.kind = Tok::Plus;
            break;
        case '-':
            token.kind = Tok::Minus;
            break;
        case '*':
            token.kind = Tok::Star;
            break;
        case '/':
            token.kind = Tok::Slash;
            break;
        case '=':
            token.kind = Tok::Eq;
            break;
        case '(':
            token.kind = Tok::LParen;
            break;
        case ')':
            token.kind = Tok::RParen;
            break;
        case ',':
            token.kind = Tok::Comma;
            break;
        case '.':
            token.kind = Tok::Dot;
            break;
        case '<':
            token.kind = Tok::Lt;
            if (pos_ < text_.size() && text_[pos_] == u'>') {
                token.kind = Tok::Ne;
                ++pos_;
            } else if (pos_ < text_.size() && text_[pos_] == u'=') {
                token.kind = Tok::Le;
                ++pos_;
            }
            break;
        case '>':
            token.kind = Tok::Gt;
            if (pos_ < text_.size() && text_[pos_] == u'=') {
                token.kind = Tok::Ge;
                ++pos_;
            }
            break;
        default:
            syntaxError(text_, QStringLiteral("carácter inesperado '%1'").arg(c));
        }
        return token;
    }

private:
    // Reads digits with an optional point and fraction, and accepts "1." too. There is no sign and
    // no exponent: "-5" is a Minus and a 5, and "1e5" gives the number 1 followed by the name e5,
    // which the parser rejects as leftover text.
    Token number()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_].isDigit())
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_].isDigit())
                ++pos_;
        }
        Token token;
        token.kind = Tok::Number;
        token.text = text_.mid(start, pos_ - start);
        token.number = token.text.toDouble();
        return token;
    }

    Token quoted(QChar quote)
    {
        ++pos_;
        QString value;
        while (true) {
            if (pos_ >= text_.size()) syntaxError(text_, QStringLiteral("texto sin cerrar"));
            const QChar c = text_[pos_++];
            if (c == quote) {
                // A doubled quote stands for one quote inside the text: 'it''s' yields it's. The
                // other kind of quote needs no doubling.
                if (pos_ < text_.size() && text_[pos_] == quote) {
                    value += quote;
                    ++pos_;
                    continue;
                }
                break;
            }
            value += c;
        }
        Token token;
        token.kind = Tok::Text;
        token.text = value;
        return token;
    }

    // Held by reference, so the string must outlive the lexer.
    const QString& text_;
    qsizetype pos_ = 0;
};

// Covers both a variant without a type and a typed variant that holds no value.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
           v.typeId() == QMetaType::QByteArray;
}

bool isDateLike(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

bool isBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}

bool isIntegral(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
           id == QMetaType::ULongLong || id == QMetaType::Short || id == QMetaType::UShort;
}

// A value taken as a number; ok is false for texts and dates that are not numbers.
double toNumber(const QVariant& v, bool* ok = nullptr)
{
    bool good = true;
    double result = 0;
    // Null counts as 0 and as a success, so 5 + null is 5, while a date or a text such as "abc"
    // reports failure.
    if (isNull(v))
        result = 0;
    else if (isText(v))
        result = v.toString().trimmed().toDouble(&good);
    else if (isDateLike(v))
        good = false;
    else
        result = v.toDouble(&good);
    if (ok) *ok = good;
    return good ? result : 0;
}

// Null is false. A text is true only for the four spellings listed, so "2" is false although the
// number 2 is true. Dates are false because toNumber gives 0 for them.
bool toBool(const QVariant& v)
{
    if (isNull(v)) return false;
    if (isBool(v)) return v.toBool();
    if (isText(v)) {
        const QString s = v.toString().trimmed().toUpper();
        return s == u"TRUE" || s == u"T" || s == u"S" || s == u"1";
    }
    return toNumber(v) != 0;
}

QString toText(const QVariant& v)
{
    return FormatValue(v);
}

// Calculated numbers are doubles even when the operands were integers, so they reach FormatFloat
// when shown as text.
QVariant numberValue(double d)
{
    return QVariant(d);
}

int compare(const QVariant& a, const QVariant& b)
{
    // A plain date is widened to the start of its day, so it can be compared with a date that
    // carries a time.
    if (isDateLike(a) && isDateLike(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool okA = false, okB = false;
    const double x = toNumber(a, &okA), y = toNumber(b, &okB);
    // A text operand forces a comparison as text even when it looks like a number: '10' is less
    // than '9'. Null against a number compares as 0, and null against a text as an empty text.
    const bool numeric = (!isText(a) || isNull(a)) && (!isText(b) || isNull(b));
    if (numeric && okA && okB) return x < y ? -1 : (y < x ? 1 : 0);
    return QString::compare(toText(a), toText(b), Qt::CaseSensitive);
}

} // namespace

// One node of the parsed tree, which owns its operands through args. The kind decides which other
// fields matter. Literal is the default, and the parser relies on this when it fills in only the
// literal field.
struct ExprNode {
    enum Kind { Literal, Name, Negate, Not, Binary, Call, Aggregate } kind = Literal;
    QVariant literal;
    QString qualifier;
    QString name; // upper-cased for calls
    // Read for Binary nodes only. AND and OR carry Comma here and are told apart by name.
    Tok op = Tok::End;
    std::vector<std::unique_ptr<ExprNode>> args;
    AggKind aggregate = AggKind::None;
    // Aggregate state.
    double sum = 0;
    // Rows counted by COUNT, and the divisor of AVERAGE.
    qint64 count = 0;
    // Keeps the winning value in its own type, so MAX of dates stays a date. Null until the first
    // value that is not null arrives.
    QVariant best;
};

namespace
{

// Recursive descent with one token of lookahead in current_. Each level calls the next tighter
// one, from OR through AND, NOT, comparison, sums and products down to signs and single values.
// Every rule expects current_ to be its first token and leaves it on the first token it did not
// use.
class Parser
{
public:
    // Reads the first token at once, so construction can already throw on a bad character. The
    // counter belongs to the caller and goes up by one for each aggregate found.
    Parser(const QString& text, int& aggregates) : text_(text), lexer_(text), aggregates_(aggregates)
    {
        advance();
    }

    std::unique_ptr<ExprNode> Parse()
    {
        auto node = orExpr();
        // Without this check an expression such as "A B" would be accepted and its tail silently
        // ignored.
        if (current_.kind != Tok::End) syntaxError(text_, QStringLiteral("texto sobrante"));
        return node;
    }

private:
    void advance() { current_ = lexer_.Next(); }

    // AND, OR and NOT are ordinary Name tokens to the lexer; they act as operators only where the
    // grammar asks for them here.
    bool isWord(const char* word) const
    {
        return current_.kind == Tok::Name &&
               current_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void expect(Tok kind, const char* what)
    {
        if (current_.kind != kind)
            syntaxError(text_, QStringLiteral("se esperaba %1").arg(QLatin1String(what)));
        advance();
    }

    static std::unique_ptr<ExprNode> binary(Tok op, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        auto node = std::make_unique<ExprNode>();
        node->kind = ExprNode::Binary;
        node->op = op;
        node->args.push_back(std::move(a));
        node->args.push_back(std::move(b));
        return node;
    }

    std::unique_ptr<ExprNode> orExpr()
    {
        auto left = andExpr();
        while (isWord("OR")) {
            advance();
            // The node is marked by its name, since the token kinds have no OR. The evaluator must
            // therefore look at the name before it looks at op.
            left = binary(Tok::Comma /* OR */, std::move(left), andExpr());
            left->name = QStringLiteral("OR");
        }
        return left;
    }

    std::unique_ptr<ExprNode> andExpr()
    {
        auto left = notExpr();
        while (isWord("AND")) {
            advance();
            left = binary(Tok::Comma /* AND */, std::move(left), notExpr());
            left->name = QStringLiteral("AND");
        }
        return left;
    }

    // Binds looser than a comparison: NOT A = B means NOT (A = B). On the right of a comparison
    // NOT needs parentheses, because that side is read by additive().
    std::unique_ptr<ExprNode> notExpr()
    {
        if (isWord("NOT")) {
            advance();
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Not;
            node->args.push_back(notExpr());
            return node;
        }
        return comparison();
    }

    // Takes at most one comparison, so A = B = C stops at the second sign and ends as leftover
    // text.
    std::unique_ptr<ExprNode> comparison()
    {
        auto left = additive();
        const Tok k = current_.kind;
        if (k == Tok::Eq || k == Tok::Ne || k == Tok::Lt || k == Tok::Gt || k == Tok::Le || k == Tok::Ge) {
            advance();
            return binary(k, std::move(left), additive());
        }
        return left;
    }

    std::unique_ptr<ExprNode> additive()
    {
        auto left = multiplicative();
        // Looping and wrapping the left side makes the operators group from the left: 10 - 4 - 3
        // is (10 - 4) - 3 = 3. A recursive call for the right side would give 9.
        while (current_.kind == Tok::Plus || current_.kind == Tok::Minus) {
            const Tok op = current_.kind;
            advance();
            left = binary(op, std::move(left), multiplicative());
        }
        return left;
    }

    std::unique_ptr<ExprNode> multiplicative()
    {
        auto left = unary();
        while (current_.kind == Tok::Star || current_.kind == Tok::Slash) {
            const Tok op = current_.kind;
            advance();
            left = binary(op, std::move(left), unary());
        }
        return left;
    }

    std::unique_ptr<ExprNode> unary()
    {
        if (current_.kind == Tok::Minus) {
            advance();
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Negate;
            // Calls itself so that signs can be stacked: --5 is 5. A plus sign leaves no node
            // behind.
            node->args.push_back(unary());
            return node;
        }
        if (current_.kind == Tok::Plus) {
            advance();
            return unary();
        }
        return primary();
    }

    std::unique_ptr<ExprNode> primary()
    {
        auto node = std::make_unique<ExprNode>();
        switch (current_.kind) {
        case Tok::Number:
            node->literal = current_.number;
            advance();
            return node;
        case Tok::Text:
            node->literal = current_.text;
            advance();
            return node;
        case Tok::LParen: {
            advance();
            // Parentheses restart at the loosest level and produce no node of their own; the shape
            // of the tree already holds the grouping.
            auto inner = orExpr();
            expect(Tok::RParen, "')'");
            return inner;
        }
        case Tok::Name:
            return nameOrCall();
        default:
            syntaxError(text_, QStringLiteral("se esperaba un valor"));
        }
    }

    // The token after the name decides: "(" makes a call, "." a qualified field, anything else a
    // constant, a bare COUNT or a plain field. Because the qualifier is tested first, a field
    // called COUNT or TRUE can still be reached when it is written with one. Field names keep
    // their spelling for the lookup, call names are upper-cased.
    std::unique_ptr<ExprNode> nameOrCall()
    {
        auto node = std::make_unique<ExprNode>();
        const QString first = current_.text;
        advance();
        if (current_.kind == Tok::LParen) {
            advance();
            node->kind = ExprNode::Call;
            node->name = first.toUpper();
            if (current_.kind != Tok::RParen) {
                node->args.push_back(orExpr());
                while (current_.kind == Tok::Comma) {
                    advance();
                    node->args.push_back(orExpr());
                }
            }
            expect(Tok::RParen, "')'");
            return finishCall(std::move(node));
        }
        if (current_.kind == Tok::Dot) {
            advance();
            // Only one qualifier is taken, so in A.B.C the second point is rejected as leftover
            // text.
            if (current_.kind != Tok::Name) syntaxError(text_, QStringLiteral("se esperaba un campo"));
            node->qualifier = first;
            node->name = current_.text;
            advance();
            node->kind = ExprNode::Name;
            return node;
        }
        const QString upper = first.toUpper();
        if (upper == u"TRUE" || upper == u"FALSE") {
            node->literal = upper == u"TRUE";
            return node;
        }
        if (upper == u"COUNT") { // COUNT may be written without parentheses
            node->kind = ExprNode::Call;
            node->name = upper;
            return finishCall(std::move(node));
        }
        node->kind = ExprNode::Name;
        node->name = first;
        return node;
    }

    // Turns a call to one of the aggregates into an Aggregate node and returns other calls
    // unchanged. Unknown function names are not noticed here but when the call is evaluated.
    std::unique_ptr<ExprNode> finishCall(std::unique_ptr<ExprNode> node)
    {
        const AggKind kind = aggregateKind(node->name);
        if (kind == AggKind::None) return node;
        const size_t wanted = kind == AggKind::Count ? 0 : 1;
        // COUNT takes no argument or one, the other aggregates exactly one.
        if (node->args.size() != wanted && !(kind == AggKind::Count && node->args.size() == 1))
            syntaxError(text_, QStringLiteral("%1 necesita %2 argumento(s)").arg(node->name).arg(wanted));
        // The arguments are already finished nodes, so an inner aggregate is recognised at any
        // depth: SUM(1 + COUNT) is refused. update() depends on this, as it does not look for
        // aggregates below another one.
        if (containsAggregate(*node)) syntaxError(text_, QStringLiteral("agregado dentro de un agregado"));
        node->kind = ExprNode::Aggregate;
        node->aggregate = kind;
        ++aggregates_;
        return node;
    }

    static bool containsAggregate(const ExprNode& node)
    {
        for (const auto& arg : node.args)
            if (arg->kind == ExprNode::Aggregate || containsAggregate(*arg)) return true;
        return false;
    }

    const QString& text_;
    Lexer lexer_;
    Token current_;
    int& aggregates_;
};

QVariant evaluate(const ExprNode& node, const ExprEnvironment& env, const QString& text);

QVariant arithmetic(Tok op, const QVariant& a, const QVariant& b)
{
    // A text on either side turns plus into joining: '2' + 3 is "23", whereas '2' * 3 goes on to
    // the numbers and gives 6.
    if (op == Tok::Plus && (isText(a) || isText(b))) return toText(a) + toText(b);
    bool okA = false, okB = false;
    const double x = toNumber(a, &okA), y = toNumber(b, &okB);
    // An operand that is no number makes the result null instead of an error, and so does a
    // division by zero below.
    if (!okA || !okB) return QVariant();
    switch (op) {
    case Tok::Plus:
        return numberValue(x + y);
    case Tok::Minus:
        return numberValue(x - y);
    case Tok::Star:
        return numberValue(x * y);
    case Tok::Slash:
        return y == 0 ? QVariant() : numberValue(x / y);
    default:
        return QVariant();
    }
}

QVariant callFunction(const ExprNode& node, const ExprEnvironment& env, const QString& text)
{
    const QString& f = node.name;
    // Evaluates an argument only when asked and does not check the index, so need() must come
    // before the first arg().
    const auto arg = [&](size_t i) { return evaluate(*node.args[i], env, text); };
    const auto need = [&](size_t n) {
        if (node.args.size() != n)
            throw Exception(
                QStringLiteral("Expresión no válida: %1 (%2 necesita %3 argumento(s))").arg(text, f).arg(n));
    };
    if (f == u"IF") {
        need(3);
        // Only the chosen branch is evaluated, so an unknown name in the other one raises no error
        // for this row.
        return toBool(arg(0)) ? arg(1) : arg(2);
    }
    if (f == u"STR") {
        need(1);
        return toText(arg(0));
    }
    if (f == u"UPPER") {
        need(1);
        return toText(arg(0)).toUpper();
    }
    if (f == u"LOWER") {
        need(1);
        return toText(arg(0)).toLower();
    }
    if (f == u"COPY") {
        need(3);
        const QString s = toText(arg(0));
        // Positions count from 1 and anything lower is taken as 1: COPY('ABCDE', 2, 3) is "BCD". A
        // length beyond the end gives what is left.
        const qint64 start = std::max<qint64>(1, std::llround(toNumber(arg(1))));
        const qint64 length = std::max<qint64>(0, std::llround(toNumber(arg(2))));
        return s.mid(start - 1, length);
    }
    if (f == u"INT") {
        need(1);
        // Cuts towards zero, so INT(-2.7) is -2 and FRAC(-2.7) is about -0.7; the two add up to
        // the value again.
        return numberValue(std::trunc(toNumber(arg(0))));
    }
    if (f == u"FRAC") {
        need(1);
        const double v = toNumber(arg(0));
        return numberValue(v - std::trunc(v));
    }
    if (f == u"SQRT") {
        need(1);
        const double v = toNumber(arg(0));
        return v < 0 ? QVariant() : numberValue(std::sqrt(v));
    }
    if (f == u"DATE") {
        need(0);
        return QDate::currentDate();
    }
    if (f == u"TIME") {
        need(0);
        return QTime::currentTime();
    }
    if (f == u"FORMATNUMERIC") {
        need(2);
        return FormatFloat(toText(arg(0)), toNumber(arg(1)));
    }
    throw Exception(QStringLiteral("Expresión no válida: %1 (función desconocida %2)").arg(text, f));
}

// Reads the running state without evaluating the argument. Before any row SUM, COUNT and AVERAGE
// give 0, while MAX and MIN give null.
QVariant aggregateValue(const ExprNode& node)
{
    switch (node.aggregate) {
    case AggKind::Sum:
        return numberValue(node.sum);
    case AggKind::Count:
        return QVariant(node.count);
    case AggKind::Average:
        return numberValue(node.count > 0 ? node.sum / double(node.count) : 0.0);
    case AggKind::Max:
    case AggKind::Min:
        return node.best;
    case AggKind::None:
        break;
    }
    return QVariant();
}

QVariant evaluate(const ExprNode& node, const ExprEnvironment& env, const QString& text)
{
    switch (node.kind) {
    case ExprNode::Literal:
        return node.literal;
    case ExprNode::Name: {
        QVariant value;
        if (!env.Lookup(node.qualifier, node.name, value)) {
            const QString full = node.qualifier.isEmpty() ? node.name : node.qualifier + u'.' + node.name;
            throw Exception(
                QStringLiteral("Expresión no válida: %1 (nombre desconocido %2)").arg(text, full));
        }
        return value;
    }
    case ExprNode::Negate: {
        bool ok = false;
        const double v = toNumber(evaluate(*node.args[0], env, text), &ok);
        return ok ? numberValue(-v) : QVariant();
    }
    case ExprNode::Not:
        return !toBool(evaluate(*node.args[0], env, text));
    case ExprNode::Binary: {
        // Must precede the switch on op, where the Comma of these nodes would end in arithmetic()
        // and give null. The right side is skipped when the left one settles the result.
        if (node.name == u"AND")
            return toBool(evaluate(*node.args[0], env, text)) && toBool(evaluate(*node.args[1], env, text));
        if (node.name == u"OR")
            return toBool(evaluate(*node.args[0], env, text)) || toBool(evaluate(*node.args[1], env, text));
        const QVariant a = evaluate(*node.args[0], env, text);
        const QVariant b = evaluate(*node.args[1], env, text);
        switch (node.op) {
        case Tok::Eq:
            return compare(a, b) == 0;
        case Tok::Ne:
            return compare(a, b) != 0;
        case Tok::Lt:
            return compare(a, b) < 0;
        case Tok::Gt:
            return compare(a, b) > 0;
        case Tok::Le:
            return compare(a, b) <= 0;
        case Tok::Ge:
            return compare(a, b) >= 0;
        default:
            return arithmetic(node.op, a, b);
        }
    }
    case ExprNode::Call:
        return callFunction(node, env, text);
    case ExprNode::Aggregate:
        return aggregateValue(node);
    }
    return QVariant();
}

// Feeds the current row to the aggregates of the tree. Other nodes only pass the call on to their
// arguments, so both branches of an IF are updated whatever its condition says.
void update(ExprNode& node, const ExprEnvironment& env, const QString& text)
{
    if (node.kind != ExprNode::Aggregate) {
        for (auto& arg : node.args)
            update(*arg, env, text);
        return;
    }
    const QVariant v = node.args.empty() ? QVariant() : evaluate(*node.args[0], env, text);
    switch (node.aggregate) {
    case AggKind::Count:
        // COUNT without an argument counts each row, COUNT(x) only the rows where x is not null.
        if (node.args.empty() || !isNull(v)) ++node.count;
        break;
    case AggKind::Sum:
    case AggKind::Average:
        // Null values stay out of the divisor as well: 10, null and 20 average to 15.
        if (!isNull(v)) {
            node.sum += toNumber(v);
            ++node.count;
        }
        break;
    case AggKind::Max:
    case AggKind::Min:
        if (isNull(v)) break;
        // The first value is taken as it comes. Later ones must be strictly better, so among
        // equals the earliest stays.
        if (isNull(node.best) ||
            (node.aggregate == AggKind::Max ? compare(v, node.best) > 0 : compare(v, node.best) < 0))
            node.best = v;
        break;
    case AggKind::None:
        break;
    }
}

void reset(ExprNode& node)
{
    node.sum = 0;
    node.count = 0;
    node.best = QVariant();
    for (auto& arg : node.args)
        reset(*arg);
}

} // namespace

Expression::Expression(const QString& text) : text_(text)
{
    // A blank expression is valid and gives an empty text, where the parser would complain about a
    // missing value.
    if (text.trimmed().isEmpty()) {
        root_ = std::make_unique<ExprNode>();
        root_->literal = QString();
        return;
    }
    // The parser keeps a reference to its text, so it is given the member and not the parameter;
    // the same member is later quoted in evaluation errors.
    Parser parser(text_, aggregates_);
    root_ = parser.Parse();
}

// Defined here because destroying the tree needs the complete ExprNode, which only this source
// file defines.
Expression::~Expression() = default;

QVariant Expression::Value(const ExprEnvironment& env) const
{
    return evaluate(*root_, env, text_);
}

void Expression::UpdateAggregates(const ExprEnvironment& env)
{
    // The count taken while parsing saves walking the tree for expressions without aggregates.
    if (aggregates_ > 0) update(*root_, env, text_);
}

void Expression::ResetAggregates()
{
    if (aggregates_ > 0) reset(*root_);
}

QChar DecimalSeparator()
{
    const lconv* conv = std::localeconv();
    return conv && conv->decimal_point && *conv->decimal_point ? QChar::fromLatin1(*conv->decimal_point)
                                                               : QChar(u'.');
}

namespace
{

QChar thousandSeparator()
{
    const lconv* conv = std::localeconv();
    if (conv && conv->thousands_sep && *conv->thousands_sep) return QChar::fromLatin1(*conv->thousands_sep);
    // A locale may define no thousands separator, as the C locale does; the choice then avoids the
    // decimal sign, giving "," beside "." and "." beside ",".
    return DecimalSeparator() == u',' ? QChar(u'.') : QChar(u',');
}

// Floats as Delphi's FloatToStr: up to 15 significant digits, no exponent for ordinary sizes.
QString floatToStr(double v)
{
    if (std::isnan(v) || std::isinf(v)) return QString();
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e')) {
        const double magnitude = std::fabs(v);
        // The 'g' form already switches to an exponent for small values such as 0.00001234. They
        // are written out with 15 decimals and the zeros trimmed; sizes outside this range keep
        // the exponent.
        if (magnitude >= 1e-5 && magnitude < 1e15) {
            s = QString::number(v, 'f', 15);
            // Stops as soon as the point itself is removed, so zeros of the whole part are never
            // cut.
            while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
                s.chop(1);
        }
    }
    return s.replace(u'.', DecimalSeparator());
}

// Writes a magnitude by one section of a mask; the sign is the caller's business. With "#,##0.00"
// and "." as decimal sign, 1234.5 becomes "1,234.50".
QString formatSection(const QString& section, double magnitude)
{
    // Split the mask into its literal prefix, the number pattern and the literal suffix.
    QString prefix, suffix, pattern;
    bool inNumber = false, afterNumber = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // Quoted characters are copied as they stand, even 0 or #. A quote that is never closed
        // runs to the end of the section.
        if (c == u'\'' || c == u'"') {
            const qsizetype close = section.indexOf(c, i + 1);
            const QString literal = section.mid(i + 1, (close < 0 ? section.size() : close) - i - 1);
            (inNumber || afterNumber ? suffix : prefix) += literal;
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            i = close < 0 ? section.size() : close;
            continue;
        }
        const bool numeric = c == u'0' || c == u'#' || c == u'.' || c == u',';
        // Only the first run of number characters forms the pattern; later ones are plain text of
        // the suffix.
        if (numeric && !afterNumber) {
            inNumber = true;
            pattern += c;
        } else {
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            (afterNumber ? suffix : prefix) += c;
        }
    }
    const qsizetype point = pattern.indexOf(u'.');
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1).remove(u',');
    // The characters after the point set the most decimals and the zeros among them the fewest:
    // "0.0#" writes 1.5 as 1.5 and 1.256 as 1.26. A comma anywhere before the point turns on
    // grouping.
    const int maxDecimals = static_cast<int>(fractionPart.size());
    const int minDecimals = static_cast<int>(fractionPart.count(u'0'));
    const int minDigits = static_cast<int>(integerPart.count(u'0'));
    const bool grouping = integerPart.contains(u',');
    QString digits = QString::number(magnitude, 'f', maxDecimals);
    QString whole = digits, fraction;
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
        whole = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    while (fraction.size() > minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Without a 0 before the point a zero whole part disappears: "#.00" writes 0.5 as ".50".
    if (whole == u"0" && minDigits == 0) whole.clear();
    while (whole.size() < minDigits)
        whole.prepend(u'0');
    if (grouping) {
        const QChar sep = thousandSeparator();
        // Works from the right so that the remaining positions stay valid: 1234567 is split at 4,
        // then at 1.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString number = whole;
    if (!fraction.isEmpty()) number += DecimalSeparator() + fraction;
    return prefix + number + suffix;
}

} // namespace

// The mask holds up to three sections split by ";": positive, negative and zero. A missing or
// empty one falls back to the first. Without a mask the number is written in its general form.
QString FormatFloat(const QString& mask, double value)
{
    if (mask.isEmpty()) return floatToStr(value);
    const QStringList sections = mask.split(u';');
    QString section = sections[0];
    bool sign = value < 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        // A negative section shows the sign in its own way: "0.00;(0.00)" writes -5 as "(5.00)".
        // When the first section is used instead, the minus goes before its prefix.
        sign = false;
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    QString text = formatSection(section, std::fabs(value));
    // A value that rounds to zero shows no minus sign.
    if (sign && text.contains(QRegularExpression(QStringLiteral("[1-9]")))) text.prepend(u'-');
    return text;
}

// Null gives an empty text whatever the mask. Dates and times take the mask as a Qt format string,
// numbers as a numeric mask, and logicals and texts ignore it.
QString FormatValue(const QVariant& value, const QString& mask)
{
    if (isNull(value)) return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(mask.isEmpty() ? QStringLiteral("dd/MM/yyyy") : mask);
    case QMetaType::QTime:
        return value.toTime().toString(mask.isEmpty() ? QStringLiteral("hh:mm:ss") : mask);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!mask.isEmpty()) return dt.toString(mask);
        // A time of exactly midnight is taken as a pure date and left out; an explicit mask
        // bypasses this.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatFloat(mask, value.toDouble());
    default:
        break;
    }
    if (isIntegral(value)) return mask.isEmpty() ? value.toString() : FormatFloat(mask, value.toDouble());
    return value.toString();
}

} // namespace qr
