// Paradox tables: memos read back by pxlib itself, the local report-definition table with many small
// memos, and malformed files.

#include "FilesFixture.h"

#include "platform/files/Paradox.h"

#include <QtEndian>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace files::testing
{
namespace
{

class ParadoxTest : public FilesTest
{
};

// The columns of the local report-definition table gn_rmenu.
const QList<FieldDef> reportDefinition = {
    {"Cod_menu", Kind::Float}, {"Tip_opci", Kind::String, 1},   {"Nom_menu", Kind::String, 40},
    {"Acu_menu", Kind::Float}, {"Sql_dato", Kind::Memo},        {"Nom_camp", Kind::Memo},
    {"Nom_codi", Kind::Memo},  {"Plan_word", Kind::String, 40}, {"Plan_exce", Kind::String, 40},
};

QString Repeat(const QString& piece, int size)
{
    QString text;
    while (text.size() < size)
        text += piece;
    return text.left(size);
}

// pxlib 0.6.8 aborts the process when it opens a .MB made of whole 4 KiB blocks (as this layer and
// the BDE write them) and on any sub-allocated block; it reads the blocks only when the file does
// not end on a block boundary, its block list then being skipped. So pxlib checks the layout of the
// large memos here on a copy without the final padding; small memos are checked further below with
// this layer's reader.
QString CopyWithoutPadding(const QString& memoFile)
{
    QByteArray bytes = ReadAll(memoFile);
    EXPECT_EQ(bytes.size() % 4096, 0);
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    bytes.truncate(end % 4096 == 0 ? end + 1 : end);
    const QString copy = memoFile + QStringLiteral(".copia");
    WriteAll(copy, bytes);
    return copy;
}

TEST_F(ParadoxTest, LargeMemosReadBackByPxlib)
{
    const QString file = path("memos.db");
    const QStringList memos = {Repeat(QStringLiteral("ñ€á select * from nm_contr\r\n"), 3000),
                               Repeat(QStringLiteral("x"), 5000), Repeat(QStringLiteral("Año "), 4089)};
    QList<Row> rows;
    for (int i = 0; i < memos.size(); ++i)
        rows.append({i + 1, memos[i]});
    WriteTable(TableFormat::Paradox, file, {{"Codigo", Kind::Integer}, {"Sql_dato", Kind::Memo}}, rows);
    const QString memoCopy = CopyWithoutPadding(path("memos.mb"));

    pxdoc_t* doc = PX_new();
    ASSERT_EQ(PX_open_file(doc, QFile::encodeName(file).constData()), 0);
    ASSERT_EQ(PX_set_blob_file(doc, QFile::encodeName(memoCopy).constData()), 0);
    EXPECT_EQ(doc->px_head->px_doscodepage, 1252);
    EXPECT_EQ(PX_get_num_records(doc), 3);
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PX_get_record(doc, i, record.data()));
        int modified = 0, size = 0;
        char* blob = nullptr;
        ASSERT_GT(PX_get_data_blob(doc, record.data() + 4, 74, &modified, &size, &blob), 0);
        EXPECT_EQ(vcl::FromAnsi(QByteArray(blob, size)), memos[i]);
        doc->free(doc, blob);
    }
    PX_delete(doc);

    const QList<Row> back = ReadTable(TableFormat::Paradox, file);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i][1].toString(), memos[i]);
}

TEST_F(ParadoxTest, LocalReportDefinitionsWithManySmallMemosRoundTrip)
{
    QList<Row> rows;
    for (int i = 0; i < 300; ++i) {
        const QString sql =
            Repeat(QStringLiteral("select cod_empl, ñ%1 from bi_emple ").arg(i), 65 + (i * 37) % 2100);
        rows.append({double(i + 1), QStringLiteral("C"), QStringLiteral("Reporte Nº %1").arg(i),
                     double(i / 10), sql, QStringLiteral("Código,Año"),
                     i % 3 ? QVariant(QStringLiteral("cod_empl")) : QVariant(),
                     QStringLiteral("c:\\plantillas\\carta.doc"), QVariant()});
    }
    const QString file = path("gn_rmenu.DB");
    WriteTable(TableFormat::Paradox, file, reportDefinition, rows);

    ParadoxReader reader(file);
    EXPECT_EQ(reader.CodePage(), 1252);
    EXPECT_EQ(reader.RecordCount(), 300);
    Row row;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(reader.Next(row)) << i;
        for (int c = 0; c < rows[i].size(); ++c) {
            if (rows[i][c].isValid())
                EXPECT_EQ(row[c].toString(), rows[i][c].toString()) << i << "," << c;
            else
                EXPECT_FALSE(row[c].isValid()) << i << "," << c;
        }
    }
    EXPECT_FALSE(reader.Next(row));
}

