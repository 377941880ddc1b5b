/*
 * Collects a report's texts and writes them as one worksheet of binary records. Start works out
 * the units that ConvertX and ConvertY divide by, and BeginDocument opens the output and writes
 * the head records. During a page WriteTextItem gathers the texts in order of position and notes
 * how wide each horizontal position is; EndPage needs that complete picture to turn positions into
 * cells, whose bytes pile up in FCells. EndDocument then writes fonts, cells and the end record in
 * one go, because the font list is complete only at that point. Column positions are forgotten
 * after each page, while fonts, cell bytes and taken cells last for the whole document.
 */
#include "filters/JxQrExcel.h"

#include "filters/JxQrConsts.h"
#include "platform/db/DataSet.h"
#include "platform/report/Expr.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"

#include <QIODevice>
#include <QtEndian>

#include <clocale>
#include <cmath>
#include <cstring>

namespace
{

enum : quint16 {
    BOFRecord = 0x0809,
    CodePageRecord = 0x0042,
    DimensionsRecord = 0x0200,
    FontRecordType = 0x0031,
    LabelRecord = 0x0004,
    IntegerRecord = 0x0002,
    NumberRecord = 0x0003,
    EOFRecord = 0x000A,
};

// Labels and font names are Windows-1252 bytes; strict readers refuse letters beyond ASCII in a
// file that does not say so.
constexpr quint16 WindowsLatin1 = 1252;

// Columns are as wide as this many letters "W".
constexpr double ColumnLetters = 8.43;
// This is 2^31 - 1. CellKindOf makes a label of anything larger, so 2147483647 can still be a
// numeric cell while 2147483648 stays text.
constexpr double MaxCellValue = 2147483647.0;
// The font index has two bits in a cell's font byte, which leaves room for the indexes 0 to 3.
constexpr int MaxFonts = 4;

const TJxQRExcelSettings& excelSettings()
{
    return FormatSettings(&TJxQRExportSettings::Excel);
}

// The regional separators, as the report engine writes numbers with them.
QChar thousandSeparator()
{
    const lconv* conv = std::localeconv();
    if (conv && conv->thousands_sep && *conv->thousands_sep) return QChar::fromLatin1(*conv->thousands_sep);
    // The plain C locale has an empty thousands separator. The fallback is picked so that it
    // differs from the decimal separator; otherwise withoutThousands would strip the decimal sign
    // and turn 1,5 into 15.
    return qr::DecimalSeparator() == u',' ? QChar(u'.') : QChar(u',');
}

// Takes out every occurrence without checking the grouping: with a comma as separator,
// "1,234,567.5" becomes "1234567.5".
QString withoutThousands(const QString& text)
{
    return ReplaceString(text, QString(thousandSeparator()), QString());
}

// Accepts ASCII digits alone. QChar's own test also takes the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Blanks around it, an optional sign, digits with at most one decimal separator, an optional
// exponent.
bool readsAsNumber(const QString& text, double& value, bool& hasDecimal)
{
    const QString s = text.trimmed();
    const QChar decimal = qr::DecimalSeparator();
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    // Digits before and after the separator share one count, so "5." and ".5" pass while a lone
    // sign or separator fails.
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    hasDecimal = i < n && s[i] == decimal;
    if (hasDecimal) {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != n) return false;
    QString plain = s;
    if (hasDecimal) plain.replace(decimal, u'.');
    bool ok = false;
    value = plain.toDouble(&ok);
    // An exponent too large for a double, as in "1e999", ends here as text.
    return ok && std::isfinite(value);
}

// Low byte first, whatever the host's byte order: 0x0809 goes out as 09 08.
void putWord(QByteArray& bytes, quint16 word)
{
    bytes.append(static_cast<char>(word & 0xFF));
    bytes.append(static_cast<char>(word >> 8));
}

// Writes the record head and the 7 data bytes that all cell kinds share: row 2, column 2 and three
// attribute bytes. The length must cover these plus what the caller appends: 7 + 2 = 9 for an
// integer, 7 + 8 = 15 for a double, 7 + 1 + n for a label of n bytes.
QByteArray cellHead(quint16 type, quint16 length, int row, int column, quint8 fontByte, quint8 alignment)
{
    QByteArray bytes = TJxQRExcelFilter::WriteRecord(type, length);
    putWord(bytes, static_cast<quint16>(row));
    putWord(bytes, static_cast<quint16>(column));
    bytes.append('\0');
    bytes.append(static_cast<char>(fontByte));
    bytes.append(static_cast<char>(alignment));
    return bytes;
}

QByteArray labelCell(int row, int column, quint8 fontByte, quint8 alignment, const QString& text)
{
    // The length is stored in one byte, so the text is cut to 255 bytes, after the conversion
    // because the limit counts bytes.
    const QByteArray ansi = vcl::ToAnsi(text).left(255);
    QByteArray bytes =
        cellHead(LabelRecord, static_cast<quint16>(8 + ansi.size()), row, column, fontByte, alignment);
    bytes.append(static_cast<char>(ansi.size()));
    return bytes + ansi;
}

// Two different cells never share a key as long as the column is not negative, which CellColumn
// ensures.
qint64 cellKey(int row, int column)
{
    return (qint64(row) << 32) + column;
}

} // namespace

