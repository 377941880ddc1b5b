// dBase tables: what python3-dbfread reads back from our files, hand-made files of levels III+ and 7,
// and malformed files.

#include "FilesFixture.h"
#include "support/Office.h"

#include "platform/files/DBase.h"

#include <QJsonArray>
#include <QtEndian>

#include <cstring>

namespace files::testing
{
namespace
{

// Checks dBase tables in both directions. Tables made with WriteTable are read back by dbfread,
// LibreOffice or our own ReadTable, so a mistake that our writer and reader share can still show.
// For other levels, DbfHeader and the small byte helpers build the .dbf and .dbt contents in
// memory, and WriteAll puts them in the scratch folder for our reader. The DamagedDBase cases join
// both ways: a good table is written, its bytes are spoiled, and the error message is checked. A
// record holds only a block number for its memo, so the two files must agree.
QString LongMemo()
{
    QString text;
    // Each pass adds 21 characters, so 143 passes give 3003 and the cut drops the last semicolon,
    // CR and LF. The memo then ends in "á", not in white space that a reader might trim.
    while (text.size() < 3000)
        text += QStringLiteral("Línea con ñ, € y á;\r\n");
    return text.left(3000);
}

class DBaseTest : public FilesTest
{
};

TEST_F(DBaseTest, MemoOf3000CharactersAndAccentsReadBackByDbfread)
{
    const QString memo = LongMemo();
    const QList<FieldDef> fields = {{"Cod_menu", Kind::Integer}, {"Nom_menu", Kind::String, 40},
                                    {"Sql_dato", Kind::Memo},    {"Monto", Kind::Number, 10, 2},
                                    {"Alta", Kind::Date},        {"Activo", Kind::Logical}};
    // Monto is given once as text and once as a double, so the writer has to take both. The second
    // row leaves all but the key null.
    const QList<Row> rows = {
        {1, QStringLiteral("Año ñandú €"), memo, QStringLiteral("12345.67"), QDate(2024, 2, 29), true},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {3, QStringLiteral("corto"), QStringLiteral("select 1"), -0.5, QDate(1999, 12, 31), false},
    };
    const QString file = path("reportes.dbf");
    WriteTable(TableFormat::DBase, file, fields, rows);
    EXPECT_TRUE(QFile::exists(path("reportes.dbt")));

    const QJsonObject table = ReadWithDbfread(file);
    EXPECT_EQ(table["version"].toInt(), 0x8B);
    EXPECT_EQ(table["driver"].toInt(), 0x57);
    const QJsonArray records = table["records"].toArray();
    ASSERT_EQ(records.size(), 3);
    const QJsonArray first = records[0].toArray();
    EXPECT_EQ(first[0].toInt(), 1);
    EXPECT_EQ(first[1].toString(), QStringLiteral("Año ñandú €"));
    EXPECT_EQ(first[2].toString(), memo);
    EXPECT_DOUBLE_EQ(first[3].toDouble(), 12345.67);
    EXPECT_EQ(first[4].toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(first[5].toBool(), true);
    const QJsonArray empty = records[1].toArray();
    // Column 1 is left out because dbfread returns a blank character field as an empty string, not
    // as None.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(empty[i].isNull()) << i;
    EXPECT_EQ(records[2].toArray()[2].toString(), QStringLiteral("select 1"));
    EXPECT_DOUBLE_EQ(records[2].toArray()[3].toDouble(), -0.5);

    // The same file now goes through our own reader, where a missing memo must come back as an
    // invalid QVariant and not as empty text.
    const QList<Row> back = ReadTable(TableFormat::DBase, file);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0][2].toString(), memo);
    EXPECT_EQ(back[0][1].toString(), QStringLiteral("Año ñandú €"));
    EXPECT_FALSE(back[1][2].isValid());
}

// The program users open a dBase table with: LibreOffice finds the memo file (it looks for it under
// ".dbt" only, also beside an upper-case ".DBF") and reads the text as Windows-1252 when told so.
TEST_F(DBaseTest, LibreOfficeReadsTheTableWithItsMemos)
{
    if (OfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // Unlike LongMemo, this text has no line breaks, commas or quotes, so the CSV can be split on
    // line ends and compared without unquoting. It ends in a space, hence the trimming on both
    // sides below.
    const QString memo = QStringLiteral("Observación de ñandú € ").repeated(130); // 2,990 characters
    const QString file = path("EXPORTE.DBF");
    // Placed before the table is written, so that the writer has to remove it. The two checks on
    // the names below need a file system that tells case apart; elsewhere EXPORTE.dbt and
    // EXPORTE.DBT would be one file.
    WriteAll(path("EXPORTE.DBT"), "an older memo file, stale once the new table is in place");
    WriteTable(TableFormat::DBase, file,
               {{"Cod", Kind::Integer}, {"Nombre", Kind::String, 20}, {"Obs", Kind::Memo}},
               {{7, QStringLiteral("Muñoz"), memo}, {8, QStringLiteral("Peña"), QVariant()}});
    EXPECT_TRUE(QFile::exists(path("EXPORTE.dbt")));
    EXPECT_FALSE(QFile::exists(path("EXPORTE.DBT")));
    QString error;
    // 44 and 34 are the character codes of the comma and the double quote, and 76 selects UTF-8,
    // which is why the result is decoded with fromUtf8. The last argument sets the character set
    // for reading the table.
    const QString csv = ConvertWithOffice(file, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                          path("."), &error, QStringLiteral("dBase:1"));
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    const QStringList lines =
        QString::fromUtf8(ReadAll(csv)).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    // One line of column names and two records. ASSERT stops the test here, as the lines are
    // indexed next.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].trimmed().toStdString(), (QStringLiteral("7,Muñoz,") + memo.trimmed()).toStdString());
    EXPECT_EQ(lines[2].trimmed().toStdString(), "8,Peña,");
}

TEST_F(DBaseTest, TableWithoutMemoIsLevelThreeWithoutMemoFile)
{
    const QString file = path("plano.dbf");
    WriteTable(TableFormat::DBase, file, {{"A", Kind::String, 5}}, {{QStringLiteral("x")}});
    // The first byte of the file is its version; the table with a memo column above gets 0x8B
    // instead.
    EXPECT_EQ(static_cast<unsigned char>(ReadAll(file).at(0)), 0x03);
    EXPECT_FALSE(QFile::exists(path("plano.dbt")));
    EXPECT_EQ(ReadWithDbfread(file)["records"].toArray()[0].toArray()[0].toString(), QStringLiteral("x"));
}

// Hand-made files, byte by byte as the formats lay them out.
struct FixtureField {
    // Must be shorter than the name area, 11 bytes or 32 at level 7, because DbfHeader copies it
    // without a check and relies on the zeros after it.
    QByteArray name;
    char type;
    // Stored in a single byte of the descriptor, so at most 255.
    int length;
    int decimals;
};

// Low byte first whatever the host's byte order: 97 becomes 61 00 in hex.
QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data());
    return b;
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// Builds everything before the first record: the fixed part, one descriptor a field and the
// closing 0x0D. The caller appends the records, which must match the field lengths and the count
// given here.
QByteArray DbfHeader(int version, const QList<FixtureField>& fields, quint32 records)
{
    // The low three bits hold the level: 0x8C gives 4, and 0x83 gives 3.
    const bool level7 = (version & 0x07) == 4;
    const int descriptor = level7 ? 48 : 32;
    // Starts at 1 for the deletion mark that opens each record. The level 7 fields below give 1 +
    // 20 + 4 + 8 + 10 + 8 = 51.
    int recordLength = 1;
    for (const FixtureField& f : fields)
        recordLength += f.length;
    QByteArray head(32, '\0');
    head[0] = static_cast<char>(version);
    head[1] = 124;
    head[2] = 5;
    head[3] = 17;
    head.replace(4, 4, Le32(records));
    // The offset of the first record, with the final 1 for the 0x0D. Five level 7 fields give 68 +
    // 5 * 48 + 1 = 309; four older ones give 32 + 4 * 32 + 1 = 161.
    head.replace(8, 2, Le16((level7 ? 68 : 32) + descriptor * static_cast<int>(fields.size()) + 1));
    head.replace(10, 2, Le16(recordLength));
    head[29] = 0x57;
    // These 36 bytes extend the fixed part from 32 to the 68 counted above.
    if (level7) head += QByteArray("DBWINUS0").leftJustified(36, '\0');
    for (const FixtureField& f : fields) {
        QByteArray d(descriptor, '\0');
        // The type byte follows the name area directly, so this size is also its offset.
        const int nameSize = level7 ? 32 : 11;
        d.replace(0, static_cast<int>(f.name.size()), f.name);
        d[nameSize] = f.type;
        d[level7 ? 33 : 16] = static_cast<char>(f.length);
        d[level7 ? 34 : 17] = static_cast<char>(f.decimals);
        head += d;
    }
    return head + '\x0D';
}

// Flipping the sign bit and storing the high byte first makes the bytes sort in numeric order: -42
// becomes 7F FF FF D6, and 7 becomes 80 00 00 07.
QByteArray Level7Integer(qint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(v) ^ 0x80000000u, b.data());
    return b;
}

