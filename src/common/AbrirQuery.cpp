/*
 * Rebinds an open or closed query and runs it again: the value at index i goes to parameter i, and
 * a skipped one does not shift the others.
 */
#include "common/AbrirQuery.h"

#include "platform/db/Query.h"

void PAbrirQuery(db::TQuery& query, const QVariantList& valores)
{
    query.Close();
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant& valor = valores.at(i);
        if (valor.isNull() || !valor.isValid()) continue;
        if (valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate)
            query.Params(i).SetAsDateTime(valor.toDateTime());
        else
            query.Params(i).SetAsString(valor.toString());
    }
    query.Open();
}
