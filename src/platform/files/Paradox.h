#pragma once
// Paradox tables (.DB) with their memo files (.MB), through pxlib.
//
// Written as Paradox 7 tables without a key, code page 1252 in the header, field names of up to 25
// characters. Column types by kind:
//   String (1..255)  A size       String (0 or over 255)  M (memo)
//   SmallInt         S            Integer                 I (long)
//   LargeInt, Float, Number       N (number, a double: the nearest one, and a value of more than
//                                 15 significant digits noted in Changes())
//   Date  D          Time  T      DateTime  @ (timestamp)  Logical  L
//   Memo  M          Blob  B      (memos keep their first 64 bytes in the table, the rest in the .MB)
//
// pxlib writes the .DB's header and the .MB; the data blocks are assembled here and written whole,
// since pxlib rewrites the header after every record it adds. The .MB is read here rather than
// through pxlib: pxlib 0.6.8 aborts the process on any .MB that holds sub-allocated blocks (the ones
// every small memo goes to). pxlib trusts the header it reads, so the header and the block chain are
// checked here first.

#include "platform/files/CachedFile.h"
#include "platform/files/Table.h"

#include <QFile>
#include <QVector>

#include <memory>

struct px_doc;

namespace files
{

// The first failure pxlib reports through its error handler.
struct PxErrors {
    QString first;
};

class ParadoxWriter : public TableWriter
{
public:
    ParadoxWriter(const QString& fileName, const QList<FieldDef>& fields);
    ~ParadoxWriter() override;

private:
    struct Column {
        int type;
        int length;
        int offset;
        Kind source;
    };

    void writeRow(const Cells& row) override;
    void finish() override;
    void encode(int column, const Cell& value, char* slot);
    size_t ansiText(int column, std::string_view text);
    char* nextSlot();
    void writeBlock(int next);
    void writeHeader();
    [[noreturn]] void failWriting(const QString& what);
    void flush(CachedFile& file);

    // The streams pxlib writes through; PX_delete closes them, so they outlive doc_.
    std::unique_ptr<CachedFile> tableFile_;
    std::unique_ptr<CachedFile> memoFile_;
    px_doc* doc_ = nullptr;
    PxErrors errors_;
    QVector<Column> columns_;
    QByteArray tableName_;
    QString memoPath_;
    // The data block being filled: its six-byte head, then the records back to back.
    QByteArray block_;
    QByteArray scratch_; // a text as ANSI bytes
    int recordSize_ = 0;
    int recordsPerBlock_ = 0;
    int blockRecords_ = 0;
    int blocksWritten_ = 0;
    int records_ = 0;
};

class ParadoxReader : public TableReader
{
public:
    explicit ParadoxReader(const QString& fileName);
    ~ParadoxReader() override;

    int RecordCount() const { return recordCount_; }
    // The code page the header names (1252 for the tables this layer writes).
    int CodePage() const { return codePage_; }
    bool Next(Row& row) override;

private:
    struct Column {
        int type;
        int offset;
        int length;
        int decimals;
    };

    void checkHeader(const QByteArray& head, qint64 fileSize);
    void checkBlocks(qint64 fileSize);
    QVariant decode(int column, char* record);
    QVariant decodeBcd(const char* slot, int decimals) const;
    QByteArray readBlob(int column, const char* slot);
    void openMemo();

    px_doc* doc_ = nullptr;
    PxErrors errors_;
    QFile memo_;
    qint64 memoSize_ = 0;
    QVector<Column> columns_;
    QByteArray record_;
    int recordCount_ = 0;
    int recordsRead_ = 0;
    int codePage_ = 1252;
    int recordSize_ = 0;
    int headerSize_ = 0;
    int blockSize_ = 0;
    int fileBlocks_ = 0;
    int firstBlock_ = 0;
};

} // namespace files