// Keeps the same sort order for doubles. A value from zero up gets its top bit set, so 1234.5 goes
// from 40 93 4A to C0 93 4A; a negative one has all its bits inverted, so -0.25 goes from BF D0 00
// to 40 2F FF, with FF to the end.
QByteArray Level7Double(double v)
{
    QByteArray b(8, '\0');
    qToBigEndian<double>(v, b.data());
    if (v >= 0)
        b[0] = static_cast<char>(b[0] | 0x80);
    else
        for (char& c : b)
            c = static_cast<char>(~c);
    return b;
}

// Memo references are ten characters of text, padded on the left. The tests use 0 or ten spaces
// for a record without a memo.
QByteArray MemoPointer(int block)
{
    return QByteArray::number(block).rightJustified(10, ' ');
}

TEST_F(DBaseTest, ReadsALevelSevenFileWithLongNamesBinaryNumbersAndADeletedRow)
{
    const QList<FixtureField> fields = {{"NOMBRE_COMPLETO_DEL_EMPLEADO", 'C', 20, 0},
                                        {"CODIGO", 'I', 4, 0},
                                        {"SALARIO", 'O', 8, 0},
                                        {"NOTAS", 'M', 10, 0},
                                        {"ALTA", 'D', 8, 0}};
    QByteArray dbf = DbfHeader(0x8C, fields, 3);
    // The leading space marks a live record and '*' a deleted one.
    dbf += ' ' + vcl::ToAnsi(QStringLiteral("Peña Núñez")).leftJustified(20, ' ') + Level7Integer(-42) +
           Level7Double(1234.5) + MemoPointer(1) + "20230115";
    dbf += '*' + QByteArray("BORRADO").leftJustified(20, ' ') + Level7Integer(7) + Level7Double(1) +
           MemoPointer(0) + "20230101";
    dbf += ' ' + QByteArray("Ruiz").leftJustified(20, ' ') + Level7Integer(100000) + Level7Double(-0.25) +
           QByteArray(10, ' ') + QByteArray(8, ' ');
    dbf += '\x1A';
    WriteAll(path("nivel7.dbf"), dbf);

    const QByteArray text = vcl::ToAnsi(QStringLiteral("Notas de Peña: €"));
    // Block 0 is the memo file's header: the next free block, 2, at offset 0 and the block size at
    // offset 20. Block 1 therefore starts at byte 512.
    QByteArray dbt(512, '\0');
    dbt.replace(0, 4, Le32(2));
    dbt.replace(20, 2, Le16(512));
    // The explicit size 4 keeps the zero byte, at which a plain literal would end. The length
    // counts the eight bytes before the text as well, so these 16 characters give 24.
    QByteArray block =
        QByteArray("\xFF\xFF\x08\x00", 4) + Le32(static_cast<quint32>(text.size() + 8)) + text;
    dbt += block.leftJustified(512, '\0');
    WriteAll(path("NIVEL7.DBT"), dbt); // found without regard to case

    DbfReader reader(path("nivel7.dbf"));
    EXPECT_EQ(reader.Version(), 0x8C);
    // The count comes from the header and includes the deleted row, though Next returns only two
    // rows.
    EXPECT_EQ(reader.RecordCount(), 3u);
    ASSERT_EQ(reader.Fields().size(), 5);
    EXPECT_EQ(reader.Fields()[0].name, QStringLiteral("NOMBRE_COMPLETO_DEL_EMPLEADO"));
    EXPECT_EQ(reader.Fields()[1].kind, Kind::Integer);
    EXPECT_EQ(reader.Fields()[2].kind, Kind::Float);
    Row row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("Peña Núñez"));
    EXPECT_EQ(row[1].toInt(), -42);
    EXPECT_DOUBLE_EQ(row[2].toDouble(), 1234.5);
    EXPECT_EQ(row[3].toString(), QStringLiteral("Notas de Peña: €"));
    EXPECT_EQ(row[4].toDate(), QDate(2023, 1, 15));
    ASSERT_TRUE(reader.Next(row)); // the deleted row is skipped
    EXPECT_EQ(row[0].toString(), QStringLiteral("Ruiz"));
    EXPECT_EQ(row[1].toInt(), 100000);
    EXPECT_DOUBLE_EQ(row[2].toDouble(), -0.25);
    EXPECT_FALSE(row[3].isValid());
    EXPECT_FALSE(row[4].isValid());
    EXPECT_FALSE(reader.Next(row));
}

