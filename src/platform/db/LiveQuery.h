#pragma once
// A query whose rows can be changed (the BDE's "request live" query, updated by changed fields).
// The statement must read plain columns of one table: "select * from t", or a list of its
// columns, optionally with a WHERE and an ORDER BY; any other statement opens read-only.
//
// Post writes one statement with every value bound: an UPDATE of the fields that changed, or an
// INSERT of the fields that hold a value; Delete writes a DELETE. UPDATE and DELETE find the row by
// its original key values: the table's primary key, or every original value when the table has
// none (or the result lacks a key column). A statement that finds no row is refused as a change by
// another user. A refused statement leaves the record as it was: still in edit or insert mode with
// the user's values, or, for a delete, still there. Table and column names are written as quoted
// identifiers, an unquoted table name folded as the server folds it.

#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <functional>
#include <optional>
#include <vector>

namespace db
{

// A name of the statement: its text and whether it was written in quotes.
struct TSqlName {
    QString text;
    bool quoted = false;
};

// What a live statement reads: the table (its schema first when given) and the select list's
// column names, empty for "*".
struct TLiveTable {
    std::vector<TSqlName> table;
    std::vector<TSqlName> columns;
};

// The table and columns of a single-table statement; nothing when the statement is anything else.
std::optional<TLiveTable> LiveTableOf(const QString& sql);

class TLiveQuery : public TQuery
{
public:
    // Off: the query opens read-only.
    bool RequestLive = true;

    // The quoted table name that posts write to; empty while the query is read-only.
    QString UpdateTable() const { return live_ ? updateTable_ : QString(); }
    // The statement of the last post or delete that reached the server.
    const QString& LastStatement() const { return lastStatement_; }

    // A post or delete the server refused. The handler may raise a failure of its own in place of
    // the server's; when it returns, the server's failure goes on.
    using TErrorEvent = std::function<void(TDataSet*, const EDatabaseError&)>;
    TErrorEvent OnPostError, OnDeleteError;

protected:
    void openData() override;
    void closeData() override;
    int recordCount() const override { return static_cast<int>(rows_.size()); }
    bool hasRow(int row) const override { return row < recordCount(); }
    // The rows are its own, edited ones among them.
    bool serverText(int, int, std::string_view&, bool&) const override { return false; }
    QVariant valueAt(int row, int column) const override;

    bool canModify() const override { return live_; }
    void insertRow(int row, std::vector<QVariant> values) override;
    void updateRow(int row, std::vector<QVariant> values) override;
    void deleteRow(int row) override;

private:
    using TRow = std::vector<QVariant>;
    struct TStatement {
        QString sql;
        QVariantList values; // bound as :V1, :V2, ... in order
    };

    bool resolveTarget();
    const std::vector<int>& keyFields();
    QString quotedName(const QString& name) const;
    QString whereOriginal(const TRow& original, TStatement& statement);
    // The rows the statement changed.
    int run(const TStatement& statement, const TErrorEvent& onError);

    std::vector<TRow> rows_;
    bool live_ = false;
    QString updateTable_;
    // The fields that name the row, found at the first write; empty: every field.
    std::optional<std::vector<int>> keys_;
    QString lastStatement_;
};

} // namespace db
