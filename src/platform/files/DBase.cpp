/*
 * Writes dBase tables with their memo files and reads them back row by row. The writer's
 * constructor turns the caller's fields into columns with fixed offsets and writes headers that
 * only hold the place; each row is then encoded into one blank record, long values go to the memo
 * file first and leave a block number in the record, and the closing step rewrites both headers
 * with the final counts. The reader checks the header, the field descriptors and the memo file
 * before the first row, then goes through the records strictly in file order. Both sides depend on
 * the record layout: one flag byte, then the columns without gaps. Numbers, dates and memo
 * pointers are text in the record, so a blank slot stands for null.
 */
#include "platform/files/DBase.h"

#include "platform/files/TableFiles.h"
#include "platform/files/Values.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>

namespace files
{

namespace
{

// Block size of the memo files written here and of every dBase III memo file read; readMemo also
// uses it as the size of its reads when a memo runs to an end mark.
constexpr int memoBlockSize = 512;
constexpr char memoPadding = 0x1F; // what dBase IV leaves after a memo's text
// Twenty characters hold any 64-bit integer with its sign: -9223372036854775808 is exactly 20
// long.
constexpr int maxNumberWidth = 20;

// How a field is kept in the file: its type letter, the bytes it takes in the record, its
// decimals, and the kind under which the written table reports it, which can differ from the
// caller's.
struct StoredColumn {
    char type;
    int length;
    int decimals;
    Kind kind;
};

// Chooses the column for a field. The constructor adds up the lengths given here to get the
// record's layout, and encode() later goes by the type letter, so a new letter needs a branch
// there too.
StoredColumn storedColumn(const FieldDef& field)
{
    switch (field.kind) {
    case Kind::String:
        if (field.size >= 1 && field.size <= 254) return {'C', field.size, 0, Kind::String};
        // The ten characters hold only the block number that storeMemo returns; the text itself
        // goes to the memo file.
        return {'M', 10, 0, Kind::Memo};
    case Kind::SmallInt:
        // The integer widths count the sign: -32768 takes 6 characters, -2147483648 takes 11.
        return {'N', 6, 0, Kind::SmallInt};
    case Kind::Integer:
        return {'N', 11, 0, Kind::Integer};
    case Kind::LargeInt:
        return {'N', 20, 0, Kind::LargeInt};
    case Kind::Float: {
        // Zero or negative decimals count as not given and become 4; more than 15 are held to 15.
        const int decimals = field.decimals > 0 ? std::min(field.decimals, 15) : 4;
        return {'F', maxNumberWidth, decimals, Kind::Float};
    }
    case Kind::Number: {
        const int decimals = std::clamp(field.decimals, 0, 15);
        // `size` counts digits only, so the sign and the point are added: size 10 with 2 decimals
        // gives 10 + 1 + 1 = 12, size 5 without decimals gives 6.
        int width = field.size > 0 ? field.size + 1 + (decimals > 0 ? 1 : 0) : maxNumberWidth;
        // The lower bound leaves room for a sign, one digit and the point before the decimals:
        // size 2 with 2 decimals comes to 4 and is raised to 5, enough for "-0.25". With the most
        // decimals, 15, that bound is 18, still under the upper one, as std::clamp requires.
        width = std::clamp(width, decimals > 0 ? decimals + 3 : 2, maxNumberWidth);
        return {'N', width, decimals, Kind::Number};
    }
    case Kind::Date:
    case Kind::DateTime:
        return {'D', 8, 0, Kind::Date};
    case Kind::Time:
        // A time becomes plain text, so the table reports a String; encode() recognises it through
        // `sources_`.
        return {'C', 8, 0, Kind::String};
    case Kind::Logical:
        return {'L', 1, 0, Kind::Logical};
    case Kind::Memo:
        return {'M', 10, 0, Kind::Memo};
    case Kind::Blob:
        return {'B', 10, 0, Kind::Blob};
    }
    // Reached only by a value that none of the cases names.
    return {'C', 1, 0, Kind::String};
}

// Keeps letters, digits and underscores that have an ANSI code and turns the rest into
// underscores, after trimming and upper-casing: " fecha alta" becomes "FECHA_ALTA". It neither
// shortens nor looks for duplicates; the constructor passes it to UniqueNames together with the
// length limit.
QString cleanName(const QString& name)
{
    QString clean;
    for (const QChar c : name.trimmed().toUpper()) {
        const bool allowed = (c.isLetterOrNumber() || c == QLatin1Char('_')) && vcl::AnsiCode(c) > 0;
        clean += allowed ? c : QLatin1Char('_');
    }
    return clean.isEmpty() ? QStringLiteral("CAMPO") : clean;
}

// Keeps only the low 16 bits, so the caller must know that the value fits. The longest table
// header does: 255 columns take 32 + 32 * 255 + 1 = 8193 bytes.
void putLe16(char* at, int value)
{
    qToLittleEndian<quint16>(static_cast<quint16>(value), at);
}
void putLe32(char* at, quint32 value)
{
    qToLittleEndian<quint32>(value, at);
}

// Gives the code page in which text() decodes names and values, from the language driver byte of
// the header. A byte that is not listed is no error; it takes the default, as does the 0x57 that
// the writer stores.
int codePageOfDriver(unsigned char driver)
{
    switch (driver) {
    case 0x01:
        return 437;
    case 0x02:
        return 850;
    case 0x64:
        return 852;
    case 0x65:
        return 866;
    case 0x66:
        return 865;
    case 0x67:
        return 861;
    case 0xC8:
        return 1250;
    case 0xC9:
        return 1251;
    case 0xCA:
        return 1254;
    case 0xCB:
        return 1253;
    default:
        return 1252; // 0x03, 0x57, 0x58, 0x59 and unmarked files: Windows ANSI
    }
}

// The first test on a table, because the version decides where everything else in the header lies.
// A version added here must also suit the level 7 test and the memo format chosen in openMemo.
bool knownVersion(int version)
{
    switch (version) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0x43:
    case 0x63:
    case 0xCB:
    case 0x04:
    case 0x8C:
        return true;
    default:
        return false;
    }
}

// The kind reported for a column read from a file. It is worked out from the descriptor alone, so
// a written table may come back with other kinds: an Integer stored as N 11 is read as LargeInt, a
// LargeInt stored as N 20 as Number.
Kind kindOfColumn(char type, int length, int decimals)
{
    switch (type) {
    case 'N':
        if (decimals > 0) return Kind::Number;
        // Nine characters hold at most 999999999, which fits 32 bits, and eighteen always fit 64
        // bits. Nineteen nines would not, so wider columns become Number. decodeNumber relies on
        // these limits when it narrows to int.
        if (length <= 9) return Kind::Integer;
        return length <= 18 ? Kind::LargeInt : Kind::Number;
    case 'F':
    case 'O':
        return Kind::Float;
    case 'D':
        return Kind::Date;
    case 'L':
        return Kind::Logical;
    case 'M':
        return Kind::Memo;
    case 'B':
    case 'G':
        return Kind::Blob;
    case 'I':
    case '+':
        return Kind::Integer;
    case '@':
        return Kind::DateTime;
    // 'C' comes here; readFields has already refused the letters that the table's level does not
    // allow.
    default:
        return Kind::String;
    }
}

// The length each type must have; 0 when any length will do.
int requiredLength(char type)
{
    switch (type) {
    case 'D':
    case 'O':
    case '@':
        return 8;
    case 'L':
        return 1;
    case 'M':
    case 'B':
    case 'G':
        // Ten is also the mark of the types kept in the memo file: readHeader opens that file when
        // a column's required length is 10, so no other type may return it.
        return 10;
    case 'I':
    case '+':
        return 4;
    default:
        return 0;
    }
}

// dBase 7 keeps binary numbers big-endian with the sign bit flipped, as Paradox does.
double sortableDouble(const char* bytes)
{
    unsigned char b[8];
    std::memcpy(b, bytes, 8);
    // Positive numbers have the top bit set and only that bit is cleared; negative ones have every
    // bit inverted. BF F0 00... becomes 3F F0 00..., which is 1.0, and 40 0F FF... becomes BF F0
    // 00..., which is -1.0.
    if (b[0] & 0x80)
        b[0] &= 0x7F;
    else
        for (unsigned char& byte : b)
            byte = static_cast<unsigned char>(~byte);
    return qFromBigEndian<double>(b);
}

// All zero bytes are the null of the binary dBase 7 types. They have to be tested before decoding,
// which would otherwise turn them into a number.
bool allZero(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

DbfWriter::DbfWriter(const QString& fileName, const QList<FieldDef>& fields)
    : TableWriter(fileName, {QStringLiteral("DBT"), QStringLiteral("MDX")})
{
    // The column count is checked before pending() is asked for a file, so a refused table opens
    // none.
    if (fields.isEmpty())
        throw Exception(WriteErrorText(fileName, QStringLiteral("la tabla no tiene columnas")));
    if (fields.size() > 255)
        throw Exception(WriteErrorText(fileName, QStringLiteral("una tabla dBase admite 255 columnas")));
    QStringList wanted;
    for (const FieldDef& field : fields)
        wanted.append(field.name);
    // header() copies the names as they come and counts on this limit of 10: a descriptor has 11
    // bytes for the name, and the last one must stay zero to end it.
    const QStringList names = UniqueNames(wanted, 10, cleanName);
    QList<FieldDef> stored;
    for (int i = 0; i < fields.size(); ++i) {
        const StoredColumn s = storedColumn(fields[i]);
        // The offset is the record length so far, which starts at 1 because byte 0 is the deletion
        // flag. A C 10 followed by an N 6 get offsets 1 and 11, and the record takes 17 bytes.
        columns_.append({s.type, s.length, s.decimals, recordLength_});
        recordLength_ += s.length;
        hasMemo_ = hasMemo_ || s.type == 'M' || s.type == 'B';
        stored.append({names[i], s.kind, s.length, s.decimals});
        // The caller's kind is kept beside the column because the letter alone does not tell a
        // time from a text or an integer from a decimal number.
        sources_.append(fields[i].kind);
    }
    // The header keeps the record length in 16 bits.
    if (recordLength_ > 65535)
        throw Exception(WriteErrorText(fileName, QStringLiteral("la fila excede los 65535 bytes de dBase")));
    setFields(stored, fields);

    table_.setFileName(pending().Add(fileName));
    if (!table_.open(QIODevice::WriteOnly)) throw Exception(WriteErrorText(fileName, table_.errorString()));
    // Holds the place with a count of zero. The header's length depends only on the number of
    // columns, so finish() can write the final one over it without moving a record.
    writeOrFail(table_, header());
    if (hasMemo_) {
        // LibreOffice looks for the memo file only under the lower-case extension; an older
        // companion in another case goes as stale at commit.
        const QFileInfo table(fileName);
        memo_.setFileName(
            pending().Add(table.dir().filePath(table.completeBaseName() + QStringLiteral(".dbt"))));
        if (!memo_.open(QIODevice::WriteOnly))
            throw Exception(WriteErrorText(fileName, memo_.errorString()));
        // This header fills block 0 completely, so the first memo lands in block 1, where
        // `nextMemoBlock_` starts.
        writeOrFail(memo_, memoHeader());
    }
}

// A short write counts as a failure. QFile buffers, so a full disk may show only later, which is
// why finish() checks the flush as well. The message names the table even when the memo file
// failed.
void DbfWriter::writeOrFail(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size()) throw Exception(WriteErrorText(FileName(), file.errorString()));
}

// Builds the whole header from the present state, so the same code serves the first write and the
// one in finish(). Three columns give 32 + 96 + 1 = 129 bytes. Bytes not set here stay zero.
QByteArray DbfWriter::header() const
{
    QByteArray head(32 + 32 * columns_.size() + 1, '\0');
    char* h = head.data();
    const QDate today = QDate::currentDate();
    h[0] = static_cast<char>(hasMemo_ ? 0x8B : 0x03);
    // The year is kept as years since 1900: 2024 is stored as 124.
    h[1] = static_cast<char>(today.year() - 1900);
    h[2] = static_cast<char>(today.month());
    h[3] = static_cast<char>(today.day());
    putLe32(h + 4, records_);
    putLe16(h + 8, head.size());
    putLe16(h + 10, recordLength_);
    h[29] = 0x57; // Windows ANSI
    for (int i = 0; i < columns_.size(); ++i) {
        char* d = h + 32 + 32 * i;
        const QByteArray name = vcl::ToAnsi(Fields()[i].name);
        std::memcpy(d, name.constData(), static_cast<size_t>(name.size()));
        d[11] = columns_[i].type;
        d[16] = static_cast<char>(columns_[i].length);
        d[17] = static_cast<char>(columns_[i].decimals);
    }
    // Ends the descriptors; readFields stops at this byte.
    head[head.size() - 1] = 0x0D;
    return head;
}

// Block 0 of the memo file: the next free block at offset 0, the table's name at 8 and the block
// size at 20, where openMemo looks for it. It is written twice, since the next free block is known
// only at the end.
QByteArray DbfWriter::memoHeader() const
{
    QByteArray head(memoBlockSize, '\0');
    char* h = head.data();
    putLe32(h, nextMemoBlock_);
    const QByteArray base = vcl::ToAnsi(QFileInfo(FileName()).completeBaseName().toUpper()).left(8);
    std::memcpy(h + 8, base.constData(), static_cast<size_t>(base.size()));
    putLe16(h + 20, memoBlockSize);
    return head;
}

void DbfWriter::writeRow(const Cells& row)
{
    // Blanks make byte 0 say that the row is not deleted and leave each slot null until encode()
    // fills it. They also wipe the previous row, because the buffer is reused.
    record_.fill(' ', recordLength_);
    for (int i = 0; i < columns_.size(); ++i)
        encode(i, row[static_cast<size_t>(i)], record_.data() + columns_[i].offset);
    // Any memo of this row is already in its file by now. The row is counted only once its record
    // has been written.
    writeOrFail(table_, record_);
    ++records_;
}

// Writes one value into its slot, which must come in blank and `c.length` bytes long. The column's
// type picks the format; the caller's kind refines it for times and integers. Characters and times
// of day that are lost are noted, while a value that does not fit throws.
void DbfWriter::encode(int column, const Cell& value, char* slot)
{
    const Column& c = columns_[column];
    // A null leaves the slot blank, except in a logical column, where '?' stands for an unknown
    // value.
    if (value.null) {
        if (c.type == 'L') slot[0] = '?';
        return;
    }
    const Kind source = sources_[column];
    // Throws, so the lines after a call to it can use the parsed value without testing it again.
    const auto invalid = [&](const QString& what) { throw Exception(valueError(column, what)); };
    const auto shown = [&] {
        return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    };
    switch (c.type) {
    case 'C': {
        if (source == Kind::Time) {
            const std::optional<Hms> time = CellTime(value.text);
            if (!time) invalid(QStringLiteral("Hora no válida"));
            PutHoursMinutesSeconds(slot, *time);
            return;
        }
        // Written in place when it fits; the slot is blank again for the error otherwise.
        if (value.text.size() > static_cast<size_t>(c.length)) {
            // More bytes than the column has characters does not yet mean too long: six "ñ" take
            // 12 bytes in UTF-8 but 6 in ANSI and fit a C 6. The text is converted aside first and
            // only the character count decides.
            scratch_.resize(static_cast<qsizetype>(value.text.size()));
            const AnsiWritten written = Utf8ToAnsi(value.text, scratch_.data());
            if (written.characters > static_cast<size_t>(c.length))
                invalid(QStringLiteral("Un texto de %1 caracteres no cabe (C %2)")
                            .arg(written.characters)
                            .arg(c.length));
            std::memcpy(slot, scratch_.constData(), written.characters);
            if (written.replaced) noteChange(column, Change::replacedCharacters);
            return;
        }
        if (Utf8ToAnsi(value.text, slot).replaced) noteChange(column, Change::replacedCharacters);
        return;
    }
    case 'N':
    case 'F': {
        char digits[64];
        size_t length = 0;
        // The caller's kind decides here, not the letter: a Number without decimals is an 'N' as
        // well, but goes through DecimalDigits.
        if (source == Kind::SmallInt || source == Kind::Integer || source == Kind::LargeInt) {
            const std::optional<qint64> n = CellInteger(value.text);
            if (!n) invalid(QStringLiteral("El valor %1 no es un número entero").arg(shown()));
            length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, *n).ptr - digits);
        } else {
            // Zero characters mean that the text is not a number.
            length = DecimalDigits(value.text, c.decimals, digits, sizeof digits);
            if (length == 0) invalid(QStringLiteral("El valor %1 no es un número").arg(shown()));
        }
        if (length > static_cast<size_t>(c.length))
            invalid(QStringLiteral("El número %1 no cabe (%2 %3,%4)")
                        .arg(QString::fromLatin1(digits, static_cast<qsizetype>(length)),
                             QChar::fromLatin1(c.type))
                        .arg(c.length)
                        .arg(c.decimals));
        // Right-aligned in a slot already blank.
        std::memcpy(slot + c.length - length, digits, length);
        return;
    }
    case 'D': {
        const std::optional<Stamp> stamp = CellStamp(value.text);
        // The slot has four digits for the year, hence the range 1 to 9999.
        if (!stamp || stamp->date.year < 1 || stamp->date.year > 9999)
            invalid(QStringLiteral("Fecha no válida"));
        // Midnight loses nothing, so a date and time at 00:00:00 is stored without a note.
        if (!stamp->time.IsMidnight()) noteChange(column, Change::lostTime);
        PutYearMonthDay(slot, stamp->date);
        return;
    }
    case 'L': {
        const std::optional<bool> flag = CellFlag(value.text);
        if (!flag) invalid(QStringLiteral("Valor lógico no válido"));
        slot[0] = *flag ? 'T' : 'F';
        return;
    }
    default: { // 'M', 'B'
        // An empty memo or blob takes no block; its pointer stays blank and is read back as null.
        if (value.text.empty()) return;
        QByteArray bytes;
        // Memo text is converted to ANSI and cut to the characters it really gave; a blob keeps
        // its bytes unchanged.
        if (c.type == 'M') {
            bytes.resize(static_cast<qsizetype>(value.text.size()));
            const AnsiWritten written = Utf8ToAnsi(value.text, bytes.data());
            bytes.truncate(static_cast<qsizetype>(written.characters));
            if (written.replaced) noteChange(column, Change::replacedCharacters);
        } else {
            bytes = QByteArray(value.text.data(), static_cast<qsizetype>(value.text.size()));
        }
        // storeMemo returns ten characters, the length that storedColumn gives to both 'M' and
        // 'B'.
        std::memcpy(slot, storeMemo(bytes).constData(), static_cast<size_t>(c.length));
        return;
    }
    }
}

