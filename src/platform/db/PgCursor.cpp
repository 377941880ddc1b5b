#include "platform/db/PgCursor.h"

#include "platform/db/Errors.h"

#include <algorithm>
#include <atomic>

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

} // namespace

TPgCursor::~TPgCursor()
{
    Close();
}

void TPgCursor::run(TPgResult& result, const QByteArray& statement) const
{
    result.Run(connection_, statement, {}, statementForErrors_, TPgResult::TReading::whole);
}

bool TPgCursor::Open(PGconn* connection, const QByteArray& statement,
                     const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors)
{
    Close();
    name_ = "nuvrel_cursor_" + QByteArray::number(++cursorsMade);
    statementForErrors_ = statementForErrors;
    TPgResult declared;
    try {
        declared.Run(connection, "DECLARE " + name_ + " SCROLL CURSOR WITH HOLD FOR " + statement, values,
                     statementForErrors);
    } catch (const EDBEngineError& error) {
        if (notACursorStatement(error)) return false;
        throw;
    }
    connection_ = connection;
    try {
        auto first = std::make_unique<TPgResult>();
        run(*first, "FETCH FORWARD " + QByteArray::number(kBlockRows) + " FROM " + name_);
        columns_ = first->Columns();
        rowCount_ = first->RowCount();
        if (rowCount_ < kBlockRows) {
            dropServerCursor();
        } else {
            TPgResult rest;
            run(rest, "MOVE FORWARD ALL IN " + name_);
            rowCount_ += rest.RowsAffected();
        }
        blocks_.push_front({0, std::move(first)});
        open_ = true;
    } catch (...) {
        Close();
        throw;
    }
    return true;
}

void TPgCursor::dropServerCursor()
{
    if (!connection_) return;
    PGconn* connection = connection_;
    connection_ = nullptr;
    try {
        TPgResult closed;
        closed.Run(connection, "CLOSE " + name_, {}, statementForErrors_);
    } catch (const std::exception&) {
        // A connection that is gone took the cursor with it.
    }
}

void TPgCursor::Close()
{
    dropServerCursor();
    blocks_.clear();
    columns_.clear();
    rowCount_ = 0;
    open_ = false;
}

std::unique_ptr<TPgResult> TPgCursor::fetchBlock(int first) const
{
    if (!connection_) throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    TPgResult moved;
    run(moved, "MOVE ABSOLUTE " + QByteArray::number(first) + " IN " + name_);
    auto block = std::make_unique<TPgResult>();
    run(*block, "FETCH FORWARD " + QByteArray::number(kBlockRows) + " FROM " + name_);
    const int expected = std::min(kBlockRows, rowCount_ - first);
    if (block->RowCount() != expected || block->Columns().size() != columns_.size())
        throw EDatabaseError(QStringLiteral("The rows of the result are no longer available"));
    return block;
}

const TPgResult& TPgCursor::BlockOf(int& row) const
{
    if (!open_ || row < 0 || row >= rowCount_)
        throw EDatabaseError(QStringLiteral("Record not found"));
    const int first = row - row % kBlockRows;
    row -= first;
    for (auto block = blocks_.begin(); block != blocks_.end(); ++block) {
        if (block->first != first) continue;
        blocks_.splice(blocks_.begin(), blocks_, block);
        return *blocks_.front().rows;
    }
    std::unique_ptr<TPgResult> fetched = fetchBlock(first);
    if (blocks_.size() >= kBlocksKept) blocks_.pop_back();
    blocks_.push_front({first, std::move(fetched)});
    return *blocks_.front().rows;
}

} // namespace db
