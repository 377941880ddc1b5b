#pragma once
// dBase tables (.DBF) with their memo files (.DBT).
//
// Written at dBase IV level: version byte 0x8B with a dBase IV memo file when a column needs one,
// 0x03 otherwise; Windows-1252 text (language driver 0x57); field names of up to 10 characters,
// upper case. Column types by kind:
//   String (1..254)  C size        String (0 or over 254)  M
//   SmallInt         N 6,0         Integer                 N 11,0        LargeInt   N 20,0
//   Float            F 20,d        (d = the field's decimals, 4 when none are given)
//   Number           N w,d         (w = digits + sign + point, at most 20; 20 when not given)
//   Date             D             DateTime                D (dBase IV has no time of day: a time
//                                                          is dropped and noted in Changes())
//   Time             C 8 "hh:mm:ss" Logical                L             Memo M     Blob  B
// A number or a text that does not fit its column is an error, never a cut value.
//
// Read: dBase III+ (0x03, 0x83 with a dBase III memo file), IV and 5 (0x8B, 0x8E, 0x43, 0x63, 0xCB)
// and 7 (0x04, 0x8C, with 48-byte field descriptors and names of up to 31 characters); rows marked
// deleted are skipped.

#include "platform/files/Table.h"

#include <QFile>
#include <QVector>

namespace files
{

class DbfWriter : public TableWriter
{
public:
    DbfWriter(const QString& fileName, const QList<FieldDef>& fields);

private:
    struct Column {
        char type;
        int length;
        int decimals;
        int offset;
    };

    void writeRow(const Cells& row) override;
    void finish() override;
    void encode(int column, const Cell& value, char* slot);
    QByteArray storeMemo(const QByteArray& bytes);
    void writeOrFail(QFile& file, const QByteArray& bytes);
    QByteArray header() const;
    QByteArray memoHeader() const;

    QVector<Column> columns_;
    QVector<Kind> sources_; // the kinds the caller gave (a Time is kept as text)
    QByteArray scratch_;
    int recordLength_ = 1;
    bool hasMemo_ = false;
    quint32 records_ = 0;
    quint32 nextMemoBlock_ = 1;
    QFile table_;
    QFile memo_;
    QByteArray record_; // reused for every row
};

class DbfReader : public TableReader
{
public:
    explicit DbfReader(const QString& fileName);

    // The version byte of the header (0x03, 0x83, 0x8B, 0x04, 0x8C, ...).
    int Version() const { return version_; }
    // Records the header declares, the ones marked deleted included.
    quint32 RecordCount() const { return recordCount_; }
    bool Next(Row& row) override;

private:
    struct Column {
        char type;
        int offset;
        int length;
        int decimals;
    };

    void readHeader();
    void readFields(int descriptorSize, int nameSize);
    void openMemo();
    QVariant decode(int column, const QByteArray& record) const;
    QVariant decodeNumber(int column, const QByteArray& bytes) const;
    QVariant decodeMemo(int column, const QByteArray& bytes) const;
    QByteArray readMemo(quint32 block) const;
    QString text(const QByteArray& bytes) const;

    QFile table_;
    mutable QFile memo_;
    QVector<Column> columns_;
    int version_ = 0;
    int codePage_ = 1252;
    quint32 recordCount_ = 0;
    quint32 recordsRead_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    int memoBlockSize_ = 512;
    qint64 memoSize_ = 0;
    bool dBase3Memo_ = false;
    bool level7_ = false;
};

} // namespace files