// A dBase IV memo: signature, length counting the 8 header bytes, the data, then padding to the
// end of its last block.
QByteArray DbfWriter::storeMemo(const QByteArray& data)
{
    // These first bytes are the signature by which readMemo tells a memo with a length from one
    // that runs to an end mark.
    QByteArray block(8, '\0');
    block[0] = static_cast<char>(0xFF);
    block[1] = static_cast<char>(0xFF);
    block[2] = 0x08;
    putLe32(block.data() + 4, static_cast<quint32>(data.size() + 8));
    block += data;
    block += QByteArray(2, memoPadding);
    // Rounds up to whole blocks with the 8 header bytes and the 2 padding bytes included: 502
    // bytes of data make 512 and take one block, 503 take two.
    const int blocks = static_cast<int>((block.size() + memoBlockSize - 1) / memoBlockSize);
    block.append(QByteArray(blocks * memoBlockSize - block.size(), '\0'));
    // The memo's own number is taken before the counter moves on to the first block after it.
    const quint32 number = nextMemoBlock_;
    writeOrFail(memo_, block);
    nextMemoBlock_ += static_cast<quint32>(blocks);
    // The pointer is right-aligned text: block 12 gives eight blanks and "12". The largest 32-bit
    // number has ten digits, so it always fits.
    return QByteArray::number(number).rightJustified(10, ' ');
}

