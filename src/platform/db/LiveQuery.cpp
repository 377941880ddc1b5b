/*
 * Turns a single-table select into an editable result. Opening runs the query through TQuery,
 * copies its rows into rows_, releases the base result and then parses the statement to decide
 * whether and where writes may go. A post or delete with something to write builds one statement
 * with numbered marks, sends it through a separate TQuery in run, and changes rows_ only once the
 * server has accepted it, so a failure leaves the copy untouched. The key columns are looked up at
 * the first update or delete and kept until the query is closed or opened again.
 */
#include "platform/db/LiveQuery.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"

#include <QSqlDriver>
#include <QSqlIndex>

namespace db
{

namespace
{

const QString kChangedByOther =
    QStringLiteral("Couldn't perform the edit because another user changed the record.");

// Reads the tokens of a statement in order.
class TTokenReader
{
public:
    // The reader keeps a reference to the text, not a copy, so the string must outlive it.
    explicit TTokenReader(const QString& text) : text_(text), tokens_(SqlTokens(text)) {}

    bool AtEnd() const { return at_ >= tokens_.size(); }
    void Skip() { ++at_; }

    bool IsWord(const char* word) const
    {
        return !AtEnd() && tokens_[at_].kind == TSqlToken::word &&
               current().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool TakeWord(const char* word)
    {
        if (!IsWord(word)) return false;
        Skip();
        return true;
    }
    bool TakeSymbol(QChar symbol)
    {
        if (AtEnd() || tokens_[at_].kind != TSqlToken::symbol || current() != symbol) return false;
        Skip();
        return true;
    }
    // A plain or double-quoted name, taken or only looked at.
    std::optional<TSqlName> PeekName() const
    {
        if (AtEnd()) return std::nullopt;
        const TSqlToken& token = tokens_[at_];
        const QString text = current();
        // A word that starts with a digit is a number such as 10, not a name.
        if (token.kind == TSqlToken::word && !text.front().isDigit()) return TSqlName{text, false};
        if (token.kind == TSqlToken::quoted && text.size() >= 2 && text.front() == QLatin1Char('"') &&
            text.back() == QLatin1Char('"'))
            return TSqlName{
                // Drops the outer quotes and halves doubled ones: "a""b" is read as a"b.
                // quotedIdentifier does the reverse when the name is written out.
                text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")), true};
        return std::nullopt;
    }
    std::optional<TSqlName> TakeName()
    {
        std::optional<TSqlName> name = PeekName();
        if (name) Skip();
        return name;
    }
    // Whether a word of the list stands outside parentheses from here on.
    bool RestHasWord(std::initializer_list<const char*> words) const
    {
        for (size_t i = at_; i < tokens_.size(); ++i) {
            if (tokens_[i].kind != TSqlToken::word || tokens_[i].depth != 0) continue;
            const QString text = text_.mid(tokens_[i].start, tokens_[i].length);
            for (const char* word : words)
                if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    }

private:
    QString current() const { return text_.mid(tokens_[at_].start, tokens_[at_].length); }

    const QString& text_;
    std::vector<TSqlToken> tokens_;
    size_t at_ = 0;
};

// Words that may follow the table: the clauses a live statement may have.
bool isClauseWord(const TSqlName& name)
{
    // A quoted name is a name whatever it spells, so in from t "order" the last word is an alias
    // and not a clause.
    if (name.quoted) return false;
    for (const char* word : {"where", "order", "limit", "offset", "fetch", "for"})
        if (name.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A select-list item: "*", "t.*", a column or "t.column". False for anything else.
bool takeSelectItem(TTokenReader& reader, TLiveTable& live, bool& star)
{
    if (reader.TakeSymbol(QLatin1Char('*'))) {
        star = true;
        return true;
    }
    std::optional<TSqlName> name = reader.TakeName();
    if (!name) return false;
    if (reader.TakeSymbol(QLatin1Char('.'))) {
        if (reader.TakeSymbol(QLatin1Char('*'))) {
            star = true;
            return true;
        }
        // The qualifier is dropped: t.name is kept as name, which is what the field names are
        // compared with later.
        name = reader.TakeName();
        if (!name) return false;
    }
    live.columns.push_back(*name);
    return true;
}

bool sameVariant(const QVariant& a, const QVariant& b)
{
    // An invalid variant and a null one count as the same, so a field that was null and stays
    // empty is not written. Null against a value is a change.
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB) return nullA == nullB;
    return a == b;
}

QString quotedIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString mark(QVariantList& values, const QVariant& value)
{
    // The value is added before it is counted, so marks start at :V1 and the third value gets :V3.
    // run binds by the same numbering, so values must be neither reordered nor removed afterwards.
    values << value;
    return QStringLiteral(":V%1").arg(values.size());
}

} // namespace

std::optional<TLiveTable> LiveTableOf(const QString& sql)
{
    TTokenReader reader(sql);
    // A distinct row can stand for several rows of the table, so it could not be traced back to
    // one.
    if (!reader.TakeWord("select") || reader.IsWord("distinct")) return std::nullopt;
    reader.TakeWord("all");
    TLiveTable live;
    bool star = false;
    int items = 0;
    do {
        if (!takeSelectItem(reader, live, star)) return std::nullopt;
        ++items;
    } while (reader.TakeSymbol(QLatin1Char(',')));
    // With a star among other items the columns list would hold only the named ones: "select *, a"
    // would give just a, which does not describe the result.
    if (star && items > 1) return std::nullopt;
    // Expressions, function calls and column aliases end here, because they leave a token in front
    // of FROM: in "select a + 1 from t" it is the plus sign.
    if (!reader.TakeWord("from")) return std::nullopt;
    std::optional<TSqlName> part = reader.TakeName();
    if (!part) return std::nullopt;
    live.table.push_back(*part);
    if (reader.TakeSymbol(QLatin1Char('.'))) {
        part = reader.TakeName();
        if (!part) return std::nullopt;
        live.table.push_back(*part);
    }
    // An alias, with or without AS.
    if (reader.TakeWord("as")) {
        if (!reader.TakeName()) return std::nullopt;
    } else if (const std::optional<TSqlName> alias = reader.PeekName(); alias && !isClauseWord(*alias)) {
        // Any word that is not a clause word passes as an alias. In "from t join u" that is join,
        // and u then fails the clause check below, so joins are still turned down.
        reader.Skip();
    }
    reader.TakeSymbol(QLatin1Char(';'));
    if (!reader.AtEnd() && !(reader.PeekName() && isClauseWord(*reader.PeekName()))) return std::nullopt;
    // Only words outside parentheses count: a union inside "where id in (select ...)" leaves the
    // statement live, while a group by after the WHERE does not.
    if (reader.RestHasWord({"union", "intersect", "except", "group", "having", "window"}))
        return std::nullopt;
    return live;
}

void TLiveQuery::openData()
{
    // The base versions are called by name here and below: this class's own recordCount and
    // valueAt read rows_, which is not filled yet, and its closeData would empty the rows just
    // copied.
    TQuery::openData();
    // The rows are kept here, so that posts can change them; the query's own result goes.
    const int count = TQuery::recordCount();
    rows_.clear();
    rows_.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        TRow values;
        values.reserve(static_cast<size_t>(FieldCount()));
        for (int column = 0; column < FieldCount(); ++column)
            values.push_back(TQuery::valueAt(row, column));
        rows_.push_back(std::move(values));
    }
    TQuery::closeData();
    live_ = resolveTarget();
}

void TLiveQuery::closeData()
{
    // With live_ off the set can't be modified and UpdateTable is empty. Dropping keys_ makes the
    // next open look the key up afresh.
    rows_.clear();
    live_ = false;
    keys_.reset();
    TQuery::closeData();
}

QVariant TLiveQuery::valueAt(int row, int column) const
{
    // There is no range check: the row must be below recordCount and the column below FieldCount.
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

bool TLiveQuery::resolveTarget()
{
    // Cleared first, so that each early return leaves no table name or key from an earlier
    // statement.
    updateTable_.clear();
    keys_.reset();
    if (!RequestLive) return false;
    const std::optional<TLiveTable> live = LiveTableOf(SQLText());
    if (!live) return false;
    // A list of columns is live when every field is one of them, in order.
    if (!live->columns.empty()) {
        if (live->columns.size() != static_cast<size_t>(FieldCount())) return false;
        for (int i = 0; i < FieldCount(); ++i) {
            const TSqlName& column = live->columns[static_cast<size_t>(i)];
            const Qt::CaseSensitivity cs = column.quoted ? Qt::CaseSensitive : Qt::CaseInsensitive;
            if (Fields(i)->FieldName().compare(column.text, cs) != 0) return false;
        }
    }
    const bool lowerCase = Database()->Connection().driver()->dbmsType() == QSqlDriver::PostgreSQL;
    QStringList parts;
    // An unquoted Customers becomes "customers" on PostgreSQL and "CUSTOMERS" elsewhere, while a
    // quoted one keeps its case. The folding has to come before the quoting, since the server
    // takes a quoted name literally.
    for (const TSqlName& part : live->table)
        parts << quotedIdentifier(part.quoted ? part.text
                                  : lowerCase ? part.text.toLower()
                                              : part.text.toUpper());
    updateTable_ = parts.join(QLatin1Char('.'));
    return true;
}

QString TLiveQuery::quotedName(const QString& name) const
{
    return quotedIdentifier(name);
}

const std::vector<int>& TLiveQuery::keyFields()
{
    if (keys_) return *keys_;
    QStringList names;
    TDatabase* database = Database();
    if (database->Connection().driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        TQuery keys;
        keys.SetDatabase(database);
        keys.SQL() << QStringLiteral("select a.attname from pg_catalog.pg_index i")
                   << QStringLiteral("join pg_catalog.pg_attribute a on a.attrelid = i.indrelid")
                   << QStringLiteral("and a.attnum = any(i.indkey)")
                   << QStringLiteral("where i.indisprimary and i.indrelid = cast(:TABLA as regclass)")
                   << QStringLiteral("order by array_position(cast(i.indkey as smallint[]), a.attnum)");
        // The cast to regclass parses the text as an identifier, so the name goes in with its
        // quotes and, if given, its schema.
        keys.ParamByName(QStringLiteral("TABLA")).SetAsString(updateTable_);
        keys.Open();
        for (; !keys.Eof(); keys.Next())
            names << keys.Fields(0)->AsString();
    } else {
        QString table = updateTable_;
        // The driver gets the name without quotes: "A"."B" is passed as A.B.
        const QSqlIndex index = database->Connection().primaryIndex(table.remove(QLatin1Char('"')));
        for (int i = 0; i < index.count(); ++i)
            names << index.fieldName(i);
    }
    std::vector<int> fields;
    for (const QString& name : names) {
        const TField* field = FindField(name);
        if (!field) {
            fields.clear(); // without its whole key the row is found by all its values
            break;
        }
        fields.push_back(field->Index());
    }
    // An empty list is stored too. It means that every field identifies the row, and because keys_
    // is then set the lookup is not repeated.
    keys_ = std::move(fields);
    return *keys_;
}

QString TLiveQuery::whereOriginal(const TRow& original, TStatement& statement)
{
    // A copy, so that adding all the fields for a table without a key does not change the cached
    // list.
    std::vector<int> fields = keyFields();
    if (fields.empty())
        for (int i = 0; i < FieldCount(); ++i)
            fields.push_back(i);
    QStringList conditions;
    for (const int field : fields) {
        const QVariant& value = original[static_cast<size_t>(field)];
        const QString column = quotedName(Fields(field)->FieldName());
        // In SQL a comparison with null by = is never true, so a null original needs "is null" and
        // takes no mark.
        if (!value.isValid() || value.isNull())
            conditions << column + QStringLiteral(" is null");
        else
            conditions << column + QStringLiteral(" = ") + mark(statement.values, value);
    }
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

int TLiveQuery::run(const TStatement& statement, const TErrorEvent& onError)
{
    TQuery query;
    query.SetDatabase(Database());
    query.SQL() << statement.sql;
    for (qsizetype i = 0; i < statement.values.size(); ++i)
        query.ParamByName(QStringLiteral("V%1").arg(i + 1)).SetValue(statement.values[i]);
    // Set before the statement runs, so a refused statement can be read in LastStatement, also
    // from the error handler.
    lastStatement_ = statement.sql;
    try {
        query.ExecSQL();
    } catch (const EDatabaseError& error) {
        // If the handler throws, its exception replaces this one. Otherwise the bare throw passes
        // on the same object, so an EDBEngineError keeps its SQLSTATE.
        if (onError) onError(this, error);
        throw;
    }
    return query.RowsAffected();
}

void TLiveQuery::insertRow(int row, std::vector<QVariant> values)
{
    TStatement statement;
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < FieldCount(); ++i) {
        const QVariant& value = values[static_cast<size_t>(i)];
        if (!value.isValid() || value.isNull()) continue; // the column's default applies
        columns << quotedName(Fields(i)->FieldName());
        marks << mark(statement.values, value);
    }
    // With every field null there is no column to list, and "default values" still makes a row.
    statement.sql = columns.isEmpty() ? QStringLiteral("insert into %1 default values").arg(updateTable_)
                                      : QStringLiteral("insert into %1 (%2) values (%3)")
                                            .arg(updateTable_, columns.join(QStringLiteral(", ")),
                                                 marks.join(QStringLiteral(", ")));
    run(statement, OnPostError);
    // The row is kept as it was sent: a column left to its default stays null here until the query
    // is opened again. The position may equal the number of rows, which appends.
    rows_.insert(rows_.begin() + row, std::move(values));
}

void TLiveQuery::updateRow(int row, std::vector<QVariant> values)
{
    const TRow& original = rows_[static_cast<size_t>(row)];
    TStatement statement;
    QStringList changes;
    for (int i = 0; i < FieldCount(); ++i) {
        const QVariant& value = values[static_cast<size_t>(i)];
        if (sameVariant(value, original[static_cast<size_t>(i)])) continue;
        changes << quotedName(Fields(i)->FieldName()) + QStringLiteral(" = ") +
                       mark(statement.values, value);
    }
    // Nothing changed, so no statement is sent and LastStatement keeps its former text.
    if (changes.isEmpty()) return;
    // The changes have taken their marks already, so the condition's numbers follow on. Changing
    // id from 5 to 7 gives set "id" = :V1 where "id" = :V2, with 7 and 5 bound: the row is found
    // by its old key.
    statement.sql =
        QStringLiteral("update %1 set %2").arg(updateTable_, changes.join(QStringLiteral(", "))) +
        whereOriginal(original, statement);
    // Finding no row is not a server error, so this is thrown outside run and OnPostError is not
    // called. rows_ still holds the original.
    if (run(statement, OnPostError) == 0) throw EDatabaseError(kChangedByOther);
    rows_[static_cast<size_t>(row)] = std::move(values);
}

void TLiveQuery::deleteRow(int row)
{
    TStatement statement;
    statement.sql = QStringLiteral("delete from ") + updateTable_ +
                    whereOriginal(rows_[static_cast<size_t>(row)], statement);
    if (run(statement, OnDeleteError) == 0) throw EDatabaseError(kChangedByOther);
    // Reached only when the server has deleted something; after either exception the row is still
    // in the list.
    rows_.erase(rows_.begin() + row);
}

} // namespace db