TEST_F(DBaseTest, ReadsALevelThreePlusFileWithDBase3MemosOverSeveralBlocks)
{
    const QList<FixtureField> fields = {
        {"NOMBRE", 'C', 10, 0}, {"MONTO", 'N', 8, 2}, {"NOTA", 'M', 10, 0}, {"ACTIVO", 'L', 1, 0}};
    QByteArray dbf = DbfHeader(0x83, fields, 2);
    dbf += ' ' + QByteArray("Uno").leftJustified(10, ' ') + QByteArray("  -12.50") + MemoPointer(1) + 'T';
    // Eight spaces in a number and '?' in a logical field both mean no value, so they must read as
    // invalid, not as 0 or false.
    dbf += ' ' + QByteArray("Dos").leftJustified(10, ' ') + QByteArray("        ") + MemoPointer(2) + '?';
    WriteAll(path("viejo.dbf"), dbf);

    const QByteArray longText(700, 'x');
    QByteArray dbt(512, '\0');
    dbt.replace(0, 4, Le32(4));
    // These older memos carry no length; the text runs up to two 0x1A bytes.
    dbt += (QByteArray("corta") + "\x1A\x1A").leftJustified(512, '\0');
    // 700 characters and the two end marks pass the 512 bytes of block 2 and go on into block 3,
    // so the next free block in the header is 4.
    dbt += (longText + "\x1A\x1A").leftJustified(1024, '\0');
    WriteAll(path("viejo.dbt"), dbt);

    const QList<Row> rows = ReadTable(TableFormat::DBase, path("viejo.dbf"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), -12.5);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("corta"));
    EXPECT_EQ(rows[0][3].toBool(), true);
    EXPECT_FALSE(rows[1][1].isValid());
    EXPECT_EQ(rows[1][2].toString(), QString::fromLatin1(longText));
    EXPECT_FALSE(rows[1][3].isValid());
}