void DbfWriter::finish()
{
    // The end mark must be written while the file still stands after the last record, before
    // seeking back to the header.
    writeOrFail(table_, QByteArray(1, 0x1A));
    if (!table_.seek(0)) throw Exception(WriteErrorText(FileName(), table_.errorString()));
    writeOrFail(table_, header());
    // The buffered bytes are forced out here because close() returns nothing that would tell of a
    // failure.
    if (!table_.flush()) throw Exception(WriteErrorText(FileName(), table_.errorString()));
    table_.close();
    if (!hasMemo_) return;
    if (!memo_.seek(0)) throw Exception(WriteErrorText(memo_.fileName(), memo_.errorString()));
    writeOrFail(memo_, memoHeader());
    if (!memo_.flush()) throw Exception(WriteErrorText(FileName(), memo_.errorString()));
    memo_.close();
}

// ---------------------------------------------------------------------------------------------
// Reader

DbfReader::DbfReader(const QString& fileName) : TableReader(fileName)
{
    // The order matters: readHeader leaves the file at the first record, and Next() reads on from
    // there without seeking.
    table_.setFileName(fileName);
    if (!table_.open(QIODevice::ReadOnly)) fail(table_.errorString());
    readHeader();
}

void DbfReader::readHeader()
{
    const QByteArray head = table_.read(32);
    if (head.size() < 32) fail(QStringLiteral("la cabecera dBase está incompleta"));
    const char* h = head.constData();
    version_ = static_cast<unsigned char>(h[0]);
    if (!knownVersion(version_))
        fail(QStringLiteral("no es una tabla dBase de nivel III a 7 (versión 0x%1)")
                 .arg(version_, 2, 16, QLatin1Char('0')));
    // The low three bits hold the level: 0x04 and 0x8C both give 4, while 0x8B gives 3.
    level7_ = (version_ & 0x07) == 4;
    recordCount_ = qFromLittleEndian<quint32>(h + 4);
    headerLength_ = qFromLittleEndian<quint16>(h + 8);
    recordLength_ = qFromLittleEndian<quint16>(h + 10);
    codePage_ = codePageOfDriver(static_cast<unsigned char>(h[29]));
    const int descriptorsStart = level7_ ? 68 : 32;
    if (headerLength_ <= descriptorsStart || headerLength_ > table_.size())
        fail(QStringLiteral("la longitud de la cabecera (%1) no es válida").arg(headerLength_));
    if (recordLength_ < 2)
        fail(QStringLiteral("la longitud del registro (%1) no es válida").arg(recordLength_));
    // Level 7 has 48-byte descriptors with 32 bytes for the name, the earlier levels 32-byte
    // descriptors with 11.
    readFields(level7_ ? 48 : 32, level7_ ? 32 : 11);
    // Computed in 64 bits, as the count and the length together can pass 32. The end mark is left
    // out, so a table without one is accepted.
    const qint64 needed = headerLength_ + static_cast<qint64>(recordCount_) * recordLength_;
    if (needed > table_.size())
        fail(QStringLiteral("la cabecera declara %1 registros, más de los que caben en el archivo")
                 .arg(recordCount_));
    // One memo column is enough to need the memo file, even if no row turns out to hold a memo.
    for (const Column& c : std::as_const(columns_))
        if (requiredLength(c.type) == 10) {
            openMemo();
            break;
        }
    // The header may go on after its last descriptor, so the position left by readFields is not
    // necessarily that of the first record.
    table_.seek(headerLength_);
}

