/*
 * Keeps a table in memory behind the TDataSet interface. Definitions are added while the set is
 * closed, opening turns them into fields, and the row overrides then edit rows_ directly.
 * Definitions, fields and row values share one order, so a column number means the same in all
 * three.
 */
#include "platform/db/MemoryDataSet.h"

#include "platform/db/Errors.h"

namespace db
{

TMemoryDataSet::~TMemoryDataSet()
{
    // Closing has to happen here: once the base destructor runs, this class's overrides can't be
    // reached.
    Close();
}

void TMemoryDataSet::checkInactive() const
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TMemoryDataSet::AddFieldDef(const QString& name, TFieldType type, int size, bool required,
                                 int precision)
{
    checkInactive();
    for (const FieldDef& def : defs_)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    defs_.push_back({name, type, size, precision, required});
    // Old rows have no value for the new column, and valueAt would index past their end.
    rows_.clear();
}

void TMemoryDataSet::ClearFieldDefs()
{
    checkInactive();
    defs_.clear();
    rows_.clear();
}

void TMemoryDataSet::CreateDataSet()
{
    rows_.clear();
    if (Active())
        ResetCursor();
    else
        Open();
}

void TMemoryDataSet::EmptyDataSet()
{
    rows_.clear();
    if (Active()) ResetCursor();
}

void TMemoryDataSet::AppendRecord(const QVariantList& values)
{
    if (values.size() > FieldCount())
        throw EDatabaseError(
            QStringLiteral("AppendRecord: %1 values for %2 fields").arg(values.size()).arg(FieldCount()));
    Append();
    try {
        for (int i = 0; i < values.size(); ++i)
            Fields(i)->SetValue(values[i]);
        Post();
    } catch (...) {
        // Drops the half-filled record, whether a value or the Post failed, and the caller gets
        // the original exception.
        Cancel();
        throw;
    }
}

void TMemoryDataSet::openData()
{
    for (const FieldDef& def : defs_)
        AddField(def.name, def.type, def.size, def.precision)->SetRequired(def.required);
}

QVariant TMemoryDataSet::valueAt(int row, int column) const
{
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TMemoryDataSet::insertRow(int row, std::vector<QVariant> values)
{
    // A row equal to the current count appends.
    rows_.insert(rows_.begin() + row, std::move(values));
}

void TMemoryDataSet::updateRow(int row, std::vector<QVariant> values)
{
    rows_[static_cast<size_t>(row)] = std::move(values);
}

void TMemoryDataSet::deleteRow(int row)
{
    rows_.erase(rows_.begin() + row);
}

} // namespace db
