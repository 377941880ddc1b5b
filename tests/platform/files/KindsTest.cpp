// Every kind of column through every format: the type the file declares, as an independent reader
// sees it (dbfread for dBase, pxlib for Paradox, the schema file's text), and the value read back.
// Also the cutting of field names to what each format allows.

#include "FilesFixture.h"

#include <QJsonArray>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cmath>

namespace files::testing
{
namespace
{

// The piece is 19 characters, so 158 of them make 3002 and the cut to 3000 drops the last line
// break. The exact length matters: the text format is expected to declare this memo as
// CHAR,3000,00.
QString LongText()
{
    QString text;
    while (text.size() < 3000)
        text += QStringLiteral("Memo con ñ, € y á\r\n");
    return text.left(3000);
}

// Since 7 and 256 share no factor, the first 256 bytes take every byte value once, the zero byte
// falling at index 73. A reader that stops at a zero, or translates bytes as text, would be
// caught. At 300 bytes the blob is also longer than the 64 a Paradox record keeps.
QByteArray SomeBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append(static_cast<char>((i * 7 + 1) % 256));
    return bytes;
}

// One column of the test table: what is written in it and what each format must make of it. The
// read-back values stand apart from the written one because a format may store the kind as another
// type.
struct KindCase {
    FieldDef field;
    QVariant value;
    // Declared type per format ("" when the format refuses the kind) and the value read back.
    const char* dbase;
    QVariant dbaseBack;
    const char* paradox;
    QVariant paradoxBack;
    const char* text;
    QVariant textBack;
};

// Shared with the date-time below, so the dBase expectation for that column, which keeps the day
// and loses the time, can be this same constant.
const QDate leapDay(2024, 2, 29);
const QDateTime stamp(leapDay, QTime(13, 45, 10));

// A kind that a format lacks is expected in its nearest substitute. A time becomes an
// eight-character string in dBase, and a 64-bit integer becomes a double in Paradox. The decimal
// 12345.675 with two decimals reads back as 12345.68 from dBase and text, while Paradox, storing a
// double, keeps 12345.675.
QList<KindCase> Cases()
{
    const QString accents = QStringLiteral("Año ñandú €");
    const QString memo = LongText();
    // The order here is the column order of the table written, and results are matched by
    // position. A string of size 0 has no limit: dBase and Paradox make it a memo, and the text
    // schema gives it the length of the value written, 10 for "sin tamaño".
    return {
        {{"Nombre", Kind::String, 40}, accents, "C 40 0", accents, "A 40", accents, "CHAR,40,00", accents},
        {{"Libre", Kind::String, 0},
         QStringLiteral("sin tamaño"),
         "M 10 0",
         QStringLiteral("sin tamaño"),
         "M 74",
         QStringLiteral("sin tamaño"),
         "CHAR,10,00",
         QStringLiteral("sin tamaño")},
        {{"Corto", Kind::SmallInt}, -123, "N 6 0", -123, "S 2", -123, "SHORT,6,00", -123},
        {{"Entero", Kind::Integer},
         2147483000,
         "N 11 0",
         2147483000,
         "I 4",
         2147483000,
         "LONGINT,11,00",
         2147483000},
        {{"Grande", Kind::LargeInt},
         qlonglong(1234567890123),
         "N 20 0",
         qlonglong(1234567890123),
         "N 8",
         1234567890123.0,
         "NUMBER,20,00",
         qlonglong(1234567890123)},
        {{"Real", Kind::Float}, 1234.5678, "F 20 4", 1234.5678, "N 8", 1234.5678, "FLOAT,20,04", 1234.5678},
        {{"Importe", Kind::Number, 10, 2},
         QStringLiteral("12345.675"),
         "N 12 2",
         12345.68,
         "N 8",
         12345.675,
         "NUMBER,12,02",
         12345.68},
        {{"Fecha", Kind::Date}, leapDay, "D 8 0", leapDay, "D 4", leapDay, "DATE,10,00", leapDay},
        {{"Hora", Kind::Time},
         QTime(23, 59, 58),
         "C 8 0",
         QStringLiteral("23:59:58"),
         "T 4",
         QTime(23, 59, 58),
         "TIME,8,00",
         QTime(23, 59, 58)},
        {{"Momento", Kind::DateTime}, stamp, "D 8 0", leapDay, "@ 8", stamp, "TIMESTAMP,19,00", stamp},
        {{"Activo", Kind::Logical}, true, "L 1 0", true, "L 1", true, "BOOL,1,00", true},
        {{"Texto", Kind::Memo}, memo, "M 10 0", memo, "M 74", memo, "CHAR,3000,00", memo},
        {{"Binario", Kind::Blob}, SomeBytes(), "B 10 0", SomeBytes(), "B 74", SomeBytes(), "", QVariant()},
    };
}

bool IsIntegral(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

// The type of the expected value, not of the one read, picks the comparison, so swapping the two
// arguments changes what is checked.
void ExpectSameValue(const QVariant& actual, const QVariant& expected, const QString& field)
{
    // The calls come from one loop, so without the field name a failure would not tell which
    // column it belongs to.
    SCOPED_TRACE(field.toStdString());
    if (expected.typeId() == QMetaType::Double) {
        // The tolerance grows with the value: for 12345.68 it is about 0.000012, small enough to
        // tell it from an unrounded 12345.675.
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(),
                    1e-9 * std::max(1.0, std::fabs(expected.toDouble())));
    } else if (IsIntegral(expected)) {
        // A double is accepted as the carrier of an integer, but a string holding the same digits
        // is not, though it would convert to the same number below.
        EXPECT_TRUE(IsIntegral(actual) || actual.typeId() == QMetaType::Double) << actual.typeName();
        EXPECT_EQ(actual.toLongLong(), expected.toLongLong());
    } else {
        // The message is cut to 80 characters so that a wrong 3000-character memo does not flood
        // the log.
        EXPECT_EQ(actual, expected) << actual.toString().left(80).toStdString();
    }
}

struct FormatCase {
    const char* name;
    TableFormat format;
    const char* file;
};

class KindsTest : public FilesTest, public ::testing::WithParamInterface<FormatCase>
{
protected:
    // Any format other than dBase and Paradox falls through to the text column, here and in Back;
    // a new format needs its own branch in both.
    static const char* Declared(const KindCase& c, TableFormat format)
    {
        return format == TableFormat::DBase ? c.dbase : format == TableFormat::Paradox ? c.paradox : c.text;
    }
    static QVariant Back(const KindCase& c, TableFormat format)
    {
        return format == TableFormat::DBase     ? c.dbaseBack
               : format == TableFormat::Paradox ? c.paradoxBack
                                                : c.textBack;
    }
};

// "type length" of each Paradox field, read by pxlib.
QStringList ParadoxTypes(const QString& fileName)
{
    // A type missing from this map comes out as "?", which matches no expected string and so fails
    // the comparison instead of passing unseen.
    static const QMap<int, QString> letters = {
        {pxfAlpha, "A"},   {pxfDate, "D"},     {pxfShort, "S"}, {pxfLong, "I"}, {pxfNumber, "N"},
        {pxfLogical, "L"}, {pxfMemoBLOb, "M"}, {pxfBLOb, "B"},  {pxfTime, "T"}, {pxfTimestamp, "@"}};
    pxdoc_t* doc = PX_new();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // list.
    EXPECT_EQ(PX_open_file(doc, QFile::encodeName(fileName).constData()), 0);
    QStringList types;
    for (int i = 0; i < PX_get_num_fields(doc); ++i) {
        const pxfield_t* f = PX_get_field(doc, i);
        // The length is what the field takes in the record. For a memo or blob that is 74: a
        // 64-byte leader and a 10-byte trailer.
        types.append(QStringLiteral("%1 %2").arg(letters.value(f->px_ftype, "?")).arg(f->px_flen));
    }
    PX_delete(doc);
    return types;
}

QStringList DbfreadTypes(const QString& fileName)
{
    QStringList types;
    // Each field arrives as an array of name, type letter, length and decimals; the name at index
    // 0 is left out here and checked by the name tests.
    for (const QJsonValue& field : ReadWithDbfread(fileName)["fields"].toArray()) {
        const QJsonArray f = field.toArray();
        types.append(QStringLiteral("%1 %2 %3").arg(f[1].toString()).arg(f[2].toInt()).arg(f[3].toInt()));
    }
    return types;
}

QStringList SchemaTypes(const QString& schemaFile)
{
    QStringList types;
    for (const QString& line : QString::fromLatin1(ReadAll(schemaFile)).split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(QLatin1String("Field"))) continue;
        // The piece before the first comma carries the field's name and is dropped; the next three
        // give for example "CHAR,40,00". A column name with a comma in it would shift them.
        const QStringList parts = line.split(QLatin1Char(','));
        types.append(parts.mid(1, 3).join(QLatin1Char(',')));
    }
    return types;
}