// Reads the descriptors one after another and gives each column its offset by adding up the
// lengths. The type letter comes right after the name at every level; the length lies at 33 in
// level 7 and at 16 before it.
void DbfReader::readFields(int descriptorSize, int nameSize)
{
    const int typeAt = nameSize;
    const int lengthAt = level7_ ? 33 : 16;
    const QString allowed = level7_ ? QStringLiteral("CNFDLMBGI+O@") : QStringLiteral("CNFDLMBG");
    QList<FieldDef> fields;
    // Skips the deletion flag, byte 0 of each record.
    int offset = 1;
    qint64 pos = level7_ ? 68 : 32;
    table_.seek(pos);
    // Ends at the 0x0D mark or at the declared end of the header, whichever comes first.
    while (pos + descriptorSize <= headerLength_) {
        const QByteArray d = table_.read(descriptorSize);
        if (d.size() < descriptorSize || d[0] == 0x0D) break;
        pos += descriptorSize;
        const QByteArray rawName = d.left(nameSize);
        const QString name =
            text(rawName.left(rawName.indexOf('\0') < 0 ? nameSize : rawName.indexOf('\0')));
        const char type = d[typeAt];
        // Taken as unsigned, since a text column may be longer than 127.
        const int length = static_cast<unsigned char>(d[lengthAt]);
        const int decimals = static_cast<unsigned char>(d[lengthAt + 1]);
        if (!allowed.contains(QLatin1Char(type)))
            fail(QStringLiteral("el campo %1 es de un tipo no admitido ('%2')")
                     .arg(name, QString(QLatin1Char(type))));
        const int required = requiredLength(type);
        if (length == 0 || (required != 0 && length != required))
            fail(QStringLiteral("el campo %1 tiene una longitud no válida (%2)").arg(name).arg(length));
        // Keeps each column inside the record, so decode() gets all the bytes of its slot. A
        // record longer than its columns is accepted.
        if (offset + length > recordLength_)
            fail(QStringLiteral("los campos exceden la longitud del registro (%1)").arg(recordLength_));
        columns_.append({type, offset, length, decimals});
        fields.append({name, kindOfColumn(type, length, decimals), length, decimals});
        offset += length;
    }
    if (fields.isEmpty()) fail(QStringLiteral("la tabla no declara campos"));
    setFields(fields);
}

