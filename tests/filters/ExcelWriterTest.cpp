// The spreadsheet writer: the exact bytes of its records, how a text becomes a label or a number in
// the regional format, where the texts of a page land (columns by position and width, rows by line
// spacing, pages one below the other, taken cells), the fonts, the limits of the sheet, a file that
// cannot be made, and whole reports saved through the preview and read back by xlrd.

#include "CommaLocale.h"
#include "FilterTest.h"
#include "GridReport.h"
#include "RunTool.h"
#include "support/Office.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrExcel.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

const TFont Arial(QStringLiteral("Arial"), 10);

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

// One record of the file: its type and data.
struct Record {
    quint16 type;
    QByteArray data;
};

QList<Record> records(const QByteArray& bytes)
{
    QList<Record> list;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const auto word = [&](qsizetype i) {
            return quint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        };
        const quint16 length = word(at + 2);
        list << Record{word(at), bytes.mid(at + 4, length)};
        at += 4 + length;
    }
    return list;
}

// A cell record read back: position, attribute bytes and its text or value.
struct Cell {
    quint16 type;
    int row, column, font, alignment;
    QString text;

    static Cell Of(const Record& r)
    {
        const auto word = [&](int i) { return int(quint8(r.data[i]) | (quint8(r.data[i + 1]) << 8)); };
        Cell c{r.type, word(0), word(2), quint8(r.data[5]) / 64, quint8(r.data[6]), QString()};
        if (r.type == 0x0004) c.text = QString::fromLatin1(r.data.mid(8, quint8(r.data[7])));
        if (r.type == 0x0002) c.text = QString::number(word(7));
        if (r.type == 0x0003) {
            double value;
            std::memcpy(&value, r.data.constData() + 7, 8);
            c.text = QString::number(value);
        }
        return c;
    }
};

QList<Cell> cells(const QByteArray& bytes)
{
    QList<Cell> list;
    for (const Record& r : records(bytes))
        if (r.type == 0x0002 || r.type == 0x0003 || r.type == 0x0004) list << Cell::Of(r);
    return list;
}

// A text record as the document filter hands it over: position in columns and rows, width in
// columns.
TJxQrTextRec textRec(double x, double y, double width, const char* text,
                     TAlignment alignment = taLeftJustify, const TFont& font = Arial)
{
    return TextRec(x, y, width, 1, alignment, QString::fromUtf8(text), font);
}

