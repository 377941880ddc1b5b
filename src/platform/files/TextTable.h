#pragma once
// The ASCII text table as the BDE keeps it: the data file (.TXT) and beside it a schema file
// (.SCH) of the same name that says how to read it.
//
// Written in the delimited form (FILETYPE = VARYING): one row per line ended by CR LF, values
// separated by ",", texts between double quotes (a quote inside doubled), numbers bare with their
// declared decimals, dates as MM/DD/YYYY, times as HH:MM:SS (24 hours), Windows-1252 bytes
// (CHARSET = ascii, the BDE's ANSI driver). Schema types by kind:
//   String  CHAR size      Memo     CHAR (width of the longest value)     SmallInt  SHORT 6
//   Integer LONGINT 11     LargeInt NUMBER 20,0     Float  FLOAT 20,d (4 when none are given)
//   Number  NUMBER w,d     Date     DATE 10         Time   TIME 8         DateTime  TIMESTAMP 19
//   Logical BOOL 1 (T or F)
// A null is an empty value without quotes. The text table holds no binary columns: a Blob column
// is refused. The schema file is written at commit, when the widths of the memo columns are known.
//
// Read: both the VARYING and the FIXED form.

#include "platform/files/Table.h"

#include <QFile>
#include <QVector>

namespace files
{

class TextTableWriter : public TableWriter
{
public:
    TextTableWriter(const QString& fileName, const QList<FieldDef>& fields);

private:
    struct Column {
        QString type;
        int width;
        int decimals;
        Kind source;
        bool growing; // the width follows the longest value
    };

    void writeRow(const Cells& row) override;
    void finish() override;
    // Appends the value as the file writes it.
    void encode(int column, const Cell& value, QByteArray& line);
    QByteArray schema() const;

    QVector<Column> columns_;
    QFile data_;
    QString schemaFile_;
    QByteArray record_; // reused for every row
};

class TextTableReader : public TableReader
{
public:
    explicit TextTableReader(const QString& fileName);

    bool Next(Row& row) override;

private:
    struct Column {
        QString type;
        int width;
        int decimals;
        int offset;
    };

    void readSchema(const QString& schemaFile);
    QByteArray nextRecord();
    void splitVarying(const QByteArray& record, QList<QByteArray>* values, QList<bool>* quoted) const;
    void splitFixed(const QByteArray& record, QList<QByteArray>* values) const;
    QVariant convert(int column, const QByteArray& raw, bool quoted) const;

    QFile data_;
    QVector<Column> columns_;
    bool fixed_ = false;
    char delimiter_ = '"';
    char separator_ = ',';
    int codePage_ = 1252;
    int line_ = 0;
};

} // namespace files
