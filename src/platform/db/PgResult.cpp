/*
 * Sends one statement through libpq and keeps its rows as packed text. Send starts the statement;
 * Receive takes all of its results and ReceiveRows a limited number of rows, both through
 * PQgetResult, which has to return null before the connection can serve another statement. Single
 * rows pass through appendRow into memory handed out by allocate, while a result read whole is
 * adopted as it is, and the accessors choose between the two by whether whole_ is set. Clear
 * starts each reading afresh, so one object holds one result at a time.
 */
#include "platform/db/PgResult.h"

#include "platform/db/EngineError.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <cstring>

namespace db
{

namespace
{

constexpr size_t kBlockSize = size_t(1) << 20;
// Takes the top bit of an end mark, which leaves 31 bits for the offset: the text of one row has
// to stay below 2 GiB.
constexpr quint32 kNullMark = quint32(1) << 31;

// Frees a libpq result however the scope is left.
struct TResultGuard {
    // Receive may swap this for null when it keeps the result; PQclear accepts null, so the guard
    // then frees nothing.
    PGresult* result;
    ~TResultGuard() { PQclear(result); }
};

quint32 endMark(const char* row, int column)
{
    quint32 mark;
    // Rows are packed at whatever byte the previous one ended, so a mark may be unaligned and is
    // copied out rather than read through a quint32 pointer.
    std::memcpy(&mark, row + sizeof(quint32) * static_cast<size_t>(column), sizeof mark);
    return mark;
}

// The server's failure in a result, in the engine's form.
EDBEngineError failureOf(const PGresult* result, const QString& statementForErrors)
{
    return MakeEngineError(QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)),
                           QString::fromUtf8(PQresultErrorMessage(result)), statementForErrors);
}

} // namespace

PGconn* PostgresConnection(const QSqlDatabase& connection)
{
    if (!connection.isValid() || !connection.driver()) return nullptr;
    const QVariant handle = connection.driver()->handle();
    // The driver hands out its libpq connection under the struct's own name.
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a PGconn* and is
    // dereferenced once. The type name is checked first because the cast has no check of its own.
    return *static_cast<PGconn* const*>(handle.constData());
}

// Ends the life of every view Text has given out, whether it points into whole_ or into the
// blocks.
void TPgResult::Clear()
{
    PQclear(whole_);
    whole_ = nullptr;
    columns_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    blockFree_ = 0;
    blockNext_ = nullptr;
    hasRows_ = false;
    rowsAffected_ = -1;
}

void TPgResult::Run(PGconn* connection, const QByteArray& statement,
                    const std::vector<std::optional<QByteArray>>& values, const QString& statementForErrors,
                    TReading reading)
{
    Clear();
    if (!Send(connection, statement, values))
        throw MakeEngineError(QString(), QString::fromUtf8(PQerrorMessage(connection)), statementForErrors);
    // libpq accepts single-row mode only between sending the statement and the first PQgetResult,
    // so this cannot move into Receive.
    if (reading == TReading::rowByRow) PQsetSingleRowMode(connection);
    Receive(connection, statementForErrors, reading);
}

bool TPgResult::Send(PGconn* connection, const QByteArray& statement,
                     const std::vector<std::optional<QByteArray>>& values)
{
    std::vector<const char*> texts;
    for (const std::optional<QByteArray>& value : values)
        texts.push_back(value ? value->constData() : nullptr);
    // No parameter types are given, so the server infers them; no lengths are needed because the
    // values are zero-terminated text. The last 0 asks for the results as text, which the
    // accessors and PgValue count on.
    return PQsendQueryParams(connection, statement.constData(), static_cast<int>(texts.size()), nullptr,
                             texts.data(), nullptr, nullptr, 0) == 1;
}

void TPgResult::Receive(PGconn* connection, const QString& statementForErrors, TReading reading)
{
    Clear();
    // Every result is read to the end, also after a failure, so that the connection is free again.
    std::optional<EDBEngineError> failure;
    while (PGresult* result = PQgetResult(connection)) {
        TResultGuard guard{result};
        // The remaining results are only taken and freed by the guard; the first failure is the
        // one reported.
        if (failure) continue;
        switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
            if (!hasRows_) readColumns(result);
            appendRow(result, 0);
            break;
        case PGRES_TUPLES_OK:
            // Single-row mode ends with a result of no rows that still describes the columns, so a
            // SELECT that found nothing gets its columns here.
            if (!hasRows_) readColumns(result);
            // The swap passes ownership to whole_ and leaves the guard with the null that Clear
            // put there. It comes before RowCount(), which then counts the adopted rows.
            if (reading == TReading::whole && rows_.empty()) std::swap(whole_, guard.result);
            rowsAffected_ = RowCount();
            break;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            // PQcmdTuples gives "3" for an UPDATE of three rows and an empty string for a command
            // without a count, which toInt() turns into 0.
            rowsAffected_ = QByteArray(PQcmdTuples(result)).toInt();
            break;
        // A COPY gives no rows: its data is read and dropped, or none is sent, and the
        // connection leaves the copy state; it ends as a command that returned nothing.
        case PGRES_COPY_OUT: {
            char* linea = nullptr;
            while (PQgetCopyData(connection, &linea, 0) > 0)
                PQfreemem(linea);
            break;
        }
        case PGRES_COPY_IN:
            // A message here makes the server fail the COPY, so the next PQgetResult brings an
            // error, which is kept as the failure.
            PQputCopyEnd(connection, "COPY FROM STDIN is not available");
            break;
        default:
            failure = failureOf(result, statementForErrors);
            break;
        }
    }
    if (failure) {
        // Rows that came before the failure are dropped too, so a caller never sees part of a
        // result.
        Clear();
        throw *failure;
    }
}

