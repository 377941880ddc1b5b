// The ASCII text table: the data file and its schema file byte for byte, reading both forms back,
// and malformed schemas and rows.

#include "FilesFixture.h"

#include "platform/vcl/Ansi.h"

namespace files::testing
{
namespace
{

// Checks the text table format of the table reader and writer in both directions. One test writes
// a table, compares the two files on disk with literal bytes, then reads the same data file back,
// so a writer and reader that share a mistake still fail. Others feed hand-written schema and data
// files to the reader, in the fixed form and in a table of malformed cases. Each test works on
// files named through path(), and a schema shares the base name of its data file.
class TextTableTest : public FilesTest
{
};

TEST_F(TextTableTest, DataFileAndSchemaAsTheBdeLaysThemOut)
{
    // The base name turns up again in the [EMPLEADOS] section and in the name of the schema file.
    const QString file = path("EMPLEADOS.TXT");
    WriteTable(
        TableFormat::Text, file,
        {{"Código", Kind::Integer},
         {"Nombre", Kind::String, 20},
         {"Salario", Kind::Number, 8, 2},
         {"Ingreso", Kind::Date},
         {"Activo", Kind::Logical},
         {"Nota", Kind::Memo}},
        {{7, QStringLiteral("Peña \"el Niño\""), 1520.5, QDate(2001, 3, 9), true, QStringLiteral("ñ€")},
         {8, QVariant(), QVariant(), QVariant(), false, QStringLiteral("dos\r\nlíneas")}});

    // Strings are quoted with inner quotes doubled, 1520.5 is padded to the two declared decimals,
    // and dates go month first. Nulls leave nothing between the commas, not even quotes. ToAnsi is
    // needed because the comparison is by bytes and the literals hold accents and a euro sign.
    const QByteArray expectedData =
        vcl::ToAnsi(QStringLiteral("7,\"Peña \"\"el Niño\"\"\",1520.50,03/09/2001,T,\"ñ€\"\r\n"
                                   "8,,,,F,\"dos\r\nlíneas\"\r\n"));
    EXPECT_EQ(ReadAll(file), expectedData);
    // The last number of a field line is its offset, the sum of the widths before it: 0, 11,
    // 11+20=31, 31+10=41, 41+10=51, 51+1=52. The memo is declared as CHAR, and its width 11 equals
    // the length of "dos\r\nlíneas", the longer of the two values.
    const QByteArray expectedSchema = vcl::ToAnsi(QStringLiteral("[EMPLEADOS]\r\n"
                                                                 "FILETYPE = VARYING\r\n"
                                                                 "CHARSET = ascii\r\n"
                                                                 "DELIMITER = \"\r\n"
                                                                 "SEPARATOR = ,\r\n"
                                                                 "Field1 = Código,LONGINT,11,00,00\r\n"
                                                                 "Field2 = Nombre,CHAR,20,00,11\r\n"
                                                                 "Field3 = Salario,NUMBER,10,02,31\r\n"
                                                                 "Field4 = Ingreso,DATE,10,00,41\r\n"
                                                                 "Field5 = Activo,BOOL,1,00,51\r\n"
                                                                 "Field6 = Nota,CHAR,11,00,52\r\n"));
    EXPECT_EQ(ReadAll(path("EMPLEADOS.SCH")), expectedSchema);

    QList<FieldDef> fields;
    // The second row holds a line end inside quotes, so the reader must not split the file at each
    // CRLF: two rows are expected, not three.
    const QList<Row> rows = ReadTable(TableFormat::Text, file, &fields);
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0].name, QStringLiteral("Código"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Peña \"el Niño\""));
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 1520.5);
    EXPECT_EQ(rows[0][3].toDate(), QDate(2001, 3, 9));
    EXPECT_EQ(rows[0][5].toString(), QStringLiteral("ñ€"));
    // A null comes back as an invalid QVariant, distinct from an empty string.
    EXPECT_FALSE(rows[1][1].isValid());
    EXPECT_EQ(rows[1][4].toBool(), false);
    EXPECT_EQ(rows[1][5].toString(), QStringLiteral("dos\r\nlíneas"));
}