void DbfReader::openMemo()
{
    const QString memoName = CompanionFile(FileName(), QStringLiteral("DBT"));
    memo_.setFileName(memoName);
    if (!QFileInfo(memoName).isFile())
        fail(QStringLiteral("falta su archivo de memos %1").arg(QFileInfo(memoName).fileName()));
    if (!memo_.open(QIODevice::ReadOnly)) fail(memo_.errorString());
    memoSize_ = memo_.size();
    // Only 0x83 has dBase III memos, with fixed blocks of 512 bytes and no block size to read, so
    // the rest is skipped.
    dBase3Memo_ = version_ == 0x83;
    if (dBase3Memo_) return;
    const QByteArray head = memo_.read(24);
    if (head.size() < 24) return; // no memo stored: every pointer must then be blank
    const int blockSize = qFromLittleEndian<quint16>(head.constData() + 20);
    const quint32 alternative = qFromLittleEndian<quint32>(head.constData() + 4);
    // The size at offset 20 wins; if it is under 32, the number at offset 4 is taken when it lies
    // between 32 and 65536; failing both, 512 stays.
    if (blockSize >= 32)
        memoBlockSize_ = blockSize;
    else if (alternative >= 32 && alternative <= 65536)
        memoBlockSize_ = static_cast<int>(alternative);
}

