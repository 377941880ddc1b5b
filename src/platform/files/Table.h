#pragma once
// Table files that other programs open: the dBase table, the Paradox table and the ASCII text table
// with its schema file. The database layer's batch move and its local tables work through these
// writers and readers; this layer knows nothing of data sets.

#include "platform/files/Cells.h"
#include "platform/files/Changes.h"
#include "platform/files/PendingFiles.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace files
{

// What a column holds, whatever the format calls it.
enum class Kind {
    String,   // text of at most `size` characters (size 0: not known)
    SmallInt, // 16-bit integer
    Integer,  // 32-bit integer
    LargeInt, // 64-bit integer
    Float,    // binary floating point
    Number,   // exact decimal of `size` digits, `decimals` of them after the point
    Date,
    Time,
    DateTime,
    Logical,
    Memo, // text of any length
    Blob, // bytes of any length
};

QString KindName(Kind kind);

struct FieldDef {
    QString name;
    Kind kind = Kind::String;
    int size = 0;
    int decimals = 0;

    bool operator==(const FieldDef&) const = default;
};

// One value per field, in field order. A null value is an invalid QVariant. Writers take any value
// that converts to the column's kind; readers give QString, int (SmallInt, Integer), qlonglong
// (LargeInt), double (Float, Number), QDate, QTime, QDateTime, bool and QByteArray (Blob).
using Row = QVariantList;

enum class TableFormat { Text, DBase, Paradox };

// Writes one table. Rows stream to temporary files beside the target; Commit puts them in place of
// the target (and of its companion files) at once. Without a successful Commit the temporary files
// are removed and an existing table of the target name is left as it was.
class TableWriter
{
public:
    virtual ~TableWriter() = default;
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    const QString& FileName() const { return fileName_; }
    // The columns as the file holds them: names cut and made unique, kinds as the format keeps them.
    const QList<FieldDef>& Fields() const { return fields_; }

    // Raises Exception for a value the column cannot hold; the writer is then spent.
    void Append(const Row& row);
    // The same with the values as text (Cells.h), as a PostgreSQL result holds them.
    void AppendCells(const Cells& row);
    void Commit();

    // The values the file could not hold as they were, and the notice that tells the user of them
    // (empty when there were none).
    const ValueChanges& Changes() const { return changes_; }
    QString ChangesNotice() const { return changes_.Notice(fileName_, requestedNames_); }

protected:
    TableWriter(QString fileName, QStringList companionExtensions);

    virtual void writeRow(const Cells& row) = 0;
    // Completes and closes every temporary file.
    virtual void finish() = 0;

    PendingFiles& pending() { return pending_; }
    void noteChange(int column, Change change) { changes_.Note(column, change); }
    // The stored columns, and the names the caller gave them (for messages).
    void setFields(QList<FieldDef> stored, const QList<FieldDef>& requested);
    // Error text about a value of field `column`, naming the field as the caller did and the file.
    QString valueError(int column, const QString& what) const;

private:
    void checkUsable() const;
    template <typename Values> void append(const Values& row, const std::function<void()>& write);

    QString fileName_;
    QList<FieldDef> fields_;
    QStringList requestedNames_;
    PendingFiles pending_;
    ValueChanges changes_;
    Cells cells_;                     // a Row as text
    std::vector<QByteArray> buffers_; // the texts of cells_
    bool spent_ = false;
};

// Reads one table row by row. Malformed files raise Exception with a text naming the file.
class TableReader
{
public:
    virtual ~TableReader() = default;
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    const QString& FileName() const { return fileName_; }
    const QList<FieldDef>& Fields() const { return fields_; }
    // The next row into `row`; false after the last one.
    virtual bool Next(Row& row) = 0;

protected:
    explicit TableReader(QString fileName) : fileName_(std::move(fileName)) {}
    void setFields(QList<FieldDef> fields) { fields_ = std::move(fields); }
    [[noreturn]] void fail(const QString& what) const;

private:
    QString fileName_;
    QList<FieldDef> fields_;
};

std::unique_ptr<TableWriter> CreateTable(TableFormat format, const QString& fileName,
                                         const QList<FieldDef>& fields);
std::unique_ptr<TableReader> OpenTable(TableFormat format, const QString& fileName);

// ".TXT", ".DBF" or ".DB".
QString DefaultExtension(TableFormat format);
// The name with the format's extension added when it has none.
QString CompleteExtension(const QString& fileName, TableFormat format);

} // namespace files