// What xlrd reads from a worksheet file: {"biff": version, "codepage": number, "cells": [[row, column,
// type, value]...]} (type 1 text, 2 number), or {"error": ...}. The file's own code page decides how
// its letters read, as for a user: xlrd refuses letters beyond ASCII when the file names none.
QJsonObject readWithXlrd(const QString& file)
{
    const QString script =
        QStringLiteral("import sys, json, xlrd\n"
                       "try:\n"
                       "    book = xlrd.open_workbook(sys.argv[1])\n"
                       "    sheet = book.sheet_by_index(0)\n"
                       "    cells = [[r, c, sheet.cell(r, c).ctype, sheet.cell(r, c).value]\n"
                       "             for r in range(sheet.nrows) for c in range(sheet.ncols)\n"
                       "             if sheet.cell(r, c).ctype != xlrd.XL_CELL_EMPTY]\n"
                       "    print(json.dumps({'biff': book.biff_version, 'codepage': book.codepage,\n"
                       "                      'cells': cells}))\n"
                       "except Exception as e:\n"
                       "    print(json.dumps({'error': repr(e)}))\n");
    const QString out = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

class ExcelWriterTest : public FilterTest
{
protected:
    // A page of records written with the settings in force; the file's cells.
    QByteArray SavePage(const QList<TJxQrTextRec>& recs, const char* name = "page.xls")
    {
        const QString file = Path(name);
        TJxQRExcelFilter filter(file);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        for (const TJxQrTextRec& rec : recs)
            filter.WriteTextItem(rec);
        filter.EndPage();
        filter.Finish();
        return ReadFileBytes(file);
    }
};

TEST_F(ExcelWriterTest, RecordBytes)
{
    const TFont times(QStringLiteral("Times New Roman"), 12, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    EXPECT_EQ(TJxQRExcelFilter::FontRecord(FontAttribOf(Arial)), hex("31000A00C800000005") + "Arial");
    EXPECT_EQ(TJxQRExcelFilter::FontRecord(FontAttribOf(times)),
              hex("31001400F0000F000F") + "Times New Roman");
    EXPECT_EQ(TJxQRExcelFilter::WriteRecord(0x0809, 6, {0, 0x10, 0}), hex("09080600000010000000"));

    const QString longText(300, u'x');
    const struct {
        const char* what;
        int row, column;
        quint8 font, alignment;
        QString text;
        quint8 kind;
        QByteArray expected;
    } cases[] = {
        {"label", 2, 0, 0, 0, QStringLiteral("Name"), 0, hex("04000C000200000000000004") + "Name"},
        {"label of Windows-1252 bytes", 1, 1, 0, 0, QStringLiteral("Peña €"), 0,
         hex("04000E000100010000000006") + "Pe\xF1"
                                           "a \x80"},
        // An INTEGER cell holds 16 bits without sign.
        {"integer", 2, 6, 64, 3, QStringLiteral("1234"), 1, hex("0200090002000600004003D204")},
        {"integer with blanks", 0, 0, 0, 0, QStringLiteral(" 65535 "), 1, hex("0200090000000000000000FFFF")},
        {"number", 4, 0, 0, 0, QStringLiteral("1234.56"), 2, hex("03000F00040000000000000AD7A3703D4A9340")},
        {"negative integer as number", 0, 0, 0, 0, QStringLiteral("-7"), 1,
         hex("03000F00000000000000000000000000001CC0")},
        {"integer above 16 bits as number", 0, 0, 0, 0, QStringLiteral("70000"), 1,
         hex("03000F0000000000000000000000000017F140")},
        {"thousands are not part of the value", 0, 0, 128, 2, QStringLiteral("1,234"), 1,
         hex("0200090000000000008002D204")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TJxQRExcelFilter::CellRecord(c.row, c.column, c.font, c.alignment, c.text, c.kind).toHex(' '),
            c.expected.toHex(' '))
            << c.what;

    const QByteArray cut = TJxQRExcelFilter::CellRecord(0, 0, 0, 0, longText, 0);
    EXPECT_EQ(cut.left(4), hex("04000701"));
    EXPECT_EQ(quint8(cut[11]), 255);
    EXPECT_EQ(cut.mid(12), QByteArray(255, 'x'));
}

TEST_F(ExcelWriterTest, TextsThatReadAsNumbers)
{
    const struct {
        const char* text;
        int kind;
    } pointCases[] = {
        {"1234", 1},       {"1,234.56", 2},   {" -7 ", 1},  {"+3.5e2", 2}, {".5", 2}, {"1E5", 1},
        {"2147483647", 1}, {"2147483648", 0}, {"12.5%", 0}, {"abc", 0},    {"", 0},   {"1.2.3", 0},
        {"e5", 0},         {"1e", 0},         {"-", 0},     {"001234", 1}, {"٣", 0},
    };
    for (const auto& c : pointCases)
        EXPECT_EQ(TJxQRExcelFilter::CellKindOf(QString::fromUtf8(c.text), nullptr), c.kind) << c.text;

    CommaLocale comma;
    ASSERT_TRUE(comma.Ok()) << "the es_ES locale could not be made (localedef, package locales)";
    const struct {
        const char* text;
        int kind;
        QByteArray cell;
    } commaCases[] = {
        {"1.234,56", 2, hex("03000F00000000000000000AD7A3703D4A9340")},
        {"1.234", 1, hex("0200090000000000000000D204")},
        {"12,5%", 0, hex("04000D000000000000000005") + "12,5%"},
        {"3000000000", 0, hex("04001200000000000000000A") + "3000000000"},
        {"-7", 1, hex("03000F00000000000000000000000000001CC0")},
        {"1.234.567", 1, hex("03000F00000000000000000000000087D63241")},
    };
    for (const auto& c : commaCases) {
        const quint8 kind = TJxQRExcelFilter::CellKindOf(QString::fromUtf8(c.text), nullptr);
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(TJxQRExcelFilter::CellRecord(0, 0, 0, 0, QString::fromUtf8(c.text), kind).toHex(' '),
                  c.cell.toHex(' '))
            << c.text;
    }
}

// While a text block is open its control decides how a number is written: by the field type of a
// data text, else by its tag.
TEST_F(ExcelWriterTest, TheControlOfATextBlockDecidesTheKindOfANumber)
{
    db::TMemoryDataSet set;
    set.AddFieldDef(QStringLiteral("entero"), db::TFieldType::ftInteger);
    set.AddFieldDef(QStringLiteral("real"), db::TFieldType::ftFloat);
    set.AddFieldDef(QStringLiteral("texto"), db::TFieldType::ftString, 10);
    set.CreateDataSet();
    TQRBand band(nullptr, rbDetail);
    const auto dbText = [&](const char* field, int tag) {
        auto* text = new TQRDBText(&band);
        text->SetDataSet(&set);
        text->SetDataField(QString::fromLatin1(field));
        text->SetTag(tag);
        return text;
    };
    auto* label = new TQRLabel(&band);
    const struct {
        const char* what;
        QObject* control;
        const char* text;
        int kind;
    } cases[] = {
        {"integer field", dbText("entero", 0), "12.5", 1},
        {"float field", dbText("real", 0), "12", 2},
        {"string field", dbText("texto", 0), "12", 0},
        {"string field tagged integer", dbText("texto", -1000), "12", 1},
        {"integer field tagged number", dbText("entero", -2000), "12", 2},
        {"label", label, "12", 0},
        {"not a number whatever the field", dbText("entero", -1000), "doce", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TJxQRExcelFilter::CellKindOf(QString::fromLatin1(c.text), c.control), c.kind) << c.what;
    label->SetTag(-2000);
    EXPECT_EQ(TJxQRExcelFilter::CellKindOf(QStringLiteral("12"), label), 2);
}

// The lines of a rich text arrive as texts of a block: its control's tag decides how numbers are
// written, and a text after the block is judged by itself again. Without the setting nothing of the
// rich text is written.
TEST_F(ExcelWriterTest, TheLinesOfARichText)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    auto* rich = new TQRRichText(band);
    rich->SetSize(100, 50, 1000, 100);
    const auto save = [&](int tag) {
        rich->SetTag(tag);
        const QString file = Path("rich.xls");
        {
            TJxQRExcelFilter filter(file);
            filter.Attach(&report, nullptr);
            filter.Start(2100, 2970, Arial);
            filter.NewPage();
            filter.WriteRichText(*rich, QImage(300, 100, QImage::Format_RGB32),
                                 QByteArray("{\\rtf1\\ansi 12\\par 3.5\\par doce}"), 100, 50, false);
            filter.TextOut(100, 2000, Arial, clNone, taLeftJustify, QStringLiteral("12"));
            filter.EndPage();
            filter.Finish();
        }
        QStringList got;
        for (const Cell& c : cells(ReadFileBytes(file)))
            got << QStringLiteral("%1 %2").arg(c.type).arg(c.text);
        return got;
    };
    EXPECT_EQ(save(-2000), (QStringList{"3 12", "3 3.5", "4 doce", "2 12"}));
    EXPECT_EQ(save(-1000), (QStringList{"2 12", "3 3.5", "4 doce", "2 12"}));
    EXPECT_EQ(save(0), (QStringList{"4 12", "4 3.5", "4 doce", "2 12"}));
    GlobalExportSettings->Excel().SetExportRichText(false);
    EXPECT_EQ(save(0), QStringList{"2 12"});
}

TEST_F(ExcelWriterTest, AnEmptyReportHoldsTheStartFontOnly)
{
    const QString file = Path("empty.xls");
    {
        TJxQRExcelFilter filter(file);
        filter.Start(2100, 2970, Arial);
        filter.Finish();
    }
    EXPECT_EQ(ReadFileBytes(file).toHex(' '),
              (hex("09080600000010000000") + hex("42000200E404") + hex("00020A0000000000000000000000") +
               hex("31000A00C800000005") + "Arial" + hex("0A000000"))
                  .toHex(' '));
    const QJsonObject xlrd = readWithXlrd(file);
    EXPECT_FALSE(xlrd.contains(QLatin1String("error")))
        << xlrd.value(QLatin1String("error")).toString().toStdString();
    EXPECT_EQ(xlrd.value(QLatin1String("cells")).toArray().size(), 0);
    EXPECT_EQ(xlrd.value(QLatin1String("codepage")).toInt(), 1252);
}

// Letters beyond ASCII read back as themselves, in labels and in a font's name.
TEST_F(ExcelWriterTest, LettersOfTheCodePageReadBackWithXlrd)
{
    const TFont accented(QStringLiteral("Bitstream Verá"), 10);
    SavePage({textRec(10, 1, 5, "Año"), textRec(30, 1, 5, "Dirección", taLeftJustify, accented),
              textRec(10, 3, 5, "Peña Ñúñez")},
             "letras.xls");
    const QJsonObject xlrd = readWithXlrd(Path("letras.xls"));
    ASSERT_FALSE(xlrd.contains(QLatin1String("error")))
        << xlrd.value(QLatin1String("error")).toString().toStdString();
    QStringList texts;
    for (const QJsonValue& v : xlrd.value(QLatin1String("cells")).toArray())
        texts << v.toArray()[3].toString();
    EXPECT_EQ(texts, (QStringList{"Año", "Dirección", "Peña Ñúñez"}));
}

// One page: columns from the order of the positions widened by their widest texts, the line's row,
// fonts, alignment bytes, the kinds of cell, a taken cell, and an empty text.
TEST_F(ExcelWriterTest, WhereTheTextsOfAPageLand)
{
    const TFont times(QStringLiteral("Times New Roman"), 12);
    const QByteArray bytes = SavePage({
        textRec(10, 3.2, 5, "Name"),
        textRec(90, 3.4, 7, "1234.56"),
        textRec(40, 2.9, 2, "1234", taRightJustify, times), // X moves by 2 - 4 / 8.43 to 41.5
        textRec(10, 5, 1, "taken"),
        textRec(10, 5, 1, "moves right"),
        textRec(10, 5, 1, ""),
        textRec(100, 5, 1, "centred", taCenter),
    });
    const QList<Record> list = records(bytes);
    ASSERT_GE(list.size(), 6);
    EXPECT_EQ(list[3].type, 0x0031);
    EXPECT_EQ(list[4].type, 0x0031) << "the second font";
    EXPECT_EQ(list[5].type, 0x0002) << "cells after the fonts";
    EXPECT_EQ(list.last().type, 0x000A);

    const QList<Cell> got = cells(bytes);
    const struct {
        quint16 type;
        int row, column, font, alignment;
        const char* text;
    } expected[] = {
        // First line (2.9, 3.2 and 3.4 all round to 3): row 2 with one blank row before. Positions
        // 10, 42 and 90 of widths 5, 2 and 7 start columns 0, 6 and 9; the centred text's position
        // (100 + 0.5 - 3.5 / 8.43) starts after all three.
        {0x0002, 2, 6, 1, 3, "1234"},  {0x0004, 2, 0, 0, 0, "Name"},        {0x0003, 2, 9, 0, 0, "1234.56"},
        {0x0004, 4, 0, 0, 0, "taken"}, {0x0004, 4, 1, 0, 0, "moves right"}, {0x0004, 4, 17, 0, 2, "centred"},
    };
    ASSERT_EQ(got.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Cell& c = got[qsizetype(i)];
        EXPECT_EQ(c.type, expected[i].type) << i;
        EXPECT_EQ(c.row, expected[i].row) << i;
        EXPECT_EQ(c.column, expected[i].column) << i;
        EXPECT_EQ(c.font, expected[i].font) << i;
        EXPECT_EQ(c.alignment, expected[i].alignment) << i;
        EXPECT_EQ(c.text, QString::fromLatin1(expected[i].text)) << i;
    }

    // Alignment bytes only with the setting, and never in column 0.
    GlobalExportSettings->Excel().SetSetCellAttributes(false);
    for (const Cell& c : cells(SavePage({textRec(10, 1, 1, "a"), textRec(20, 1, 1, "b", taRightJustify)})))
        EXPECT_EQ(c.alignment, 0) << c.text.toStdString();
    GlobalExportSettings->Excel().SetSetCellAttributes(true);
    EXPECT_EQ(cells(SavePage({textRec(20, 1, 1, "b", taRightJustify)}))[0].alignment, 0);
}

TEST_F(ExcelWriterTest, FiveFontsGiveFourFontRecordsAndTheFifthShowsInTheFirst)
{
    QList<TJxQrTextRec> recs;
    const char* names[] = {"Arial", "Courier New", "Times New Roman", "Verdana", "Tahoma"};
    for (int i = 0; i < 5; ++i)
        recs << textRec(10 * i, 1, 1, names[i], taLeftJustify, TFont(QString::fromLatin1(names[i]), 10));
    // The start font's key is found again whatever the case of its name.
    recs << textRec(60, 1, 1, "arial", taLeftJustify, TFont(QStringLiteral("ARIAL"), 10));
    const QByteArray bytes = SavePage(recs);
    int fonts = 0;
    for (const Record& r : records(bytes))
        fonts += r.type == 0x0031;
    EXPECT_EQ(fonts, 4);
    QList<int> indexes;
    for (const Cell& c : cells(bytes))
        indexes << c.font;
    EXPECT_EQ(indexes, (QList<int>{0, 1, 2, 3, 0, 0}));
    EXPECT_EQ(TJxQRExcelFilter::FontKey(QStringLiteral("Arial"), 10, fsBold | fsItalic),
              QStringLiteral("Arial 10 Bold Italic"));
}

// Rows of the line spacings across two pages, through TextOut: the rows keep counting from page to
// page; with lsActual a text of page 2 lies its own row plus the rows of a page lower.
TEST_F(ExcelWriterTest, RowsFollowTheLineSpacingAndThePages)
{
    const QSizeF cell = TJxQRGridFilter::CellOf(Arial);
    const int rowsPerPage = int(std::nearbyint(2970 * TQRPrinter::Factor / cell.height()));
    const double lineY = 10 * cell.height() / TQRPrinter::Factor; // row 10 of the page
    const struct {
        TTextLineSpacing spacing;
        QList<int> rows;
    } cases[] = {
        {lsNoBlank, {1, 2, 3, 4}},
        {lsOneBlank, {2, 4, 6, 8}},
        {lsFiveBlank, {6, 12, 18, 24}},
        {lsActual, {10, 20, 10 + rowsPerPage, 20 + rowsPerPage}},
    };
    for (const auto& c : cases) {
        GlobalExportSettings->Excel().SetLineSpacing(c.spacing);
        const QString file = Path("rows.xls");
        {
            TJxQRExcelFilter filter(file);
            filter.Start(2100, 2970, Arial);
            for (int page = 0; page < 2; ++page) {
                filter.NewPage();
                filter.TextOut(100, lineY, Arial, clNone, taLeftJustify, QStringLiteral("uno"));
                filter.TextOut(500, lineY, Arial, clNone, taLeftJustify, QStringLiteral("same line"));
                filter.TextOut(100, 2 * lineY, Arial, clNone, taLeftJustify, QStringLiteral("dos"));
                filter.EndPage();
            }
            filter.Finish();
        }
        QList<int> rows;
        for (const Cell& cellRead : cells(ReadFileBytes(file)))
            if (!rows.contains(cellRead.row)) rows << cellRead.row;
        EXPECT_EQ(rows, c.rows) << c.spacing;
    }
}

// Rows and columns beyond the sheet are not wrapped onto earlier ones: those texts are left out and
// the save says so once.
TEST_F(ExcelWriterTest, TextsBeyondTheSheetAreLeftOutAndReported)
{
    QStringList reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter*, const QString& message) {
        reported << message;
    };
    GlobalExportSettings->Excel().SetLineSpacing(lsNoBlank);
    QList<TJxQrTextRec> recs;
    for (int line = 1; line <= 16390; ++line)
        recs << textRec(0, line, 0, "x");
    for (int column = 0; column < 260; ++column)
        recs << textRec(0, 1, 0, "y"); // all on one cell: each moves right
    const QByteArray bytes = SavePage(recs, "big.xls");
    int maxRow = 0, maxColumn = 0;
    for (const Cell& c : cells(bytes)) {
        maxRow = std::max(maxRow, c.row);
        maxColumn = std::max(maxColumn, c.column);
    }
    EXPECT_EQ(maxRow, TJxQRExcelFilter::MaxRow);
    EXPECT_EQ(maxColumn, TJxQRExcelFilter::MaxColumn);
    // Lines 16384 to 16390 and the texts pushed past column 255 on row 1.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QStringLiteral("The worksheet holds at most 16384 rows and 256 columns: 12 texts "
                                          "beyond them were left out."));
    const QJsonObject xlrd = readWithXlrd(Path("big.xls"));
    EXPECT_FALSE(xlrd.contains(QLatin1String("error")))
        << xlrd.value(QLatin1String("error")).toString().toStdString();
    EXPECT_EQ(xlrd.value(QLatin1String("cells")).toArray().size(), 16383 + 255);
}