TJxQRExcelFilter::TJxQRExcelFilter(const QString& fileName) : TJxQRGridFilter(fileName) {}

TJxQRExcelFilter::~TJxQRExcelFilter() = default;

QString TJxQRExcelFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SExcelWorksheet);
}

bool TJxQRExcelFilter::ExportsRichText() const
{
    return excelSettings().ExportRichText();
}

// ---------------------------------------------------------------------------------------------
// Records

QByteArray TJxQRExcelFilter::WriteRecord(quint16 Type, quint16 Length, std::initializer_list<quint16> Words)
{
    QByteArray bytes;
    putWord(bytes, Type);
    // The length is taken as given and not counted from Words. FontRecord and cellHead pass no
    // words and append their data afterwards, so a change to that data needs a matching change to
    // the length.
    putWord(bytes, Length);
    for (const quint16 word : Words)
        putWord(bytes, word);
    return bytes;
}

QByteArray TJxQRExcelFilter::FontRecord(const TJxQrFontAttrib& Font)
{
    const QByteArray name = vcl::ToAnsi(Font.Name).left(255);
    // The 5 bytes before the name are the height (2), the style, a zero and the name's length.
    QByteArray bytes = WriteRecord(FontRecordType, static_cast<quint16>(5 + name.size()));
    // The height is stored in twentieths of a point: size 10 is written as 200.
    putWord(bytes, static_cast<quint16>(Font.Size * 20));
    // Bold 1, italic 2, underlined 4, struck out 8: the style's own bits.
    bytes.append(static_cast<char>(Font.Style & 0x0F));
    bytes.append('\0');
    bytes.append(static_cast<char>(name.size()));
    return bytes + name;
}

QByteArray TJxQRExcelFilter::CellRecord(int Row, int Column, quint8 FontByte, quint8 Alignment,
                                        const QString& Text, quint8 Kind)
{
    double value = 0;
    bool hasDecimal = false;
    // Kind is a wish, not a promise: the text is parsed again here, and one that does not read as
    // a number becomes a label even with kind 1 or 2. Kind 1 also gives way to a double for values
    // such as 12.5, -3 or 70000.
    if (Kind == 0 || !readsAsNumber(withoutThousands(Text), value, hasDecimal))
        return labelCell(Row, Column, FontByte, Alignment, Text);
    // An INTEGER cell holds 16 bits without sign; every other number is written as a double, so
    // that readers get the value the report printed.
    if (Kind == 1 && value >= 0 && value <= 65535 && value == std::floor(value)) {
        QByteArray bytes = cellHead(IntegerRecord, 9, Row, Column, FontByte, Alignment);
        putWord(bytes, static_cast<quint16>(value));
        return bytes;
    }
    QByteArray bytes = cellHead(NumberRecord, 15, Row, Column, FontByte, Alignment);
    quint64 bits = 0;
    // Copying the bytes gets at the double's bit pattern without breaking the aliasing rules; the
    // conversion after it keeps the file the same on hosts of either byte order.
    std::memcpy(&bits, &value, sizeof bits);
    char little[8];
    qToLittleEndian(bits, little);
    return bytes.append(little, 8);
}

quint8 TJxQRExcelFilter::CellKindOf(const QString& Text, const QObject* BlockControl)
{
    double value = 0;
    bool hasDecimal = false;
    if (!readsAsNumber(withoutThousands(Text), value, hasDecimal) || value > MaxCellValue) return 0;
    // With no control to ask, the printed form decides: "12" gives 1 and "12.0" gives 2.
    if (!BlockControl) return hasDecimal ? 2 : 1;
    // Under a control the starting point is a label. A text of digits from a string field, or from
    // a control that is neither bound to a field nor tagged, therefore stays text.
    quint8 kind = 0;
    if (const auto* dbText = qobject_cast<const TQRDBText*>(BlockControl)) {
        if (const db::TField* field = dbText->Field()) {
            switch (field->DataType()) {
            case db::TFieldType::ftSmallint:
            case db::TFieldType::ftInteger:
                kind = 1;
                break;
            case db::TFieldType::ftFloat:
            case db::TFieldType::ftLargeint:
                kind = 2;
                break;
            default:
                break;
            }
        }
    }
    if (const auto* printable = qobject_cast<const TQRPrintable*>(BlockControl)) {
        // The tags are looked at last, so they win over the field's type. They cannot make a
        // number of a text that failed the parse above.
        if (printable->Tag() == -1000) kind = 1;
        if (printable->Tag() == -2000) kind = 2;
    }
    return kind;
}