// Each case spoils one part of a good table and names what the error says.
struct Damage {
    // Becomes part of the test's name, so it must be unique and made of ASCII letters and digits.
    const char* name;
    std::function<void(QByteArray& dbf, QByteArray& dbt)> spoil;
    const char* expected;
};

class DamagedDBase : public FilesTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(DamagedDBase, GivesAClearErrorNamingTheFile)
{
    const QString file = path("dañada.dbf");
    // The cases patch fixed offsets, so a change to these columns shifts them. 97 + 11 is the memo
    // pointer of the first record, after the deletion mark and the ten bytes of NOMBRE; 512 + 4 is
    // the length field of the first memo.
    WriteTable(
        TableFormat::DBase, file, {{"NOMBRE", Kind::String, 10}, {"NOTA", Kind::Memo}},
        {{QStringLiteral("a"), QStringLiteral("memo uno")}, {QStringLiteral("b"), QStringLiteral("dos")}});
    QByteArray dbf = ReadAll(file);
    QByteArray dbt = ReadAll(path("dañada.dbt"));
    GetParam().spoil(dbf, dbt);
    WriteAll(file, dbf);
    WriteAll(path("dañada.dbt"), dbt);

    // FailureOf also fails the test when nothing is raised, so a damaged table that reads without
    // complaint does not pass.
    const QString message = FailureOf([&] { ReadTable(TableFormat::DBase, file); });
    EXPECT_TRUE(message.contains(QStringLiteral("dañada.dbf"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().expected))) << message.toStdString();
}