int HeaderSize(const QByteArray& db)
{
    return qFromLittleEndian<quint16>(db.constData() + 2);
}

// One column of every type the writer stores, and rows that fill many data blocks: some values
// null, the memos and blobs often longer than the part kept in the record.
const QList<FieldDef> everyType = {
    {"Entero", Kind::Integer}, {"Corto", Kind::SmallInt},    {"Importe", Kind::Float},
    {"Fecha", Kind::Date},     {"Hora", Kind::Time},         {"Momento", Kind::DateTime},
    {"Activo", Kind::Logical}, {"Nombre", Kind::String, 20}, {"Nota", Kind::Memo},
    {"Datos", Kind::Blob},
};

Row EveryTypeRow(int i)
{
    const auto value = [i](int column, QVariant v) { return (i + column) % 9 == 0 ? QVariant() : v; };
    return {value(0, i - 2500),
            value(1, i % 20000 - 10000),
            value(2, i * 10.25),
            value(3, QDate(1950, 3, 1).addDays(i * 7)),
            value(4, QTime(0, 0).addMSecs(i * 17001 % 86400000)),
            value(5, QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)).addSecs(i * 613)),
            value(6, i % 3 == 0),
            value(7, QStringLiteral("Fila ñ %1").arg(i)),
            value(8, Repeat(QStringLiteral("Año %1 ").arg(i), (i * 37) % 300)),
            value(9, QByteArray((i * 53) % 200, static_cast<char>(i % 250 + 1)))};
}

// How many records of `fields` a data block holds, as the header of a table with one row says.
int RecordsPerBlock(const QString& file, const QList<FieldDef>& fields, const Row& row)
{
    WriteTable(TableFormat::Paradox, file, fields, {row});
    const QByteArray db = ReadAll(file);
    const int recordSize = qFromLittleEndian<quint16>(db.constData());
    const int blockSize = static_cast<unsigned char>(db[5]) * 1024;
    return (blockSize - 6) / recordSize;
}

// What pxlib's own reader makes of one field, in the terms of the row written. pxlib 0.6.8 reads
// the 4-byte types into an 8-byte long and so misses their null (all zero bytes): that is seen here.
QVariant ReadWithPxlib(pxdoc_t* doc, int column, char* slot)
{
    const pxfield_t* field = PX_get_field(doc, column);
    const int type = static_cast<unsigned char>(field->px_ftype);
    const bool fourBytes = type == pxfLong || type == pxfDate || type == pxfTime;
    if (fourBytes && qFromUnaligned<quint32>(slot) == 0) return QVariant();
    long n = 0;
    double d = 0;
    switch (type) {
    case pxfLong:
        return PX_get_data_long(doc, slot, 4, &n) > 0 ? QVariant(static_cast<int>(n)) : QVariant();
    case pxfShort: {
        short s = 0;
        return PX_get_data_short(doc, slot, 2, &s) > 0 ? QVariant(static_cast<int>(s)) : QVariant();
    }
    case pxfNumber:
        return PX_get_data_double(doc, slot, 8, &d) > 0 ? QVariant(d) : QVariant();
    case pxfDate: {
        if (PX_get_data_long(doc, slot, 4, &n) <= 0) return QVariant();
        int year = 0, month = 0, day = 0;
        PX_SdnToGregorian(n + 1721425, &year, &month, &day);
        return QDate(year, month, day);
    }
    case pxfTime:
        return PX_get_data_long(doc, slot, 4, &n) > 0 ? QVariant(QTime(0, 0).addMSecs(static_cast<int>(n)))
                                                      : QVariant();
    case pxfTimestamp: {
        if (PX_get_data_double(doc, slot, 8, &d) <= 0) return QVariant();
        const auto ms = static_cast<qint64>(d);
        int year = 0, month = 0, day = 0;
        PX_SdnToGregorian(static_cast<long>(ms / 86400000) + 1721425, &year, &month, &day);
        return QDateTime(QDate(year, month, day), QTime(0, 0).addMSecs(static_cast<int>(ms % 86400000)));
    }
    case pxfLogical: {
        char flag = 0;
        return PX_get_data_byte(doc, slot, 1, &flag) > 0 ? QVariant(flag != 0) : QVariant();
    }
    case pxfAlpha: {
        char* text = nullptr;
        if (PX_get_data_alpha(doc, slot, field->px_flen, &text) <= 0 || !text) return QVariant();
        const QString value = vcl::FromAnsi(QByteArray(text));
        doc->free(doc, text);
        return value;
    }
    default: // a memo or blob: the length and the leader the record keeps
        const int leader = field->px_flen - 10;
        const auto size = static_cast<int>(qFromLittleEndian<quint32>(slot + leader + 4));
        if (size == 0) return QVariant();
        return QVariantList{size, QByteArray(slot, std::min(size, leader))};
    }
}

