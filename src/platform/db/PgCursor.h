#pragma once
// The rows of a long result fetched on demand. The statement runs into a cursor that the server
// holds past its transaction (WITH HOLD), so no transaction stays open while the rows are shown;
// the client keeps a few blocks of rows and fetches a block again by its position when it is asked
// for after being dropped. A million-row result so costs the client a few megabytes.

#include "platform/db/PgResult.h"

#include <list>

namespace db
{

class TPgCursor
{
public:
    static constexpr int kBlockRows = 4096;
    static constexpr size_t kBlocksKept = 4;

    TPgCursor() = default;
    TPgCursor(const TPgCursor&) = delete;
    TPgCursor& operator=(const TPgCursor&) = delete;
    ~TPgCursor();

    // Declares the cursor, reads its first block and counts its rows. False, with nothing run,
    // when the server cannot keep the statement in a cursor (not a query, or FOR UPDATE): the
    // caller then runs it plainly. EDBEngineError for any other failure.
    bool Open(PGconn* connection, const QByteArray& statement,
              const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors);
    // Drops the rows and the server's cursor; never fails.
    void Close();

    bool IsOpen() const { return open_; }
    const std::vector<TPgResult::TColumn>& Columns() const { return columns_; }
    int RowCount() const { return rowCount_; }
    // The block holding `row`, fetched when it is not kept; `row` becomes the row within it.
    const TPgResult& BlockOf(int& row) const;

private:
    struct TBlock {
        int first = 0;
        std::unique_ptr<TPgResult> rows;
    };

    void run(TPgResult& result, const QByteArray& statement) const;
    std::unique_ptr<TPgResult> fetchBlock(int first) const;
    void dropServerCursor();

    PGconn* connection_ = nullptr; // while the server holds the cursor
    QByteArray name_;
    QString statementForErrors_;
    bool open_ = false;
    std::vector<TPgResult::TColumn> columns_;
    int rowCount_ = 0;
    // Most recently used first.
    mutable std::list<TBlock> blocks_;
};

} // namespace db
