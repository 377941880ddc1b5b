/*
 * Turns the text of a PostgreSQL error into a structured record and then into the message of an
 * EDBEngineError. The parser splits the text into primary message, code and labelled fields; the
 * message builder then picks a wording by SQLSTATE and, for foreign keys, by the kind of statement
 * that failed. Integrity wordings that quote a constraint need its name, and without one the
 * server's own text is used. Connection failures skip the parser and become a single line.
 */
#include "platform/db/EngineError.h"

#include <QRegularExpression>
#include <QSqlError>

namespace db
{

namespace
{

// Pairs a label with the member that receives its text, so a further field needs only a row in the
// table below.
struct Label {
    const char* text;
    QString TServerError::*field;
};

const Label labels[] = {
    {"DETAIL:", &TServerError::detail},
    {"HINT:", &TServerError::hint},
    {"TABLE NAME:", &TServerError::table},
    {"COLUMN NAME:", &TServerError::column},
    {"CONSTRAINT NAME:", &TServerError::constraint},
};

// Labels of lines that the message leaves out.
const char* const skippedLabels[] = {
    "QUERY:", "CONTEXT:", "SCHEMA NAME:", "DATATYPE NAME:", "LOCATION:", "STATEMENT:"};

bool startsWithLabel(const QString& line, const char* label)
{
    return line.startsWith(QLatin1String(label));
}

QString afterLabel(const QString& line, const char* label)
{
    return line.mid(static_cast<qsizetype>(qstrlen(label))).trimmed();
}

// The first keyword of a statement, upper-cased, past blanks and comments.
QString statementVerb(const QString& statement)
{
    static const QRegularExpression lead(QStringLiteral(R"(^(?:\s+|--[^\n]*|/\*.*?\*/|\()*([A-Za-z]+))"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = lead.match(statement);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString constraintOf(const TServerError& e)
{
    // The labelled line exists only in verbose errors. Otherwise the name is taken from the
    // primary text: constraint "orders_pk" gives orders_pk.
    if (!e.constraint.isEmpty()) return e.constraint;
    // The backslash before the last quote keeps the raw string from ending there, since a closing
    // parenthesis followed by a quote would terminate it.
    static const QRegularExpression quoted(QStringLiteral(R"(constraint "([^"]+)\")"));
    const QRegularExpressionMatch m = quoted.match(e.primary);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString withDetail(const TServerError& e)
{
    return e.detail.isEmpty() ? e.primary : e.primary + QLatin1Char('\n') + e.detail;
}

QString serverText(const TServerError& e)
{
    QString text = withDetail(e);
    if (!e.hint.isEmpty()) text += QLatin1Char('\n') + e.hint;
    return text;
}

QString foreignKeyMessage(const TServerError& e, const QString& name, const QString& statement)
{
    const QString verb = statementVerb(statement);
    // The server's wording decides first, because an UPDATE can fail either way: its row is still
    // referenced, or its new value has no parent. Only when neither wording is found does the verb
    // decide, and UPDATE then counts as a row in use.
    bool inUse = e.primary.startsWith(QLatin1String("update or delete on table"));
    if (!inUse && !e.primary.startsWith(QLatin1String("insert or update on table")))
        inUse = verb == QLatin1String("DELETE") || verb == QLatin1String("UPDATE");
    if (inUse) {
        // The verb is named only if it fits this kind of conflict. An INSERT whose trigger deletes
        // a referenced row is reported as "The statement".
        const QString what = verb == QLatin1String("DELETE") || verb == QLatin1String("UPDATE")
                                 ? verb + QStringLiteral(" statement")
                                 : QStringLiteral("The statement");
        // All values go into one arg call, so a "%1" inside the server's text is not taken for a
        // placeholder.
        return QStringLiteral("%1 conflicted with TABLE REFERENCES constraint '%2'. %3")
            .arg(what, name, withDetail(e));
    }
    const QString what = verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE")
                             ? verb + QStringLiteral(" statement")
                             : QStringLiteral("The statement");
    return QStringLiteral("%1 conflicted: Unable to bind foreign key constraint '%2'. %3")
        .arg(what, name, withDetail(e));
}

QString messageFor(const TServerError& e, const QString& statement)
{
    const QString name = constraintOf(e);
    // The constraint name is required here and for 23503 and 23514. When it is empty, control
    // falls through to the plain server text at the end.
    if (e.sqlState == QLatin1String("23505") && !name.isEmpty())
        return QStringLiteral("Violation of PRIMARY KEY or UNIQUE constraint '%1'. %2")
            .arg(name, withDetail(e));
    if (e.sqlState == QLatin1String("23503") && !name.isEmpty())
        return foreignKeyMessage(e, name, statement);
    // The failing row of the detail is left out: it may be long, and the column says enough.
    if (e.sqlState == QLatin1String("23502")) return QStringLiteral("Field value required. ") + e.primary;
    // Only the primary text follows, so the detail is dropped here as it is for 23502.
    if (e.sqlState == QLatin1String("23514") && !name.isEmpty())
        return QStringLiteral("Value violates check constraint '%1'. %2").arg(name, e.primary);
    // The one branch that also appends the hint.
    return serverText(e);
}

// Blanks, tabs and line ends of a libpq text become single blanks.
QString oneLine(const QString& text)
{
    return text.simplified();
}

} // namespace

TServerError ParseServerError(const QString& text)
{
    TServerError e;
    // "ERROR:  23505: duplicate key" gives severity ERROR, code 23505 and the rest as primary
    // text. The code is optional, as non-verbose errors lack it.
    static const QRegularExpression first(QStringLiteral(R"(^([A-Z]+):\s+(?:([0-9A-Z]{5}):\s+)?(.*)$)"));
    static const QRegularExpression codeLine(QStringLiteral(R"(^\(([0-9A-Z]{5})\)$)"));
    static const QRegularExpression positionLine(QStringLiteral(R"(^LINE \d+: )"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Points into e and moves to each labelled field as it is found; null means that unlabelled
    // lines are dropped.
    QString* open = &e.primary; // where an unlabelled line goes on
    bool skipCaret = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        if (i == 0) {
            const QRegularExpressionMatch m = first.match(trimmed);
            if (m.hasMatch()) {
                e.severity = m.captured(1);
                e.sqlState = m.captured(2);
                e.primary = m.captured(3);
            } else {
                // A first line of another shape is kept whole, so the message is not lost.
                e.primary = trimmed;
            }
            continue;
        }
        if (const QRegularExpressionMatch m = codeLine.match(trimmed); m.hasMatch()) {
            // A line holding just "(23505)" fills in a missing code and never overrides one from
            // the first line.
            if (e.sqlState.isEmpty()) e.sqlState = m.captured(1);
            continue;
        }
        if (positionLine.match(trimmed).hasMatch()) { // the statement with a caret under it
            skipCaret = true;
            // Keeps the quoted statement, and unlabelled lines after it, out of the primary text
            // until a label opens a field again.
            open = nullptr;
            continue;
        }
        if (skipCaret && trimmed == QLatin1String("^")) {
            skipCaret = false;
            continue;
        }
        bool labelled = false;
        for (const Label& label : labels)
            if (startsWithLabel(trimmed, label.text)) {
                // "DETAIL:  Key (id)=(7) already exists." stores the text after the label,
                // trimmed. Following unlabelled lines are joined to it with a blank.
                e.*label.field = afterLabel(trimmed, label.text);
                open = &(e.*label.field);
                labelled = true;
            }
        for (const char* label : skippedLabels)
            if (!labelled && startsWithLabel(trimmed, label)) {
                // Closing the target drops the continuation lines too, such as the rest of a
                // CONTEXT that spans several lines.
                open = nullptr;
                labelled = true;
            }
        if (!labelled && open) *open += QLatin1Char(' ') + trimmed;
    }
    return e;
}

EDBEngineError MakeEngineError(const QString& sqlState, const QString& serverText, const QString& statement)
{
    TServerError e = ParseServerError(serverText);
    // The caller's code wins over the parsed one, and it must be set before messageFor, which
    // chooses the wording by it.
    if (!sqlState.isEmpty()) e.sqlState = sqlState;
    return EDBEngineError(messageFor(e, statement), e.sqlState, constraintOf(e));
}

EDBEngineError MakeEngineError(const QSqlError& error, const QString& statement)
{
    const QString text = error.databaseText().trimmed();
    // With no server text there is nothing to parse, so the driver's own text becomes the message
    // and no constraint is set.
    if (text.isEmpty()) return EDBEngineError(error.driverText(), error.nativeErrorCode());
    return MakeEngineError(error.nativeErrorCode(), text, statement);
}

EDBEngineError MakeConnectError(const QSqlError& error, const QString& databaseName)
{
    // The server's reason is preferred and the driver's text is the fallback. Flattening it keeps
    // a libpq text of several lines within one sentence.
    const QString reason =
        oneLine(error.databaseText().isEmpty() ? error.driverText() : error.databaseText());
    return EDBEngineError(QStringLiteral("Unable to connect to database '%1': %2").arg(databaseName, reason),
                          error.nativeErrorCode());
}

} // namespace db