// A memo or blob as its bytes; an empty one is stored as null.
QByteArray MemoBytes(const FieldDef& field, const QVariant& value)
{
    return field.kind == Kind::Memo ? vcl::ToAnsi(value.toString()) : value.toByteArray();
}

QVariant InPxlibTerms(const FieldDef& field, const QVariant& value)
{
    if (!value.isValid() || (field.kind != Kind::Memo && field.kind != Kind::Blob)) return value;
    const QByteArray bytes = MemoBytes(field, value);
    if (bytes.isEmpty()) return QVariant();
    return QVariantList{static_cast<int>(bytes.size()), bytes.left(64)};
}

QVariant InReaderTerms(const FieldDef& field, const QVariant& value)
{
    const bool memo = field.kind == Kind::Memo || field.kind == Kind::Blob;
    return memo && value.isValid() && MemoBytes(field, value).isEmpty() ? QVariant() : value;
}

// The writer assembles the data blocks itself: pxlib must find every record, in order, and a
// header that counts them and their blocks; the memos are read back whole by this layer's reader.
TEST_F(ParadoxTest, TablesOfManyBlocksReadBackInOrderByPxlib)
{
    const int perBlock = RecordsPerBlock(path("uno.db"), everyType, EveryTypeRow(1));
    for (const int count : {5000, perBlock * 40, 0}) {
        SCOPED_TRACE(count);
        const QString file = path(QStringLiteral("bloques%1.db").arg(count));
        QList<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.append(EveryTypeRow(i));
        WriteTable(TableFormat::Paradox, file, everyType, rows);

        const int blocks = (count + perBlock - 1) / perBlock;
        const QByteArray db = ReadAll(file);
        EXPECT_EQ(qFromLittleEndian<qint32>(db.constData() + 6), count);
        EXPECT_EQ(qFromLittleEndian<quint16>(db.constData() + 10), blocks); // the next block to use
        EXPECT_EQ(qFromLittleEndian<quint16>(db.constData() + 12), blocks);
        EXPECT_EQ(qFromLittleEndian<quint16>(db.constData() + 14), blocks > 0 ? 1 : 0);
        EXPECT_EQ(qFromLittleEndian<quint16>(db.constData() + 16), blocks);
        EXPECT_EQ(db.size(), HeaderSize(db) + blocks * static_cast<unsigned char>(db[5]) * 1024);

        pxdoc_t* doc = PX_new();
        ASSERT_EQ(PX_open_file(doc, QFile::encodeName(file).constData()), 0);
        EXPECT_EQ(PX_get_num_records(doc), count);
        EXPECT_EQ(static_cast<int>(doc->px_head->px_fileblocks), blocks);
        QByteArray record(PX_get_recordsize(doc), '\0');
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(PX_get_record(doc, i, record.data())) << i;
            int offset = 0;
            for (int c = 0; c < everyType.size(); ++c) {
                EXPECT_EQ(ReadWithPxlib(doc, c, record.data() + offset),
                          InPxlibTerms(everyType[c], rows[i][c]))
                    << i << "," << c;
                offset += PX_get_field(doc, c)->px_flen;
            }
        }
        PX_delete(doc);

        const QList<Row> back = ReadTable(TableFormat::Paradox, file);
        ASSERT_EQ(back.size(), count);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < everyType.size(); ++c)
                EXPECT_EQ(back[i][c], InReaderTerms(everyType[c], rows[i][c])) << i << "," << c;
    }
}

