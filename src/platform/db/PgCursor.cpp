#include "platform/db/PgCursor.h"

#include "platform/db/Errors.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace db
{

namespace
{

std::atomic<int> cursorsMade{0};

// The server refuses to declare such statements as cursors; they run plainly instead.
bool notACursorStatement(const EDBEngineError& error)
{
    return error.SqlState() == QLatin1String("42601") || error.SqlState() == QLatin1String("0A000");
}

template <class Blocks> auto blockAt(Blocks& blocks, int first)
{
    return std::find_if(blocks.begin(), blocks.end(), [first](const auto& b) { return b.first == first; });
}

} // namespace

TPgCursor::~TPgCursor()
{
    Close();
}

void TPgCursor::run(TPgResult& result, const QByteArray& statement) const
{
    result.Run(connection_, statement, {}, statementForErrors_, TPgResult::TReading::whole);
}

bool TPgCursor::Open(PGconn* shared, TReadingConnection* reading, const QByteArray& statement,
                     const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors)
{
    Close();
    shared_ = shared;
    name_ = "nuvrel_cursor_" + QByteArray::number(++cursorsMade);
    statementForErrors_ = statementForErrors;
    try {
        if (reading && reading->connection && !reading->lent)
            if (const std::optional<bool> opened = openInTransaction(reading, statement, values))
                return *opened;
        return openHeld(shared, statement, values);
    } catch (...) {
        Close();
        throw;
    }
}

std::optional<bool> TPgCursor::openInTransaction(TReadingConnection* reading, const QByteArray& statement,
                                                 const std::vector<std::optional<QByteArray>>& values)
{
    TPgResult step;
    try {
        step.Run(reading->connection, "BEGIN ISOLATION LEVEL REPEATABLE READ", {}, statementForErrors_);
    } catch (const EDBEngineError&) {
        return std::nullopt; // a reading connection the server has dropped: the shared one serves
    }
    reading->lent = true;
    reading_ = reading;
    connection_ = reading->connection;
    try {
        // The rows come in the same order should a scrolling cursor take over: a scan of a table
        // starts at its beginning, not where another scan of it is.
        step.Run(connection_, "SET LOCAL synchronize_seqscans = off", {}, statementForErrors_);
        // Compiling the plan of the whole result costs more than making its first rows.
        step.Run(connection_, "SET LOCAL jit = off", {}, statementForErrors_);
        step.Run(connection_, "DECLARE " + name_ + " NO SCROLL CURSOR FOR " + statement, values,
                 statementForErrors_);
        scrolls_ = false;
    } catch (const EDBEngineError& error) {
        if (!notACursorStatement(error)) throw;
        endOnServer();
        return false;
    }
    statement_ = statement;
    values_ = values;
    // Another connection can count in the same snapshot later, while blocks are on their way here.
    try {
        TPgResult exported;
        exported.Run(connection_, "SELECT pg_export_snapshot()", {}, statementForErrors_,
                     TPgResult::TReading::whole);
        snapshot_ =
            QByteArray(exported.Text(0, 0).data(), static_cast<qsizetype>(exported.Text(0, 0).size()));
    } catch (const EDBEngineError&) {
        snapshot_.clear(); // counted here then
    }
    // A short first block says where the rows end; a full one leaves the count for when it is asked.
    const int firstRows = readFirstBlock();
    open_ = true;
    if (firstRows < kBlockRows) {
        rowCount_ = firstRows;
        endOnServer();
    } else {
        counted_ = false;
        fetchAhead(kBlockRows);
    }
    return true;
}

// The count comes from the same snapshot as the cursor's rows, without making them. Nothing may be
// on its way on the connection meanwhile.
void TPgCursor::countInSnapshot() const
{
    TPgResult step;
    run(step, "SAVEPOINT nuvrel_cuenta");
    try {
        TPgResult counted;
        counted.Run(connection_, "SELECT count(*) FROM (\n" + statement_ + "\n) AS nuvrel_filas", values_,
                    statementForErrors_, TPgResult::TReading::whole);
        const qlonglong rows = PgValue(counted, 0, 0, TPgKind::int64).toLongLong();
        rowCount_ = static_cast<int>(std::min<qlonglong>(rows, INT_MAX));
        run(step, "RELEASE SAVEPOINT nuvrel_cuenta");
        return;
    } catch (const EDBEngineError&) {
        // A statement that will not stand inside another (one ending in ";", say) is counted by
        // running the cursor to its end; a fault of the statement itself shows there again.
    }
    run(step, "ROLLBACK TO SAVEPOINT nuvrel_cuenta");
    scrollBack();
    serverNext_ = -1;
    run(step, "MOVE ABSOLUTE 0 IN " + name_);
    run(step, "MOVE FORWARD ALL IN " + name_);
    rowCount_ = step.RowsAffected();
    serverNext_ = rowCount_;
}

// On the shared connection, when it is idle, in the snapshot of the cursor's transaction: nothing
// here waits for the blocks on their way. Empty when it cannot be counted so.
std::optional<int> TPgCursor::countOnShared() const
{
    if (!shared_ || snapshot_.isEmpty() || PQtransactionStatus(shared_) != PQTRANS_IDLE) return std::nullopt;
    TPgResult step;
    try {
        step.Run(shared_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, statementForErrors_);
    } catch (const EDBEngineError&) {
        return std::nullopt;
    }
    try {
        step.Run(shared_, "SET TRANSACTION SNAPSHOT '" + snapshot_ + "'", {}, statementForErrors_);
        TPgResult counted;
        counted.Run(shared_, "SELECT count(*) FROM (\n" + statement_ + "\n) AS nuvrel_filas", values_,
                    statementForErrors_, TPgResult::TReading::whole);
        const qlonglong rows = PgValue(counted, 0, 0, TPgKind::int64).toLongLong();
        step.Run(shared_, "COMMIT", {}, statementForErrors_);
        return static_cast<int>(std::min<qlonglong>(rows, INT_MAX));
    } catch (const EDBEngineError&) {
        try {
            step.Run(shared_, "ROLLBACK", {}, statementForErrors_);
        } catch (const EDBEngineError&) {
        }
        return std::nullopt;
    }
}

int TPgCursor::RowCount()
{
    if (counted_) return rowCount_;
    if (const std::optional<int> rows = countOnShared()) {
        rowCount_ = *rows;
        counted_ = true;
    } else {
        settleAhead(); // may find the end
    }
    // The block on its way is kept; should it fail, the count fails with its failure.
    if (!counted_) keepSent();
    if (!counted_) {
        if (aheadFailure_) std::rethrow_exception(aheadFailure_);
        // The connection is the reader's.
        if (through_.running)
            throw EDatabaseError(QStringLiteral("The rows of the result are no longer available"));
        countInSnapshot();
        counted_ = true;
    }
    // One block holds them all: the server's side is not needed any more (once a reader's run is
    // over).
    if (rowCount_ <= kBlockRows && !through_.on) {
        settleAhead();
        endOnServer();
    }
    return rowCount_;
}

void TPgCursor::keepSent() const
{
    if (sent_ < 0) return;
    const int first = sent_;
    try {
        std::unique_ptr<TPgResult> rows = receiveSent();
        TBlock block{first, rows->RowCount(), std::move(rows)};
        checkBlock(block);
        keep(std::move(block));
    } catch (const std::exception&) {
        if (!aheadFailure_) aheadFailure_ = std::current_exception();
    }
}

bool TPgCursor::HasRow(int row)
{
    if (!open_ || row < 0) return false;
    if (counted_) return row < rowCount_;
    const TBlock& block = blockOf(row);
    return row - block.first < block.rows;
}

bool TPgCursor::openHeld(PGconn* connection, const QByteArray& statement,
                         const std::vector<std::optional<QByteArray>>& values)
{
    TPgResult step;
    try {
        step.Run(connection, "DECLARE " + name_ + " SCROLL CURSOR WITH HOLD FOR " + statement, values,
                 statementForErrors_);
    } catch (const EDBEngineError& error) {
        if (notACursorStatement(error)) return false;
        throw;
    }
    connection_ = connection;
    rowCount_ = readFirstBlock();
    if (rowCount_ < kBlockRows) {
        endOnServer();
    } else {
        run(step, "MOVE FORWARD ALL IN " + name_);
        rowCount_ += step.RowsAffected();
        serverNext_ = rowCount_;
    }
    open_ = true;
    return true;
}

int TPgCursor::readFirstBlock()
{
    std::unique_ptr<TPgResult> first = fetchRows(0);
    columns_ = first->Columns();
    kinds_ = PgKindsOf(columns_);
    const int rows = first->RowCount();
    keep({0, rows, std::move(first)});
    return rows;
}

void TPgCursor::endOnServer()
{
    if (!connection_) return;
    if (sent_ >= 0) {
        try {
            receiveSent();
        } catch (const std::exception&) {
            // The transaction ends anyway.
        }
    }
    PGconn* connection = connection_;
    connection_ = nullptr;
    try {
        TPgResult closed;
        // Committed rather than rolled back: what the statement's functions did stays, as it
        // would with a plain run.
        closed.Run(connection, reading_ ? QByteArray("COMMIT") : "CLOSE " + name_, {}, statementForErrors_);
    } catch (const std::exception&) {
        // A connection that is gone took the cursor with it.
    }
    if (reading_) reading_->lent = false;
    reading_ = nullptr;
}

void TPgCursor::Close()
{
    EndReadingThrough();
    settleAhead();
    aheadFailure_ = nullptr;
    endOnServer();
    blocks_.clear();
    columns_.clear();
    kinds_.clear();
    rowCount_ = 0;
    counted_ = true;
    statement_.clear();
    values_.clear();
    snapshot_.clear();
    scrolls_ = true;
    serverNext_ = 0;
    sent_ = -1;
    open_ = false;
}

// Runs on the fetching thread too: while a block is on its way nothing else touches the
// connection or the position.
std::unique_ptr<TPgResult> TPgCursor::fetchRows(int first) const
{
    if (!connection_)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (sent_ == first) return receiveSent();
    if (sent_ >= 0) receiveSent(); // another block was on its way
    TPgResult moved;
    if (!scrolls_ && serverNext_ >= 0 && first > serverNext_)
        run(moved, "MOVE FORWARD " + QByteArray::number(first - serverNext_) + " IN " + name_);
    else if (serverNext_ != first) {
        scrollBack();
        run(moved, "MOVE ABSOLUTE " + QByteArray::number(first) + " IN " + name_);
    }
    serverNext_ = -1; // unknown should the fetch fail
    auto rows = std::make_unique<TPgResult>();
    run(*rows, fetchStatement());
    serverNext_ = first + rows->RowCount();
    return rows;
}

// Same statement, same snapshot, same plan with its rows kept: the same rows in the same order.
void TPgCursor::scrollBack() const
{
    if (scrolls_) return;
    const QByteArray scrolling = name_ + "_s";
    TPgResult step;
    step.Run(connection_, "DECLARE " + scrolling + " SCROLL CURSOR FOR " + statement_, values_,
             statementForErrors_);
    run(step, "CLOSE " + name_);
    name_ = scrolling;
    scrolls_ = true;
    serverNext_ = 0;
}

QByteArray TPgCursor::fetchStatement() const
{
    return "FETCH FORWARD " + QByteArray::number(kBlockRows) + " FROM " + name_;
}

// On the reading connection the server makes the next block while this one is converted.
void TPgCursor::sendNext(int first) const
{
    if (through_.on || !reading_ || pastTheEnd(first) || serverNext_ != first || sent_ >= 0) return;
    if (TPgResult::Send(connection_, fetchStatement(), {})) sent_ = first;
}

std::unique_ptr<TPgResult> TPgCursor::receiveSent() const
{
    const int first = sent_;
    sent_ = -1;
    serverNext_ = -1;
    auto rows = std::make_unique<TPgResult>();
    rows->Receive(connection_, statementForErrors_, TPgResult::TReading::whole);
    serverNext_ = first + rows->RowCount();
    return rows;
}

TPgCursor::TBlock TPgCursor::fetchBlock(int first) const
{
    if (through_.on) return throughBlock(first);
    std::unique_ptr<TPgResult> rows = fetchRows(first);
    if (rows->Columns().size() != columns_.size())
        throw EDatabaseError(QStringLiteral("The rows of the result are no longer available"));
    sendNext(first + kBlockRows);
    const int count = rows->RowCount();
    return {first, count, std::move(rows)};
}

bool TPgCursor::StartReadingThrough() const
{
    if (!open_ || !reading_ || !connection_ || through_.on) return false;
    settleAhead();
    keepSent();
    if (aheadFailure_) return false; // the transaction is spent: the reads say why
    // The run's first rows must be the ones the cursor gave; rows that have all come need no run.
    if (!kept(0) || allKept()) return false;
    TPgResult step;
    try {
        // A reader that stops half way cancels the run; the cursor outlives it.
        run(step, "SAVEPOINT nuvrel_todas");
    } catch (const EDBEngineError&) {
        return false;
    }
    if (!TPgResult::Send(connection_, statement_, values_)) {
        leaveThrough();
        return false;
    }
    PQsetSingleRowMode(connection_);
    through_.on = true;
    through_.running = true;
    through_.next = 0;
    through_.cursorBlocks = std::move(blocks_);
    blocks_.clear();
    return true;
}

bool TPgCursor::kept(int first) const
{
    return blockAt(blocks_, first) != blocks_.end();
}

bool TPgCursor::allKept() const
{
    if (!counted_) return false;
    for (int first = 0; first < rowCount_; first += kBlockRows)
        if (!kept(first)) return false;
    return true;
}

void TPgCursor::EndReadingThrough() const
{
    if (!through_.on) return;
    settleAhead();
    if (through_.running) {
        through_.running = false;
        stopThrough();
    }
    // Whatever failed, failed in the run, not in the cursor.
    aheadFailure_ = nullptr;
    blocks_ = std::move(through_.cursorBlocks);
    through_ = TThrough{};
}

// The run is cancelled unless all of it has come already; a server that is idle by then ignores
// the cancel.
void TPgCursor::stopThrough() const
{
    PQconsumeInput(connection_);
    if (PQisBusy(connection_) == 1)
        if (PGcancel* cancel = PQgetCancel(connection_)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
    while (PGresult* rest = PQgetResult(connection_))
        PQclear(rest);
    leaveThrough();
}

void TPgCursor::leaveThrough() const
{
    TPgResult step;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            run(step, "ROLLBACK TO SAVEPOINT nuvrel_todas");
            run(step, "RELEASE SAVEPOINT nuvrel_todas");
            return;
        } catch (const EDBEngineError& error) {
            // A cancel that came late hits the rollback instead.
            if (error.SqlState() != QLatin1String("57014")) return; // a connection that is gone
        }
    }
}

