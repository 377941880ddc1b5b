#pragma once
// The rows of one PostgreSQL statement, read straight from libpq a row at a time into compact
// storage: the values' text and one 4-byte end mark per value, nothing else. A million-row result
// so costs about its size as text, where a whole libpq result costs two and a half times that.
//
// The statement goes through the extended protocol, so the server takes exactly one statement:
// a second one after ";" is refused before anything runs.

#include <QByteArray>
#include <QSqlDatabase>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace db
{

// The libpq connection behind a QPSQL connection; null for any other driver.
PGconn* PostgresConnection(const QSqlDatabase& connection);

class TPgResult
{
public:
    struct TColumn {
        QByteArray name;
        unsigned typeOid = 0;
        int modifier = -1; // the type's modifier (pg_attribute.atttypmod)
        int size = 0;      // PQfsize: bytes of a fixed-size type, -1 for a variable one
    };

    TPgResult() = default;
    ~TPgResult() { Clear(); }
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;

    // How the rows come from libpq: one at a time, so that a long result is never held twice, or
    // all in one result, quicker for a result known to be short.
    enum class TReading { rowByRow, whole };

    // Runs the statement ("$1"... marks) with the values as text (no value: NULL) and reads every
    // row. EDBEngineError with the server's text when it fails; nothing is kept then.
    void Run(PGconn* connection, const QByteArray& statement,
             const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors,
             TReading reading = TReading::rowByRow);
    // The two halves of Run, for a statement sent while other work is done: nothing else may use
    // the connection until its result is received. Send is false when the connection refuses it.
    static bool Send(PGconn* connection, const QByteArray& statement,
                     const std::vector<std::optional<QByteArray>>& values);
    void Receive(PGconn* connection, const QString& statementForErrors, TReading reading);
    // Part of the rows of a statement sent in single-row mode: up to `rows` of them. True when the
    // statement has ended and the connection is free; false when more rows may follow. A failure
    // frees the connection and raises EDBEngineError.
    bool ReceiveRows(PGconn* connection, int rows, const QString& statementForErrors);
    void Clear();

    // Whether the statement gave rows (a SELECT, even of no row) rather than a command result.
    bool HasRows() const { return hasRows_; }
    int RowsAffected() const { return rowsAffected_; }
    const std::vector<TColumn>& Columns() const { return columns_; }
    int RowCount() const;

    bool IsNull(int row, int column) const;
    // The value's text as the server sent it (empty for NULL).
    std::string_view Text(int row, int column) const;

private:
    void readColumns(const PGresult* result);
    void appendRow(const PGresult* result, int row);
    char* allocate(size_t bytes);

    std::vector<TColumn> columns_;
    // A result read whole is kept as libpq gave it, rather than copied.
    PGresult* whole_ = nullptr;
    bool hasRows_ = false;
    int rowsAffected_ = -1;
    // Each row: one uint32 end offset per value (the top bit marks NULL), then the values' bytes.
    std::vector<const char*> rows_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockFree_ = 0;
    char* blockNext_ = nullptr;
};

} // namespace db