QString TJxQRExcelFilter::FontKey(const QString& Name, int Size, TFontStyles Style)
{
    QString key = Name + u' ' + QString::number(Size);
    if (Style & fsBold) key += QStringLiteral(" Bold");
    if (Style & fsItalic) key += QStringLiteral(" Italic");
    if (Style & fsUnderline) key += QStringLiteral(" UnderLine");
    if (Style & fsStrikeOut) key += QStringLiteral(" StrikeOut");
    return key;
}

void TJxQRExcelFilter::RegisterFont(const TJxQrFontAttrib& Font)
{
    // Names match regardless of case, and colour, pitch and character set are not in the key, so
    // fonts that differ only in those share an entry. Both lists grow together here, which keeps
    // one index valid for both.
    if (FontIndex(Font) >= 0) return;
    FFontKeys << FontKey(Font.Name, Font.Size, Font.Style).toUpper();
    FFonts << Font;
}

int TJxQRExcelFilter::FontIndex(const TJxQrFontAttrib& Font) const
{
    return static_cast<int>(FFontKeys.indexOf(FontKey(Font.Name, Font.Size, Font.Style).toUpper()));
}

// ---------------------------------------------------------------------------------------------
// The save

void TJxQRExcelFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    FItems.clear();
    FCells.clear();
    FFontKeys.clear();
    FFonts.clear();
    FUsedCells.clear();
    cellsLeftOut_ = 0;
    const QSizeF cell = CellOf(Font);
    FRowsPerPage = static_cast<int>(RoundHalfEven(PaperHeight * YFactor() / cell.height()));
    FColumnUnit = cell.width() * ColumnLetters;
    FRowUnit = cell.height();
    // The report's own font must be registered first: it gets index 0, and EndPage falls back to
    // that index.
    RegisterFont(FontAttribOf(Font));
    TJxQRGridFilter::Start(PaperWidth, PaperHeight, Font);
}

double TJxQRExcelFilter::ConvertX(double X)
{
    return X * XFactor() / FColumnUnit;
}

// Needs the page number already raised for the page being written: with 60 rows to a page, the top
// of page 3 is row 120.
double TJxQRExcelFilter::ConvertY(double Y)
{
    // The pages follow each other down the sheet.
    return Y * YFactor() / FRowUnit + double(PageNumber() - 1) * FRowsPerPage;
}

void TJxQRExcelFilter::BeginDocument()
{
    // Without an output nothing is written here, and EndDocument checks HasOutput before it
    // writes.
    if (!CreateOutput(FileName())) return;
    OutputStream->write(WriteRecord(BOFRecord, 6, {0x0000, 0x0010, 0x0000}));
    OutputStream->write(WriteRecord(CodePageRecord, 2, {WindowsLatin1}));
    OutputStream->write(WriteRecord(DimensionsRecord, 10, {0, 0, 0, 0, 0}));
    // The line spacing is read once here, so changing the setting during an export has no effect
    // on the running document.
    FRows = TJxQRGridRows(excelSettings().LineSpacing());
    FColumnX.clear();
    FColumnWidth.clear();
}

// The two lists run in parallel. A known position keeps its slot and its width only grows, so the
// slot ends up as wide as the widest text there.
int TJxQRExcelFilter::ColumnSlot(int X, int Width)
{
    const qsizetype slot = FColumnX.indexOf(X);
    if (slot < 0) {
        FColumnX << X;
        FColumnWidth << Width;
        return static_cast<int>(FColumnX.size() - 1);
    }
    if (Width > FColumnWidth[slot]) FColumnWidth[slot] = Width;
    return static_cast<int>(slot);
}

// Gives the right answer only once all texts of the page are known. With positions 0 (width 10)
// and 20 (width 5), X = 0 gives column 0, X = 20 gives 0 + 10 + 1 = 11, and X = 30 would give 17.
int TJxQRExcelFilter::CellColumn(int X) const
{
    // Each position starts after the widest texts of all positions left of it, one column between.
    int column = 0;
    for (qsizetype i = 0; i < FColumnX.size(); ++i)
        if (FColumnX[i] < X) column += FColumnWidth[i] + 1;
    return std::max(0, column);
}