// All the accepted kinds go into one table of two rows, one with the values and one all null. The
// declaration is checked first through the independent reader, then the values through this
// layer's own.
TEST_P(KindsTest, DeclaredTypeAndValueReadBack)
{
    const TableFormat format = GetParam().format;
    QList<FieldDef> fields;
    Row values, nulls;
    QList<KindCase> cases;
    for (const KindCase& c : Cases()) {
        // A refused kind must stay out of the table, so the text table has 12 columns where the
        // others have 13. The filtered list is what later indexes refer to.
        if (*Declared(c, format) == '\0') continue;
        cases.append(c);
        fields.append(c.field);
        values.append(c.value);
        nulls.append(QVariant());
    }
    const QString file = path(QString::fromLatin1(GetParam().file));
    WriteTable(format, file, fields, {values, nulls});

    QStringList declared;
    if (format == TableFormat::DBase) declared = DbfreadTypes(file);
    if (format == TableFormat::Paradox) declared = ParadoxTypes(file);
    // The schema is a second file beside tipos.TXT, its extension in capitals like the table's.
    if (format == TableFormat::Text) declared = SchemaTypes(path("tipos.SCH"));
    // Fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(declared.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(declared[i], QString::fromLatin1(Declared(cases[i], format)))
            << cases[i].field.name.toStdString();

    const QList<Row> rows = ReadTable(format, file);
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < cases.size(); ++i) {
        ExpectSameValue(rows[0][i], Back(cases[i], format), cases[i].field.name);
        // An empty string also counts as blank, but a zero or a false in place of the null does
        // not.
        const bool blank = !rows[1][i].isValid() || rows[1][i] == QVariant(QString());
        EXPECT_TRUE(blank) << cases[i].field.name.toStdString() << ": "
                           << rows[1][i].toString().toStdString();
    }
}

