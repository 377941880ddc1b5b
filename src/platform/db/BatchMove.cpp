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
    changesNotice_.clear();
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
    // Values the source holds as the server's text go to the file as they are; others are
    // converted to text once, into a buffer of their column.
    files::Cells row(static_cast<size_t>(columns));
    std::vector<QByteArray> converted(static_cast<size_t>(columns));
    // To the last row without the count, which a result on the server would run the statement for.
    int record = 0;
    const TReadingThrough reading(*source_);
    for (; source_->HasRow(record); ++record) {
        for (int column = 0; column < columns; ++column) {
            files::Cell& cell = row[static_cast<size_t>(column)];
            if (!source_->ServerText(record, column, cell.text, cell.null))
                cell =
                    files::CellOf(source_->ValueAt(record, column), converted[static_cast<size_t>(column)]);
        }
        table->AppendCells(row);
    }
    table->Commit();
    changesNotice_ = table->ChangesNotice();
    movedCount_ = record;
    destinationFile_ = fileName;
}

} // namespace db