void TJxQRExcelFilter::WriteTextItem(const TJxQrTextRec& Rec)
{
    TJxQrTextRec item = Rec;
    RegisterFont(item.Font);
    // Moves the anchor to where the text itself begins, reckoning 8.43 letters to a column. With
    // position 10, extent 4 and 17 letters, right-justified text starts at 10 + 4 - 2.02 = 11.98,
    // centred text at 10 + 2 - 1.01 = 10.99.
    const double n = item.Text.size();
    const double e = item.Extent.X;
    if (item.Alignment == taRightJustify)
        item.Pos.X = item.Pos.X + e - n / ColumnLetters;
    else if (item.Alignment == taCenter)
        item.Pos.X = item.Pos.X + e / 2 - (n / 2) / ColumnLetters;
    // EndPage rounds the position in the same way when it looks up the column. The two roundings
    // must stay alike, or a text would be matched against positions that were never noted.
    item.Column =
        ColumnSlot(static_cast<int>(RoundHalfEven(item.Pos.X)), static_cast<int>(RoundHalfEven(e)));
    item.CellKind = CellKindOf(item.Text, TextBlockControl);
    AddSortedByPosition(item, FItems);
}

void TJxQRExcelFilter::EndPage()
{
    // When page work is not allowed no cells are made, but the page's lists are still cleared
    // below.
    if (PageWorkAllowed()) {
        const bool attributes = excelSettings().SetCellAttributes();
        FRows.NewPage();
        for (const TJxQrTextRec& item : std::as_const(FItems)) {
            int font = FontIndex(item.Font);
            // Only the first four fonts get a record, so texts in any later font are shown in font
            // 0.
            if (font < 0 || font >= MaxFonts) font = 0;
            const int column = CellColumn(static_cast<int>(RoundHalfEven(item.Pos.X)));
            // A text above the paper's top edge stays on the first row.
            const int row = std::max(0, FRows.Place(item.Pos.Y));
            quint8 alignment = 0;
            // Texts in the first column keep alignment 0, whatever the report says.
            if (column != 0 && attributes) {
                if (item.Alignment == taRightJustify) alignment = 3;
                if (item.Alignment == taCenter) alignment = 2;
            }
            // An empty text makes no cell, though it has already counted for the column widths and
            // the row placement.
            if (!item.Text.isEmpty())
                WriteCell(row, column, static_cast<quint8>(font * 64), alignment, item.Text, item.CellKind);
        }
    }
    FItems.clear();
    FColumnX.clear();
    FColumnWidth.clear();
    TJxQRGridFilter::EndPage();
}

void TJxQRExcelFilter::WriteCell(int Row, int Column, quint8 FontByte, quint8 Alignment, const QString& Text,
                                 quint8 Kind)
{
    // A cell never overwrites another: a text on a taken cell moves right to the next free one.
    while (FUsedCells.contains(cellKey(Row, Column)))
        ++Column;
    // The cell is marked as taken before the limits are checked, so texts beyond the sheet push
    // each other right as well, and each is counted once.
    FUsedCells.insert(cellKey(Row, Column));
    // Beyond the sheet a cell would wrap onto an earlier row or column: it is left out and counted.
    if (Row > MaxRow || Column > MaxColumn) {
        ++cellsLeftOut_;
        return;
    }
    FCells += CellRecord(Row, Column, FontByte, Alignment, Text, Kind);
}

void TJxQRExcelFilter::EndDocument()
{
    if (!HasOutput()) return;
    QByteArray tail;
    // The records go out in index order, since cells refer to a font by its place in this
    // sequence.
    for (qsizetype i = 0; i < std::min<qsizetype>(MaxFonts, FFonts.size()); ++i)
        tail += FontRecord(FFonts[i]);
    tail += FCells;
    tail += WriteRecord(EOFRecord, 0);
    OutputStream->write(tail);
    const int leftOut = cellsLeftOut_;
    Release();
    CommitOutput();
    // The output is committed before this message, which tells of the omission and does not undo
    // the save. The limits are zero-based, so the text names 16384 rows and 256 columns.
    if (leftOut > 0)
        ReportError(this, QStringLiteral("The worksheet holds at most %1 rows and %2 columns: %3 texts "
                                         "beyond them were left out.")
                              .arg(MaxRow + 1)
                              .arg(MaxColumn + 1)
                              .arg(leftOut));
}

// Frees what the document gathered. The count of left-out cells is not touched here; Start sets it
// back to 0.
void TJxQRExcelFilter::Release()
{
    FColumnX.clear();
    FColumnWidth.clear();
    FUsedCells.clear();
    FItems.clear();
    FCells.clear();
    FFontKeys.clear();
    FFonts.clear();
}