TEST_F(ExcelWriterTest, AFileThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    ExpectTargetsThatCannotBeCreatedAreReported<TJxQRExcelFilter>(dir, QStringLiteral("xls"));

    EmployeeReport employees;
    ExpectAPreviewSaveIntoAMissingFolderIsReported(employees.report, FilterClass<TJxQRExcelFilter>(), dir);

    // A save that breaks off before its end leaves the older file whole and no other.
    ExpectABrokenSaveKeepsTheOlderFile<TJxQRExcelFilter>(dir, QStringLiteral("kept.xls"));
}

class ExcelReportTest : public ExcelWriterTest
{
protected:
    EmployeeReport employees;
};

// The whole report saved through the preview, as xlrd reads it: a header line and one line per
// employee, each page below the previous one; codes and salaries numbers, names text in their
// Windows-1252 letters; each field in one column.
TEST_F(ExcelReportTest, TheSavedWorksheetReadsBackWithXlrd)
{
    SaveThroughThePreview(employees.report, FilterClass<TJxQRExcelFilter>(),
                          QStringLiteral("Microsoft Excel Worksheet (*.xls)"), Path("sueldos"));
    const QString file = Path("sueldos.xls");
    CopyForALook(file, QStringLiteral("excel-demo.xls"));
    const QJsonObject book = readWithXlrd(file);
    ASSERT_FALSE(book.contains(QLatin1String("error")))
        << book.value(QLatin1String("error")).toString().toStdString();
    // BIFF 2, as xlrd names it (20 or 21 by what it guesses of the writer).
    EXPECT_GE(book.value(QLatin1String("biff")).toInt(), 20);
    EXPECT_LE(book.value(QLatin1String("biff")).toInt(), 21);

    QMap<int, QMap<int, QJsonValue>> rows; // row, column, value
    QMap<int, QMap<int, int>> types;
    for (const QJsonValue& v : book.value(QLatin1String("cells")).toArray()) {
        const QJsonArray c = v.toArray();
        rows[c[0].toInt()][c[1].toInt()] = c[3];
        types[c[0].toInt()][c[1].toInt()] = c[2].toInt();
    }
    int headers = 0, employeesRead = 0, previous = -1;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        EXPECT_EQ(row.key() % 2, 0) << "one blank row before each line: " << row.key();
        EXPECT_GT(row.key(), previous);
        previous = row.key();
        ASSERT_EQ(row->size(), 3) << row.key();
        const QList<int> columns = row->keys();
        EXPECT_EQ(columns, (QList<int>{0, 1, 2})) << row.key();
        if (row->value(0).isString()) {
            EXPECT_EQ(row->value(0).toString(), QStringLiteral("Código"));
            EXPECT_EQ(row->value(2).toString(), QStringLiteral("Sueldo"));
            ++headers;
            continue;
        }
        ++employeesRead;
        const int code = row->value(0).toInt();
        EXPECT_EQ(code, employeesRead);
        EXPECT_EQ(types[row.key()][0], 2) << "a number";
        EXPECT_EQ(row->value(1).toString(), EmployeeReport::NameOf(code));
        EXPECT_EQ(types[row.key()][1], 1) << "text";
        EXPECT_EQ(types[row.key()][2], 2) << "a number";
        EXPECT_DOUBLE_EQ(row->value(2).toDouble(), EmployeeReport::SalaryOf(code));
    }
    EXPECT_EQ(employeesRead, EmployeeReport::Rows);
    EXPECT_GE(headers, 3) << "a header on each page";
}

