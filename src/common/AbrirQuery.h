#pragma once
// Re-opens a parameterised query with values given by position.

#include <QVariant>
#include <QVariantList>

namespace db
{
class TQuery;
}

// A null value leaves its parameter as it was; a date-time value is bound as a date-time, any other
// value as its text.
void PAbrirQuery(db::TQuery& query, const QVariantList& valores);
