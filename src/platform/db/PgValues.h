#pragma once
// The layer's values of a PostgreSQL result, read from the text the server sends. Pure functions:
// the cursor converts blocks on its fetching thread with them.

#include "platform/db/PgResult.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace db
{

// PostgreSQL type ids (pg_type.oid) of the columns the layer types.
enum TPgType : unsigned {
    pgBool = 16,
    pgBytea = 17,
    pgChar = 18,
    pgName = 19,
    pgInt8 = 20,
    pgInt2 = 21,
    pgInt4 = 23,
    pgText = 25,
    pgOid = 26,
    pgFloat4 = 700,
    pgFloat8 = 701,
    pgBpchar = 1042,
    pgVarchar = 1043,
    pgDate = 1082,
    pgTime = 1083,
    pgTimestamp = 1114,
    pgTimestamptz = 1184,
    pgTimetz = 1266,
    pgNumeric = 1700,
    pgUuid = 2950,
};

// How a column's text becomes a value.
enum class TPgKind {
    text,
    trimmed,
    boolean,
    int32,
    int64,
    real,
    numeric,
    date,
    time,
    timestamp,
    timestamptz,
    bytea
};

std::vector<TPgKind> PgKindsOf(const std::vector<TPgResult::TColumn>& columns);
QVariant PgValue(const TPgResult& rows, int row, int column, TPgKind kind);
// The value's text when the server wrote it in the form the table writers read (files::Cell):
// true with the text (a char(n) without its padding) and whether it is NULL; false for a value
// that needs converting (a float, a time zone, bytes, a date outside the plain ISO form).
bool PgCellText(const TPgResult& rows, int row, int column, TPgKind kind, std::string_view& text,
                bool& null);

// char(n) values come padded with blanks.
QString ChopTrailingBlanks(QString text);

} // namespace db