// LibreOffice, when it is installed, opens the file as a spreadsheet and finds the same values.
TEST_F(ExcelReportTest, LibreOfficeOpensTheWorksheet)
{
    const QString soffice = OfficeProgram();
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed on this machine";
    const QString program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).path();
    if (!QFileInfo::exists(program + QStringLiteral("/libsclo.so")))
        GTEST_SKIP() << "LibreOffice is installed without Calc (package libreoffice-calc-nogui)";
    TQRPreviewForm form(employees.report);
    form.SaveTo(FilterClass<TJxQRExcelFilter>(), Path("sueldos.xls"));
    QString error;
    const QString converted =
        ConvertWithOffice(Path("sueldos.xls"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                          Path("csv"), &error);
    ASSERT_FALSE(converted.isEmpty()) << error.toStdString();
    const QString csv = QString::fromUtf8(ReadFileBytes(converted));
    // The header and employee lines, each field in its column, the salaries as numbers.
    const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Código,Nombre,Sueldo"))) << csv.left(400).toStdString();
    for (int code : {1, 2, EmployeeReport::Rows})
        EXPECT_TRUE(lines.contains(QStringLiteral("%1,%2,%3")
                                       .arg(code)
                                       .arg(EmployeeReport::NameOf(code))
                                       .arg(EmployeeReport::SalaryOf(code))))
            << code << "\n"
            << csv.left(400).toStdString();
}

} // namespace