// A Paradox number is a double: an integer it cannot hold exactly becomes the nearest one, and the
// writer says so for every value of more digits than a double keeps.
TEST_F(ParadoxTest, IntegerBeyondWhatADoubleHoldsExactlyIsTheNearestDoubleAndNoted)
{
    const QString file = path("grande.db");
    auto writer = CreateTable(TableFormat::Paradox, file, {{"N", Kind::LargeInt}});
    writer->Append({qlonglong(1) << 53});         // 16 digits, exact
    writer->Append({(qlonglong(1) << 53) + 1});   // 9007199254740993: no double holds it
    writer->Append({qlonglong(123456789012345)}); // 15 digits
    writer->Commit();
    EXPECT_EQ(writer->Changes().Count(0, Change::nearestDouble), 2);
    EXPECT_TRUE(writer->ChangesNotice().contains(QStringLiteral("Campo N: 2 valores de más de 15 cifras")))
        << writer->ChangesNotice().toStdString();
    const auto reader = OpenTable(TableFormat::Paradox, file);
    Row row;
    QList<double> values;
    while (reader->Next(row))
        values << row[0].toDouble();
    EXPECT_EQ(values, (QList<double>{9007199254740992.0, 9007199254740992.0, 123456789012345.0}));
}

struct ParadoxDamage {
    const char* name;
    std::function<void(QByteArray& db, QByteArray& mb)> spoil;
    const char* expected;
};

class DamagedParadox : public FilesTest, public ::testing::WithParamInterface<ParadoxDamage>
{
};

TEST_P(DamagedParadox, GivesAClearErrorNamingTheFile)
{
    const QString file = path("dañada.db");
    WriteTable(TableFormat::Paradox, file, {{"Nombre", Kind::String, 10}, {"Nota", Kind::Memo}},
               {{QStringLiteral("a"), Repeat(QStringLiteral("m"), 100)},
                {QStringLiteral("b"), QStringLiteral("dos")}});
    QByteArray db = ReadAll(file);
    QByteArray mb = ReadAll(path("dañada.mb"));
    GetParam().spoil(db, mb);
    WriteAll(file, db);
    WriteAll(path("dañada.mb"), mb);

    const QString message = FailureOf([&] { ReadTable(TableFormat::Paradox, file); });
    EXPECT_TRUE(message.contains(QStringLiteral("dañada.db"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().expected))) << message.toStdString();
}

// The memo of the first record: its ten-byte trailer follows the 64-byte leader.
void SetFirstMemoPointer(QByteArray& db, quint32 pointer)
{
    qToLittleEndian<quint32>(pointer, db.data() + HeaderSize(db) + 6 + 10 + 64);
}

const ParadoxDamage paradoxDamages[] = {
    {"TruncatedHeader", [](QByteArray& db, QByteArray&) { db.truncate(50); },
     "cabecera Paradox está incompleta"},
    {"NotAParadoxFile", [](QByteArray& db, QByteArray&) { db[0x39] = 0x55; }, "no es una tabla Paradox"},
    {"RecordCountPastTheBlocks",
     [](QByteArray& db, QByteArray&) { qToLittleEndian<qint32>(7, db.data() + 6); },
     "declara 7 registros y los bloques guardan 2"},
    {"TruncatedBlocks", [](QByteArray& db, QByteArray&) { db.truncate(HeaderSize(db) + 100); },
     "la tabla está incompleta"},
    {"MemoBlockOutOfRange", [](QByteArray& db, QByteArray&) { SetFirstMemoPointer(db, 0x00090000); },
     "fuera de su archivo de memos"},
    {"MemoPointsAtTheHeaderBlock", [](QByteArray& db, QByteArray&) { SetFirstMemoPointer(db, 0x0000003F); },
     "fuera de su archivo de memos"},
    {"MemoFileCutShort", [](QByteArray&, QByteArray& mb) { mb.truncate(4096 + 100); },
     "fuera de su archivo de memos"},
    {"BrokenBlockChain", [](QByteArray& db, QByteArray&) { qToLittleEndian<quint16>(9, db.data() + 14); },
     "cadena de bloques está dañada"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedParadox, ::testing::ValuesIn(paradoxDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace files::testing