// Runs on the fetching thread too, as fetchRows. The first block is read before any other, on the
// reader's thread.
TPgCursor::TBlock TPgCursor::throughBlock(int first) const
{
    if (first != through_.next || !through_.running)
        throw EDatabaseError(QStringLiteral("The rows of the result are no longer available"));
    auto rows = std::make_unique<TPgResult>();
    bool ended = false;
    try {
        ended = rows->ReceiveRows(connection_, kBlockRows, statementForErrors_);
    } catch (const EDBEngineError&) {
        through_.running = false;
        leaveThrough();
        // A plan of its own can fail where the cursor's does not; past the first rows it is the
        // reader's failure.
        if (first == 0) return backToTheCursor();
        throw;
    }
    through_.next += rows->RowCount();
    if (ended) {
        through_.running = false;
        TPgResult step;
        run(step, "RELEASE SAVEPOINT nuvrel_todas");
    }
    // Rows in another order, or values of functions that change from one call to the next: the
    // cursor's rows are the ones shown.
    if (first == 0 && !sameRows(*rows, *cursorBlock(0).values)) {
        if (through_.running) {
            through_.running = false;
            stopThrough();
        }
        return backToTheCursor();
    }
    const int count = rows->RowCount();
    return {first, count, std::move(rows)};
}

