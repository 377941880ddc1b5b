/*
 * Holds what the table formats share, and the switches that pick the text, dBase or Paradox class.
 * Rows given as variants are turned into text cells first, so a format has a single writeRow to
 * implement. Both ways of appending pass through one guarded step that checks the number of values
 * and, on an error, discards the temporaries and marks the writer spent. Commit lets the format
 * finish its files and then has PendingFiles put them in place; it can be called once.
 */
#include "platform/files/Table.h"

#include "platform/files/DBase.h"
#include "platform/files/Paradox.h"
#include "platform/files/TextTable.h"
#include "platform/vcl/Exception.h"

#include <QFileInfo>

namespace files
{

QString KindName(Kind kind)
{
    switch (kind) {
    case Kind::String:
        return QStringLiteral("String");
    case Kind::SmallInt:
        return QStringLiteral("SmallInt");
    case Kind::Integer:
        return QStringLiteral("Integer");
    case Kind::LargeInt:
        return QStringLiteral("LargeInt");
    case Kind::Float:
        return QStringLiteral("Float");
    case Kind::Number:
        return QStringLiteral("Number");
    case Kind::Date:
        return QStringLiteral("Date");
    case Kind::Time:
        return QStringLiteral("Time");
    case Kind::DateTime:
        return QStringLiteral("DateTime");
    case Kind::Logical:
        return QStringLiteral("Logical");
    case Kind::Memo:
        return QStringLiteral("Memo");
    case Kind::Blob:
        return QStringLiteral("Blob");
    }
    return QString();
}

// pending_ is built from the member fileName_, which is safe to use because it is declared earlier
// and so initialised first.
TableWriter::TableWriter(QString fileName, QStringList companionExtensions)
    : fileName_(std::move(fileName)), pending_(fileName_, std::move(companionExtensions))
{
}

void TableWriter::checkUsable() const
{
    if (spent_)
        throw Exception(WriteErrorText(fileName_, QStringLiteral("la escritura ya terminó o falló")));
}

template <typename Values> void TableWriter::append(const Values& row, const std::function<void()>& write)
{
    checkUsable();
    try {
        // Row and Cells may count with different integer types, hence the cast. After this check a
        // writeRow may index the row by any column.
        if (static_cast<qsizetype>(row.size()) != fields_.size())
            throw Exception(
                WriteErrorText(fileName_, QStringLiteral("la fila tiene %1 valores y la tabla %2 columnas")
                                              .arg(static_cast<qsizetype>(row.size()))
                                              .arg(fields_.size())));
        write();
    } catch (...) {
        // A failed row may be half written, so the whole table is given up; later calls stop in
        // checkUsable.
        spent_ = true;
        pending_.Discard();
        throw;
    }
}

void TableWriter::Append(const Row& row)
{
    append(row, [&] {
        // Both vectors get their full size before the loop, so no buffer moves once a cell refers
        // to its text. As members they are reused from row to row.
        cells_.resize(static_cast<size_t>(row.size()));
        buffers_.resize(static_cast<size_t>(row.size()));
        for (qsizetype i = 0; i < row.size(); ++i)
            cells_[static_cast<size_t>(i)] = CellOf(row[i], buffers_[static_cast<size_t>(i)]);
        writeRow(cells_);
    });
}

void TableWriter::AppendCells(const Cells& row)
{
    append(row, [&] { writeRow(row); });
}

void TableWriter::Commit()
{
    checkUsable();
    // Set before the work starts, so that neither a second Commit nor a later row gets through,
    // even when finish fails.
    spent_ = true;
    try {
        finish();
        pending_.Commit();
    } catch (...) {
        // Needed when finish fails. If pending_.Commit failed it has discarded already, and this
        // call finds an empty list.
        pending_.Discard();
        throw;
    }
}

void TableWriter::setFields(QList<FieldDef> stored, const QList<FieldDef>& requested)
{
    fields_ = std::move(stored);
    // Stored names may be cut or changed, so messages use the caller's names, kept in the same
    // column order.
    requestedNames_.clear();
    for (const FieldDef& field : requested)
        requestedNames_.append(field.name);
}

QString TableWriter::valueError(int column, const QString& what) const
{
    // One arg call inserts all three texts at once, so a "%1" inside a value or field name is not
    // taken for a placeholder.
    return QStringLiteral("%1 en el campo %2 del archivo %3")
        .arg(what, requestedNames_.value(column), QFileInfo(fileName_).fileName());
}

void TableReader::fail(const QString& what) const
{
    throw Exception(ReadErrorText(fileName_, what));
}

std::unique_ptr<TableWriter> CreateTable(TableFormat format, const QString& fileName,
                                         const QList<FieldDef>& fields)
{
    switch (format) {
    case TableFormat::Text:
        return std::make_unique<TextTableWriter>(fileName, fields);
    case TableFormat::DBase:
        return std::make_unique<DbfWriter>(fileName, fields);
    case TableFormat::Paradox:
        return std::make_unique<ParadoxWriter>(fileName, fields);
    }
    return nullptr;
}

std::unique_ptr<TableReader> OpenTable(TableFormat format, const QString& fileName)
{
    switch (format) {
    case TableFormat::Text:
        return std::make_unique<TextTableReader>(fileName);
    case TableFormat::DBase:
        return std::make_unique<DbfReader>(fileName);
    case TableFormat::Paradox:
        return std::make_unique<ParadoxReader>(fileName);
    }
    return nullptr;
}

QString DefaultExtension(TableFormat format)
{
    switch (format) {
    case TableFormat::Text:
        return QStringLiteral(".TXT");
    case TableFormat::DBase:
        return QStringLiteral(".DBF");
    case TableFormat::Paradox:
        return QStringLiteral(".DB");
    }
    return QString();
}

QString CompleteExtension(const QString& fileName, TableFormat format)
{
    // "datos" and "datos." both become "datos.DBF" for dBase, while "datos.v2" already has a
    // suffix and stays as it is.
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    QString name = fileName;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return name + DefaultExtension(format);
}

} // namespace files