// Fills the row with the next record not marked deleted and returns false at the end, leaving the
// row as it was. Deleted records count in `recordsRead_` too, so an error names the record's place
// in the file.
bool DbfReader::Next(Row& row)
{
    while (recordsRead_ < recordCount_) {
        const QByteArray record = table_.read(recordLength_);
        ++recordsRead_;
        if (record.size() < recordLength_)
            fail(QStringLiteral("el registro %1 está incompleto").arg(recordsRead_));
        if (record[0] == '*') continue;
        row.clear();
        row.reserve(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            row.append(decode(i, record));
        return true;
    }
    return false;
}

QString DbfReader::text(const QByteArray& bytes) const
{
    return DecodeCodePage(bytes, codePage_);
}

// Turns one slot into a value, or into an invalid QVariant for null. It reads `recordsRead_` for
// its messages, so Next() must have counted the record already.
QVariant DbfReader::decode(int column, const QByteArray& record) const
{
    const Column& c = columns_[column];
    const QByteArray bytes = record.mid(c.offset, c.length);
    const QString field = Fields()[column].name;
    auto invalid = [&](const QString& what) {
        fail(QStringLiteral("%1 en el campo %2 del registro %3").arg(what, field).arg(recordsRead_));
    };
    switch (c.type) {
    case 'C': {
        // Only trailing blanks and NULs are cut; leading blanks belong to the text.
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
            --end;
        return text(bytes.left(end));
    }
    case 'N':
    case 'F':
        return decodeNumber(column, bytes);
    case 'D': {
        const QByteArray digits = bytes.trimmed();
        // Blanks and "00000000" both stand for no date.
        if (digits.isEmpty() || digits.count('0') == digits.size()) return QVariant();
        bool okYear = false, okMonth = false, okDay = false;
        const QDate date(digits.left(4).toInt(&okYear), digits.mid(4, 2).toInt(&okMonth),
                         digits.mid(6, 2).toInt(&okDay));
        // The length is tested too, because "2024011" would otherwise parse as the first of
        // January 2024.
        if (digits.size() != 8 || !okYear || !okMonth || !okDay || !date.isValid())
            invalid(QStringLiteral("fecha no válida «%1»").arg(QString::fromLatin1(digits)));
        return date;
    }
    case 'L': {
        const char flag = bytes[0];
        if (QByteArray("TtYy").contains(flag)) return true;
        if (QByteArray("FfNn").contains(flag)) return false;
        if (flag != '?' && flag != ' ' && flag != '\0') invalid(QStringLiteral("valor lógico no válido"));
        return QVariant();
    }
    case 'M':
    case 'B':
    case 'G':
        return decodeMemo(column, bytes);
    case 'I':
    case '+': {
        if (allZero(bytes)) return QVariant();
        // Flipping the top bit restores the sign: 80 00 00 05 becomes 5 and 7F FF FF FF becomes
        // -1.
        const quint32 raw = qFromBigEndian<quint32>(bytes.constData()) ^ 0x80000000u;
        return static_cast<int>(static_cast<qint32>(raw));
    }
    case 'O':
        if (allZero(bytes)) return QVariant();
        return sortableDouble(bytes.constData());
    case '@': {
        if (allZero(bytes)) return QVariant();
        const double ms = sortableDouble(bytes.constData());
        // Rounding down keeps the time of day from going negative. 90000000 ms are day 1 and
        // 3600000 ms, one o'clock.
        const qint64 day = static_cast<qint64>(std::floor(ms / 86400000.0));
        const int msOfDay = static_cast<int>(ms - static_cast<double>(day) * 86400000.0);
        return QDateTime(FromParadoxDay(day), QTime::fromMSecsSinceStartOfDay(msOfDay));
    }
    }
    return QVariant();
}

QVariant DbfReader::decodeNumber(int column, const QByteArray& bytes) const
{
    QByteArray digits = bytes.trimmed();
    while (digits.endsWith('\0'))
        digits.chop(1);
    // A slot full of asterisks marks a number that did not fit its column; it is read as null.
    if (digits.isEmpty() || digits.count('*') == digits.size()) return QVariant();
    digits.replace(',', '.');
    const Kind kind = Fields()[column].kind;
    bool ok = false;
    // Whole numbers are parsed as integers first, since a double cannot hold all 18-digit values.
    // What fails here, such as "12.5" or "1E3", is tried as a double below.
    if (kind == Kind::Integer || kind == Kind::LargeInt) {
        const qlonglong n = digits.toLongLong(&ok);
        if (ok) return kind == Kind::Integer ? QVariant(static_cast<int>(n)) : QVariant(n);
    }
    const double d = digits.toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("número no válido «%1» en el campo %2 del registro %3")
                 .arg(QString::fromLatin1(digits), Fields()[column].name)
                 .arg(recordsRead_));
    // "1E3" in an Integer column still comes back as the int 1000; "12.5" is returned as a double
    // although the column is reported as whole.
    if (kind == Kind::Integer && std::floor(d) == d && std::fabs(d) < 2147483648.0)
        return static_cast<int>(d);
    // 9.2e18 lies just under the largest 64-bit integer, so the conversion cannot overflow.
    if (kind == Kind::LargeInt && std::floor(d) == d && std::fabs(d) < 9.2e18)
        return static_cast<qlonglong>(d);
    return d;
}

