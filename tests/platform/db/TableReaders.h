#pragma once
// Table files read back by readers other than this program's: python3-dbfread for dBase (see
// FilesFixture.h), pxlib for Paradox, and a reader of the text table by its schema file
// (read_text_table.py).

#include "platform/files/FilesFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

#include <algorithm>

#include <gtest/gtest.h>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace files::testing
{

// A Paradox table as pxlib sees it: names, "type length" of each field, and the records. Values:
// QString (alpha and memo, from Windows-1252), int (short, long), double (number), QDate, QTime,
// QDateTime, bool; null: an invalid QVariant. Binary fields come back as QByteArray.
struct PxTable {
    int codePage = 0;
    QString tableName;
    QStringList names;
    QStringList types;
    QList<QVariantList> records;
};

// pxlib reads the blocks of a .MB only when the file does not end on a block boundary (it then
// skips the block list it would otherwise trust), so it gets a copy without the final padding.
// It aborts on sub-allocated blocks: memos read this way must be large or null.
inline QString MemoCopyForPxlib(const QString& memoFile)
{
    QByteArray bytes = ReadAll(memoFile);
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    bytes.truncate(end % 4096 == 0 ? end + 1 : end);
    const QString copy = memoFile + QStringLiteral(".pxlib");
    WriteAll(copy, bytes);
    return copy;
}

inline QDate PxDate(long days)
{
    int year = 0, month = 0, day = 0;
    PX_SdnToGregorian(days + 1721425, &year, &month, &day);
    return QDate(year, month, day);
}

inline bool AllZero(const char* data, int length)
{
    return std::all_of(data, data + length, [](char c) { return c == 0; });
}

inline QVariant PxValue(pxdoc_t* doc, const pxfield_t* field, char* data)
{
    const int length = field->px_flen;
    // pxlib 0.6.8 reads 4-byte values through an 8-byte long and so misses their null (all zeros).
    if ((field->px_ftype == pxfLong || field->px_ftype == pxfDate || field->px_ftype == pxfTime) &&
        AllZero(data, length))
        return QVariant();
    switch (field->px_ftype) {
    case pxfAlpha: {
        char* text = nullptr;
        if (PX_get_data_alpha(doc, data, length, &text) <= 0) return QVariant();
        const QString value = vcl::FromAnsi(QByteArray(text));
        doc->free(doc, text);
        return value;
    }
    case pxfShort: {
        short value = 0;
        return PX_get_data_short(doc, data, length, &value) > 0 ? QVariant(int(value)) : QVariant();
    }
    case pxfLong: {
        long value = 0;
        return PX_get_data_long(doc, data, length, &value) > 0 ? QVariant(int(value)) : QVariant();
    }
    case pxfNumber: {
        double value = 0;
        return PX_get_data_double(doc, data, length, &value) > 0 ? QVariant(value) : QVariant();
    }
    case pxfLogical: {
        char value = 0;
        return PX_get_data_byte(doc, data, length, &value) > 0 ? QVariant(value != 0) : QVariant();
    }
    case pxfDate: {
        long days = 0;
        return PX_get_data_long(doc, data, length, &days) > 0 ? QVariant(PxDate(days)) : QVariant();
    }
    case pxfTime: {
        long ms = 0;
        if (PX_get_data_long(doc, data, length, &ms) <= 0) return QVariant();
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    case pxfTimestamp: {
        double ms = 0;
        if (PX_get_data_double(doc, data, length, &ms) <= 0) return QVariant();
        const auto whole = static_cast<qint64>(ms);
        return QDateTime(PxDate(long(whole / 86400000)),
                         QTime::fromMSecsSinceStartOfDay(int(whole % 86400000)));
    }
    case pxfMemoBLOb:
    case pxfBLOb: {
        int modified = 0, size = 0;
        char* blob = nullptr;
        if (PX_get_data_blob(doc, data, length, &modified, &size, &blob) <= 0 || !blob) return QVariant();
        const QByteArray bytes(blob, size);
        doc->free(doc, blob);
        return field->px_ftype == pxfMemoBLOb ? QVariant(vcl::FromAnsi(bytes)) : QVariant(bytes);
    }
    default:
        ADD_FAILURE() << "field type " << int(field->px_ftype) << " not read here";
        return QVariant();
    }
}

// Memo and binary fields are read only when memoFile is given (see MemoCopyForPxlib).
inline PxTable ReadWithPxlib(const QString& fileName, const QString& memoFile = QString())
{
    static const QMap<int, QString> letters = {
        {pxfAlpha, "A"},   {pxfDate, "D"},     {pxfShort, "S"}, {pxfLong, "I"}, {pxfNumber, "N"},
        {pxfLogical, "L"}, {pxfMemoBLOb, "M"}, {pxfBLOb, "B"},  {pxfTime, "T"}, {pxfTimestamp, "@"}};
    PxTable table;
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, QFile::encodeName(fileName).constData()) != 0) {
        ADD_FAILURE() << "pxlib cannot open " << fileName.toStdString();
        PX_delete(doc);
        return table;
    }
    const bool memos = !memoFile.isEmpty();
    if (memos) {
        EXPECT_EQ(PX_set_blob_file(doc, QFile::encodeName(memoFile).constData()), 0);
    }
    table.codePage = doc->px_head->px_doscodepage;
    if (doc->px_head->px_tablename) table.tableName = vcl::FromAnsi(QByteArray(doc->px_head->px_tablename));
    const int fields = PX_get_num_fields(doc);
    for (int i = 0; i < fields; ++i) {
        const pxfield_t* field = PX_get_field(doc, i);
        table.names << vcl::FromAnsi(QByteArray(field->px_fname));
        table.types << QStringLiteral("%1 %2").arg(letters.value(field->px_ftype, "?")).arg(field->px_flen);
    }
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        if (!PX_get_record(doc, r, record.data())) {
            ADD_FAILURE() << "pxlib cannot read record " << r;
            break;
        }
        QVariantList values;
        char* data = record.data();
        for (int i = 0; i < fields; ++i) {
            const pxfield_t* field = PX_get_field(doc, i);
            const bool blob = field->px_ftype == pxfMemoBLOb || field->px_ftype == pxfBLOb;
            values << (blob && !memos ? QVariant() : PxValue(doc, field, data));
            data += field->px_flen;
        }
        table.records << values;
    }
    PX_delete(doc);
    return table;
}

// The text table as read_text_table.py reads it by its schema: {"fields": [[name, type, width,
// decimals]], "rows": [[values]]}, dates and times in ISO form. The reader fails (and so the test)
// on any line or value that does not follow the schema.
inline QJsonObject ReadTextTable(const QString& fileName)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NUVREL_SOURCE_DIR "/tests/platform/db/read_text_table.py"), fileName});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace files::testing