// Layout of the table above: header 32 + 2 * 32 + 1 = 97 bytes, records of 1 + 10 + 10 bytes.
const Damage damages[] = {
    {"TruncatedHeader", [](QByteArray& dbf, QByteArray&) { dbf.truncate(20); },
     "cabecera dBase está incompleta"},
    {"WrongVersionByte", [](QByteArray& dbf, QByteArray&) { dbf[0] = 0x30; }, "versión 0x30"},
    {"RecordCountPastTheEnd", [](QByteArray& dbf, QByteArray&) { dbf.replace(4, 4, Le32(50)); },
     "declara 50 registros"},
    {"MemoBlockOutOfRange",
     [](QByteArray& dbf, QByteArray&) { dbf.replace(97 + 11, 10, MemoPointer(9999)); },
     "fuera de su archivo de memos"},
    {"MemoLengthPastTheEnd", [](QByteArray&, QByteArray& dbt) { dbt.replace(512 + 4, 4, Le32(100000)); },
     "fuera de su archivo de memos"},
    {"MemoPointerNotANumber", [](QByteArray& dbf, QByteArray&) { dbf.replace(97 + 11, 10, "   12ab   "); },
     "puntero de memo no válido"},
    {"FieldsPastTheRecord", [](QByteArray& dbf, QByteArray&) { dbf[32 + 16] = 40; }, "exceden la longitud"},
};

// As an example, FieldsPastTheRecord raises NOMBRE from 10 to 40 bytes, so the fields need 1 + 40
// + 10 = 51 while the header still says 21.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedDBase, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBaseTest, MissingMemoFileIsNamed)
{
    const QString file = path("solo.dbf");
    WriteTable(TableFormat::DBase, file, {{"NOTA", Kind::Memo}}, {{QStringLiteral("texto")}});
    // The removal succeeds only if the writer made the memo file, so this also proves that it was
    // there.
    ASSERT_TRUE(QFile::remove(path("solo.dbt")));
    const QString message = FailureOf([&] { ReadTable(TableFormat::DBase, file); });
    EXPECT_TRUE(message.contains(QStringLiteral("falta su archivo de memos solo.dbt")))
        << message.toStdString();
}

} // namespace
} // namespace files::testing