bool TPgResult::ReceiveRows(PGconn* connection, int rows, const QString& statementForErrors)
{
    Clear();
    // Stopping at the limit leaves the statement running. With rows = 4096 and exactly 4096 rows
    // in the result, this call returns false and the next one returns true with no rows.
    while (RowCount() < rows) {
        PGresult* result = PQgetResult(connection);
        if (!result) return true;
        TResultGuard guard{result};
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            if (!hasRows_) readColumns(result);
            appendRow(result, 0);
            continue;
        }
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            if (!hasRows_) readColumns(result);
            continue; // the end; what follows is the null result
        }
        const EDBEngineError failure = failureOf(result, statementForErrors);
        // The connection is drained before the throw, since it would refuse a new statement while
        // results are pending.
        while (PGresult* rest = PQgetResult(connection))
            PQclear(rest);
        Clear();
        throw failure;
    }
    return false;
}

void TPgResult::readColumns(const PGresult* result)
{
    // Set here rather than by the first row, so that the columns are read once per result, even
    // one without rows.
    hasRows_ = true;
    const int count = PQnfields(result);
    columns_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        columns_.push_back({QByteArray(PQfname(result, i)), static_cast<unsigned>(PQftype(result, i)),
                            PQfmod(result, i), PQfsize(result, i)});
}

char* TPgResult::allocate(size_t bytes)
{
    // The first call finds blockFree_ at 0 and so starts a block. A row of 600,000 bytes that does
    // not fit gets its own, being over half of 1,048,576; a smaller one starts a new shared block
    // and leaves the rest of the old one unused, at most half a block. Blocks never move, so the
    // row pointers stay good as more are added.
    if (bytes > blockFree_) {
        // A row larger than a block gets a block of its own; the current block goes on serving.
        if (bytes > kBlockSize / 2) {
            blocks_.push_back(std::make_unique<char[]>(bytes));
            return blocks_.back().get();
        }
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        blockNext_ = blocks_.back().get();
        blockFree_ = kBlockSize;
    }
    char* place = blockNext_;
    blockNext_ += bytes;
    blockFree_ -= bytes;
    return place;
}

void TPgResult::appendRow(const PGresult* result, int row)
{
    const int count = static_cast<int>(columns_.size());
    // The lengths are summed first because marks and text must lie in one piece, which is how Text
    // finds the data from the row's start.
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<size_t>(PQgetlength(result, row, i));
    const size_t marks = sizeof(quint32) * static_cast<size_t>(count);
    char* stored = allocate(marks + bytes);
    char* data = stored + marks;
    quint32 end = 0;
    for (int i = 0; i < count; ++i) {
        const bool null = PQgetisnull(result, row, i) == 1;
        const int length = PQgetlength(result, row, i);
        if (!null && length > 0)
            std::memcpy(data + end, PQgetvalue(result, row, i), static_cast<size_t>(length));
        end += null ? 0 : static_cast<quint32>(length);
        // For "ab", NULL, "xyz" the marks are 2, 2 with the top bit, and 5: 12 bytes of marks,
        // then "abxyz". A NULL repeats the previous end, so the next value still begins at the
        // right place.
        const quint32 mark = end | (null ? kNullMark : 0);
        std::memcpy(stored + sizeof(quint32) * static_cast<size_t>(i), &mark, sizeof mark);
    }
    rows_.push_back(stored);
}

int TPgResult::RowCount() const
{
    return whole_ ? PQntuples(whole_) : static_cast<int>(rows_.size());
}

bool TPgResult::IsNull(int row, int column) const
{
    if (whole_) return PQgetisnull(whole_, row, column) == 1;
    return (endMark(rows_[static_cast<size_t>(row)], column) & kNullMark) != 0;
}

std::string_view TPgResult::Text(int row, int column) const
{
    if (whole_)
        return {PQgetvalue(whole_, row, column), static_cast<size_t>(PQgetlength(whole_, row, column))};
    const char* start = rows_[static_cast<size_t>(row)];
    const quint32 end = endMark(start, column) & ~kNullMark;
    // A value begins where the previous one ends, with that one's NULL bit masked off. In a row of
    // "ab", NULL, "xyz", column 2 runs from 2 to 5, and column 1 from 2 to 2, which is empty.
    const quint32 begin = column == 0 ? 0 : endMark(start, column - 1) & ~kNullMark;
    const char* data = start + sizeof(quint32) * columns_.size();
    return {data + begin, end - begin};
}

} // namespace db
