#include "platform/db/BatchMove.h"

#include "platform/db/Errors.h"

namespace db
{

namespace
{

files::Kind kindOf(TFieldType type)
{
    using files::Kind;
    switch (type) {
    case TFieldType::ftString:
        return Kind::String;
    case TFieldType::ftSmallint:
        return Kind::SmallInt;
    case TFieldType::ftInteger:
        return Kind::Integer;
    case TFieldType::ftLargeint:
        return Kind::LargeInt;
    case TFieldType::ftBoolean:
        return Kind::Logical;
    case TFieldType::ftFloat:
        return Kind::Float;
    case TFieldType::ftBCD:
        return Kind::Number;
    case TFieldType::ftDate:
        return Kind::Date;
    case TFieldType::ftTime:
        return Kind::Time;
    case TFieldType::ftDateTime:
        return Kind::DateTime;
    case TFieldType::ftMemo:
        return Kind::Memo;
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return Kind::Blob;
    // A column the layer could not type holds its values as text.
    case TFieldType::ftUnknown:
        return Kind::Memo;
    }
    return Kind::Memo;
}

} // namespace

files::FieldDef TableFieldOf(const TField& field)
{
    files::FieldDef def{field.FieldName(), kindOf(field.DataType())};
    if (def.kind == files::Kind::String || def.kind == files::Kind::Number) def.size = field.Size();
    if (def.kind == files::Kind::Number) def.decimals = field.Precision();
    return def;
}

TBatchMove::TBatchMove(QObject* owner) : QObject(owner) {}

void TBatchMove::Execute()
{
    movedCount_ = 0;
    destinationFile_.clear();
    if (!source_ || !source_->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (DestinationName.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("Table name is missing"));

    const int columns = source_->FieldCount();
    QList<files::FieldDef> fields;
    fields.reserve(columns);
    for (int column = 0; column < columns; ++column)
        fields.append(TableFieldOf(*source_->Fields(column)));

    const QString fileName = files::CompleteExtension(DestinationName, DestinationType);
    const std::unique_ptr<files::TableWriter> table = files::CreateTable(DestinationType, fileName, fields);
    const int rows = source_->RecordCount();
    files::Row row(columns);
    for (int record = 0; record < rows; ++record) {
        for (int column = 0; column < columns; ++column)
            row[column] = source_->ValueAt(record, column);
        table->Append(row);
    }
    table->Commit();
    movedCount_ = rows;
    destinationFile_ = fileName;
}

} // namespace db