const TPgCursor::TBlock& TPgCursor::cursorBlock(int first) const
{
    return *blockAt(through_.cursorBlocks, first);
}

bool TPgCursor::sameRows(const TPgResult& run, const TPgResult& cursor)
{
    if (run.RowCount() != cursor.RowCount() || run.Columns().size() != cursor.Columns().size()) return false;
    const int columns = static_cast<int>(run.Columns().size());
    for (int row = 0; row < run.RowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            if (run.IsNull(row, column) != cursor.IsNull(row, column) ||
                run.Text(row, column) != cursor.Text(row, column))
                return false;
    return true;
}

// The reader goes on with the cursor's rows, from its first block, which is handed back.
TPgCursor::TBlock TPgCursor::backToTheCursor() const
{
    blocks_ = std::move(through_.cursorBlocks);
    through_ = TThrough{};
    const auto zero = blockAt(blocks_, 0);
    TBlock block = std::move(*zero);
    blocks_.erase(zero);
    return block;
}

void TPgCursor::checkBlock(const TBlock& block) const
{
    if (!counted_) {
        // The first short block is where the rows end.
        if (block.rows < kBlockRows) {
            rowCount_ = block.first + block.rows;
            counted_ = true;
        }
        return;
    }
    if (block.rows != std::min(kBlockRows, rowCount_ - block.first))
        throw EDatabaseError(QStringLiteral("The rows of the result are no longer available"));
}

void TPgCursor::fetchAhead(int first) const
{
    if ((through_.on && !through_.running) || !reading_ || !connection_ || pastTheEnd(first) ||
        ahead_.block.valid() || kept(first))
        return;
    ahead_.first = first;
    ahead_.block = std::async(std::launch::async, [this, first] { return fetchBlock(first); });
}

TPgCursor::TBlock TPgCursor::takeAhead(int first) const
{
    if (!ahead_.block.valid() || ahead_.first != first) {
        settleAhead();
        if (aheadFailure_) std::rethrow_exception(aheadFailure_);
        return fetchBlock(first);
    }
    ahead_.first = -1;
    return ahead_.block.get();
}

void TPgCursor::settleAhead() const
{
    if (!ahead_.block.valid()) return;
    ahead_.first = -1;
    try {
        TBlock block = ahead_.block.get();
        checkBlock(block);
        keep(std::move(block));
    } catch (const std::exception&) {
        // Not asked for yet: a failure shows when it is.
        if (!aheadFailure_) aheadFailure_ = std::current_exception();
    }
}

// The first block stays: a reader through every row checks its run against it.
void TPgCursor::keep(TBlock block) const
{
    if (blocks_.size() >= kBlocksKept) {
        auto oldest = std::prev(blocks_.end());
        if (oldest->first == 0 && oldest != blocks_.begin()) --oldest;
        blocks_.erase(oldest);
    }
    blocks_.push_front(std::move(block));
}

const TPgCursor::TBlock& TPgCursor::blockOf(int row) const
{
    const int first = row - row % kBlockRows;
    if (const auto block = blockAt(blocks_, first); block != blocks_.end()) {
        if (block != blocks_.begin()) blocks_.splice(blocks_.begin(), blocks_, block);
        return blocks_.front();
    }
    TBlock fetched = takeAhead(first);
    checkBlock(fetched);
    keep(std::move(fetched));
    // Rows are mostly read in order: the next block is fetched while this one is read.
    fetchAhead(first + kBlockRows);
    return blocks_.front();
}

const TPgCursor::TBlock& TPgCursor::checkedBlock(int row, int column) const
{
    if (!open_ || row < 0 || pastTheEnd(row) || column < 0 || column >= static_cast<int>(columns_.size()))
        throw EDatabaseError(QStringLiteral("Record not found"));
    const TBlock& block = blockOf(row);
    if (row - block.first >= block.rows) throw EDatabaseError(QStringLiteral("Record not found"));
    return block;
}

QVariant TPgCursor::Value(int row, int column) const
{
    const TBlock& block = checkedBlock(row, column);
    return PgValue(*block.values, row - block.first, column, kinds_[static_cast<size_t>(column)]);
}

bool TPgCursor::Text(int row, int column, std::string_view& text, bool& null) const
{
    const TBlock& block = checkedBlock(row, column);
    return PgCellText(*block.values, row - block.first, column, kinds_[static_cast<size_t>(column)], text,
                      null);
}

} // namespace db