QVariant DbfReader::decodeMemo(int column, const QByteArray& bytes) const
{
    const QByteArray digits = bytes.trimmed();
    if (digits.isEmpty() || allZero(digits)) return QVariant();
    bool ok = false;
    const quint32 block = digits.toUInt(&ok);
    if (!ok)
        fail(QStringLiteral("puntero de memo no válido en el campo %1 del registro %2")
                 .arg(Fields()[column].name)
                 .arg(recordsRead_));
    // Block 0 is the memo file's header, so the number 0 means no memo.
    if (block == 0) return QVariant();
    const QByteArray data = readMemo(block);
    if (columns_[column].type == 'M') return text(data);
    return data;
}

QByteArray DbfReader::readMemo(quint32 block) const
{
    const qint64 blockSize = dBase3Memo_ ? memoBlockSize : memoBlockSize_;
    // Block 3 of 512 bytes starts at byte 1536.
    const qint64 offset = static_cast<qint64>(block) * blockSize;
    const qint64 size = memoSize_;
    auto outOfRange = [&] {
        fail(QStringLiteral("el bloque de memo %1 del registro %2 está fuera de su archivo de memos")
                 .arg(block)
                 .arg(recordsRead_));
    };
    if (offset >= size) outOfRange();
    memo_.seek(offset);
    if (!dBase3Memo_) {
        const QByteArray head = memo_.read(8);
        if (head.startsWith("\xFF\xFF\x08\x00")) {
            const quint32 length = qFromLittleEndian<quint32>(head.constData() + 4);
            // The length counts the 8 bytes of its own header, so less than 8 is damage.
            if (length < 8 || offset + length > size) outOfRange();
            return memo_.read(length - 8);
        }
        memo_.seek(offset); // no signature: the text runs as in a dBase III memo
    }
    // Without a length the memo runs across as many blocks as it needs, up to the first 0x1A or
    // the end of the file.
    QByteArray data;
    while (!memo_.atEnd()) {
        const QByteArray chunk = memo_.read(memoBlockSize);
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) return data + chunk.left(end);
        data += chunk;
    }
    return data;
}

} // namespace files