TEST_F(TextTableTest, ReadsTheFixedForm)
{
    // No separator or delimiter is declared: values are cut by offset and width, here 0 to 20, 20
    // to 50 and 50 to 60. The keys are in mixed case and have no blanks around the equals sign,
    // unlike the ones the writer produces.
    WriteAll(path("fijo.sch"), "[FIJO]\r\nFiletype=Fixed\r\nCharSet=ascii\r\n"
                               "Field1=Customer No,Float,20,04,00\r\nField2=Name,Char,30,00,20\r\n"
                               "Field3=First Contact,Date,10,00,50\r\n");
    WriteAll(path("fijo.txt"), "           1221.0000Kauai Dive Shoppe             04/03/1994\r\n"
                               "           1231.0000Unisco                        02/28/1994\r\n");
    QList<FieldDef> fields;
    const QList<Row> rows = ReadTable(TableFormat::Text, path("fijo.txt"), &fields);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(fields[1].name, QStringLiteral("Name"));
    EXPECT_EQ(fields[0].kind, Kind::Float);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 1221.0);
    // The 17 characters sit in a column of 30, so the padding blanks must be dropped.
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Kauai Dive Shoppe"));
    // 02/28/1994 can be read month first only, which settles the order.
    EXPECT_EQ(rows[1][2].toDate(), QDate(1994, 2, 28));
}

TEST_F(TextTableTest, BinaryColumnIsRefusedAndNothingIsWritten)
{
    // The refused column comes second, so a valid first column must not lead to a file being left
    // behind.
    const QString message = FailureOf([&] {
        CreateTable(TableFormat::Text, path("foto.txt"), {{"Id", Kind::Integer}, {"Foto", Kind::Blob}});
    });
    EXPECT_TRUE(message.contains(QStringLiteral("columna binaria Foto"))) << message.toStdString();
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();
}

struct BadText {
    // Becomes the suffix of the test name, so it must be unique and hold letters, digits or
    // underscores.
    const char* name;
    const char* schema; // null: no schema file
    const char* data;
    // A part of the message in UTF-8, not the whole of it.
    const char* expected;
};

class MalformedText : public FilesTest, public ::testing::WithParamInterface<BadText>
{
};

TEST_P(MalformedText, GivesAClearErrorNamingTheFile)
{
    // A null schema writes no file, which is how the missing schema case arises.
    if (GetParam().schema) WriteAll(path("mala.sch"), GetParam().schema);
    WriteAll(path("mala.txt"), GetParam().data);
    const QString message = FailureOf([&] { ReadTable(TableFormat::Text, path("mala.txt")); });
    // The data file must be named even when the fault lies in the schema.
    EXPECT_TRUE(message.contains(QStringLiteral("mala.txt"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().expected))) << message.toStdString();
}

// Two columns, A at offset 0 with width 5 and B at offset 5. The cases that use it go wrong in
// their rows.
const char* goodSchema = "[MALA]\r\nFILETYPE = VARYING\r\nDELIMITER = \"\r\nSEPARATOR = ,\r\n"
                         "Field1 = A,CHAR,5,00,00\r\nField2 = B,DATE,10,00,05\r\n";

const BadText badTexts[] = {
    {"MissingSchema", nullptr, "\"x\",01/01/2000\r\n", "falta su archivo de esquema mala.sch"},
    {"UnknownFileType", "[MALA]\r\nFILETYPE = CSV\r\nField1 = A,CHAR,5,00,00\r\n", "", "FILETYPE"},
    {"UnknownFieldType", "[MALA]\r\nFILETYPE = VARYING\r\nField1 = A,MONEY,5,00,00\r\n", "",
     "campo no válido"},
    {"GapInFieldNumbers", "[MALA]\r\nFILETYPE = VARYING\r\nField2 = A,CHAR,5,00,00\r\n", "", "sin huecos"},
    {"TooFewValues", goodSchema, "\"x\",01/01/2000\r\n\"y\"\r\n",
     "la línea 2 tiene 1 valores y el esquema 2"},
    {"BadDate", goodSchema, "\"x\",31/31/2000\r\n",
     "valor no válido «31/31/2000» en el campo B de la línea 1"},
    {"UnclosedQuote", goodSchema, "\"x,01/01/2000\r\n", "no cierra sus comillas"},
};

// The lambda names the instances after their case, as in
// GivesAClearErrorNamingTheFile/MissingSchema, instead of by index.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedText, ::testing::ValuesIn(badTexts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace files::testing
