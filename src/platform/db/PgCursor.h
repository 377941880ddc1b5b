#pragma once
// The rows of a long result fetched on demand, a block at a time, a few blocks kept; a block
// dropped is fetched again by its position. A million-row result so costs the client a few
// megabytes.
//
// Two ways to keep the result on the server:
// - on a reading connection of its own (TReadingConnection): the cursor lives in a snapshot
//   transaction that stays open while the result is; the server makes the rows as they are fetched,
//   the next block is on its way while one is read, and the rows are counted in that snapshot only
//   when the count is first asked for (or known once the last block has come);
// - on the shared connection: a cursor the server holds past its transaction (WITH HOLD), so no
//   transaction stays open there; the server stores the whole result before the first row.

#include "platform/db/PgValues.h"

#include <exception>
#include <future>
#include <list>
#include <optional>

namespace db
{

// A second connection of a database, lent to one cursor at a time.
struct TReadingConnection {
    PGconn* connection = nullptr;
    bool lent = false;
};

class TPgCursor
{
public:
    static constexpr int kBlockRows = 4096;
    static constexpr size_t kBlocksKept = 4;

    TPgCursor() = default;
    TPgCursor(const TPgCursor&) = delete;
    TPgCursor& operator=(const TPgCursor&) = delete;
    ~TPgCursor();

    // Declares the cursor and reads its first block, on the reading connection
    // when it is there and free, else on `shared`. False, with nothing run, when the server cannot
    // keep the statement in a cursor (not a query, or FOR UPDATE): the caller then runs it plainly.
    // EDBEngineError for any other failure.
    bool Open(PGconn* shared, TReadingConnection* reading, const QByteArray& statement,
              const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors);
    // Drops the rows and the server's cursor; never fails.
    void Close();

    bool IsOpen() const { return open_; }
    const std::vector<TPgResult::TColumn>& Columns() const { return columns_; }
    // In the reading connection's snapshot the rows are counted when first asked for (the server
    // runs the statement once more for it), or known once the last block has come.
    int RowCount();
    bool Counted() const { return counted_; }
    // Whether there is a row at that position, found by fetching its block when the rows are not
    // counted.
    bool HasRow(int row);
    // The value, from its block, fetched when it is not kept.
    QVariant Value(int row, int column) const;
    // Its text, as PgCellText gives it; valid while the block is kept (until rows of other blocks
    // are read).
    bool Text(int row, int column, std::string_view& text, bool& null) const;

    // For a reader that takes every row once, in order, from the first (an export), with nothing
    // else reading them meanwhile. On the reading connection the statement then runs once more, in
    // the cursor's snapshot and planned to give all its rows at once (the server may share the work
    // among several processes), and its rows come in as they are made. Its first block must be the
    // cursor's, value for value, or the reader goes on with the cursor's rows; past it, rows the
    // ORDER BY leaves tied may come in another order than the cursor's. False when there is nothing
    // to gain (a result the server holds, rows that have all come) or the cursor's first block is
    // no longer kept: the rows are read as ever.
    bool StartReadingThrough() const;
    // Back to the cursor's rows, the run stopped where it is; never fails.
    void EndReadingThrough() const;

private:
    // The rows as the server's text: a value is converted when it is asked for, so that an
    // export that writes text never makes one, and a block costs a few allocations.
    struct TBlock {
        int first = 0;
        int rows = 0;
        std::unique_ptr<TPgResult> values;
    };
    // The statement's run for a reader that takes every row in order.
    struct TThrough {
        bool on = false;
        bool running = false;           // rows of it are still to come
        int next = 0;                   // the first row of its next block
        std::list<TBlock> cursorBlocks; // back when the reader is done
    };
    // A block on its way while another one is read.
    struct TAhead {
        int first = -1;
        std::future<TBlock> block;
    };

    bool openHeld(PGconn* connection, const QByteArray& statement,
                  const std::vector<std::optional<QByteArray>>& values);
    // Nothing when the reading connection no longer answers.
    std::optional<bool> openInTransaction(TReadingConnection* reading, const QByteArray& statement,
                                          const std::vector<std::optional<QByteArray>>& values);
    void countInSnapshot() const;
    std::optional<int> countOnShared() const;
    bool pastTheEnd(int first) const { return counted_ && first >= rowCount_; }
    int readFirstBlock(); // its rows
    void run(TPgResult& result, const QByteArray& statement) const;
    std::unique_ptr<TPgResult> fetchRows(int first) const;
    QByteArray fetchStatement() const;
    void sendNext(int first) const;
    std::unique_ptr<TPgResult> receiveSent() const;
    TBlock fetchBlock(int first) const;
    TBlock throughBlock(int first) const;
    const TBlock& cursorBlock(int first) const;
    static bool sameRows(const TPgResult& run, const TPgResult& cursor);
    TBlock backToTheCursor() const;
    bool kept(int first) const;
    bool allKept() const;
    void keepSent() const;
    void stopThrough() const;
    void leaveThrough() const;
    void scrollBack() const;
    void checkBlock(const TBlock& block) const;
    void fetchAhead(int first) const;
    TBlock takeAhead(int first) const;
    void settleAhead() const;
    void keep(TBlock block) const;
    const TBlock& blockOf(int row) const;
    const TBlock& checkedBlock(int row, int column) const;
    void endOnServer();

    PGconn* connection_ = nullptr;          // while the server holds the cursor
    TReadingConnection* reading_ = nullptr; // while lent to this cursor
    mutable QByteArray name_;
    // A cursor read only forward is planned without keeping its rows for a way back; the first read
    // backwards declares one that keeps them.
    mutable bool scrolls_ = true;
    QString statementForErrors_;
    bool open_ = false;
    std::vector<TPgResult::TColumn> columns_;
    std::vector<TPgKind> kinds_;
    mutable int rowCount_ = 0;
    mutable bool counted_ = true;
    // The statement, for its count, and the snapshot another connection counts it in.
    PGconn* shared_ = nullptr;
    QByteArray snapshot_;
    QByteArray statement_;
    std::vector<std::optional<QByteArray>> values_;
    // The row the next FETCH starts at.
    mutable int serverNext_ = 0;
    // The first row of a FETCH sent and not yet received, or -1.
    mutable int sent_ = -1;
    // Most recently used first.
    mutable std::list<TBlock> blocks_;
    mutable TAhead ahead_;
    mutable TThrough through_;
    // The failure of a block fetched ahead before anyone asked for it. The transaction is spent with
    // it, so it is the answer to every later fetch, rather than the server's "transaction is aborted".
    mutable std::exception_ptr aheadFailure_;
};

} // namespace db
