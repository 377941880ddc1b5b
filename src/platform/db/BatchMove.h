#pragma once
// The batch move in its copy mode (the BDE's batCopy): a new table file made from the structure of
// a source data set, with every row of the source. The destination (the BDE table without a
// database) is a full path and a table type; a name without an extension gets the type's (.TXT,
// .DBF, .DB). Every column goes under its own name, cut to what the format allows and kept unique.
//
// Rows are read by position, so the source's cursor does not move, and they stream to a temporary
// file beside the target: only a complete table replaces a file of that name (and its companions).

#include "platform/db/DataSet.h"
#include "platform/files/Table.h"

#include <QList>
#include <QObject>
#include <QString>

namespace db
{

// The column a table file is made with for a field of the source.
files::FieldDef TableFieldOf(const TField& field);

class TBatchMove : public QObject
{
    Q_OBJECT
public:
    explicit TBatchMove(QObject* owner = nullptr);

    TDataSet* Source() const { return source_; }
    void SetSource(TDataSet* source) { source_ = source; }

    // The destination table.
    QString DestinationName;
    files::TableFormat DestinationType = files::TableFormat::Paradox;

    // Makes the destination and copies the rows into it. The source must be open
    // (EDatabaseError otherwise); a failure of the table file raises Exception and leaves no file.
    void Execute();

    // The rows the last Execute wrote, and the file it made (with its extension).
    int MovedCount() const { return movedCount_; }
    const QString& DestinationFile() const { return destinationFile_; }
    // What the last Execute had to change in values the format could not hold (the table writer's
    // notice); empty when every value went as it was.
    const QString& ChangesNotice() const { return changesNotice_; }

private:
    TDataSet* source_ = nullptr;
    int movedCount_ = 0;
    QString destinationFile_;
    QString changesNotice_;
};

} // namespace db