const FormatCase formats[] = {
    {"DBase", TableFormat::DBase, "tipos.dbf"},
    {"Paradox", TableFormat::Paradox, "tipos.db"},
    {"Text", TableFormat::Text, "tipos.TXT"},
};

// The name ends the test's full name, as in Formats/KindsTest.DeclaredTypeAndValueReadBack/DBase,
// so one format can be run by filter. It must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, KindsTest, ::testing::ValuesIn(formats),
                         [](const auto& info) { return std::string(info.param.name); });

class NamesTest : public FilesTest
{
};

// The first two names both cut to NOMBRE_EMP, so the second gives up its last two characters for
// "_1". The fourth, valid as it stands, then finds NOMBRE_E_1 taken and becomes NOMBRE_E_2:
// earlier columns win. "Código Año" fits exactly, as ten characters and not as UTF-8 bytes.
TEST_F(NamesTest, DBaseNamesAreCutToTenUpperCaseAndKeptUnique)
{
    const QString file = path("nombres.dbf");
    auto writer = CreateTable(TableFormat::DBase, file,
                              {{"NOMBRE_EMPLEADO", Kind::String, 5},
                               {"nombre_empleado_2", Kind::String, 5},
                               {"Código Año", Kind::String, 5},
                               {"nombre_e_1", Kind::String, 5}});
    writer->Append({"a", "b", "c", "d"});
    writer->Commit();
    const QStringList expected = {"NOMBRE_EMP", "NOMBRE_E_1", "CÓDIGO_AÑO", "NOMBRE_E_2"};
    QStringList stored, read;
    // The names the writer reports must be those in the file, since a caller has only these to
    // learn what its columns became.
    for (const FieldDef& f : writer->Fields())
        stored.append(f.name);
    for (const QJsonValue& f : ReadWithDbfread(file)["fields"].toArray())
        read.append(f.toArray()[0].toString());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(read, expected);
}

// "Nombre del empleado de la" is exactly 25 characters. The second name differs from it only in
// the case of its first letter and still counts as a clash, so it is cut to 23 characters plus
// "_1". Case and spaces are kept; parentheses and "#" become underscores.
TEST_F(NamesTest, ParadoxNamesAreCutToTwentyFiveAndKeptUnique)
{
    const QString file = path("nombres.db");
    auto writer = CreateTable(TableFormat::Paradox, file,
                              {{"Nombre del empleado de la empresa", Kind::String, 5},
                               {"nombre del empleado de la empresa 2", Kind::String, 5},
                               {"Importe (neto) #1", Kind::String, 5}});
    writer->Append({"a", "b", "c"});
    writer->Commit();
    const QStringList expected = {"Nombre del empleado de la", "nombre del empleado de _1",
                                  "Importe _neto_ _1"};
    QStringList stored;
    for (const FieldDef& f : writer->Fields())
        stored.append(f.name);
    EXPECT_EQ(stored, expected);
    QList<FieldDef> fields;
    // The last argument receives the fields as the file declares them, independently of the
    // writer's own list.
    ReadTable(TableFormat::Paradox, file, &fields);
    QStringList read;
    for (const FieldDef& f : fields)
        read.append(f.name);
    EXPECT_EQ(read, expected);
}

} // namespace
} // namespace files::testing
