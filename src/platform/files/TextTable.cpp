/*
 * Writes and reads delimited ANSI text tables described by a separate schema file with the
 * extension SCH. The writer fixes the column layouts and creates both temporaries in its
 * constructor, and rows then go straight to the data file. The schema is composed in finish,
 * because the width of an open-ended text column is known only after the last row. The reader
 * works the other way round: it loads the schema first, then cuts each record by separators or by
 * fixed positions and converts the pieces to the column kinds.
 */
#include "platform/files/TextTable.h"

#include "platform/files/TableFiles.h"
#include "platform/files/Values.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QFileInfo>
#include <QMap>

#include <charconv>

namespace files
{

namespace
{

// How a requested field is stored: its type name, width and decimals in the schema, and the kind
// reported to the caller. Kind::Memo here means that the width grows with the data, Kind::Blob
// that the format has no place for the field.
struct Layout {
    QString type;
    int width;
    int decimals;
    Kind kind;
};

Layout layoutOf(const FieldDef& field)
{
    switch (field.kind) {
    case Kind::String:
        if (field.size > 0) return {QStringLiteral("CHAR"), field.size, 0, Kind::String};
        // A string of unknown size is treated like a memo: it starts at width 0 and grows.
        return {QStringLiteral("CHAR"), 0, 0, Kind::Memo};
    case Kind::Memo:
        return {QStringLiteral("CHAR"), 0, 0, Kind::Memo};
    case Kind::SmallInt:
        // The integer widths fit the longest value with its sign: "-32767" takes 6 characters,
        // "-2147483647" takes 11 and the smallest 64-bit number takes 20.
        return {QStringLiteral("SHORT"), 6, 0, Kind::SmallInt};
    case Kind::Integer:
        return {QStringLiteral("LONGINT"), 11, 0, Kind::Integer};
    case Kind::LargeInt:
        return {QStringLiteral("NUMBER"), 20, 0, Kind::LargeInt};
    case Kind::Float:
        // Without declared decimals a float gets 4; declared ones are capped at 15.
        return {QStringLiteral("FLOAT"), 20, field.decimals > 0 ? std::min(field.decimals, 15) : 4,
                Kind::Float};
    case Kind::Number: {
        const int decimals = std::clamp(field.decimals, 0, 15);
        // Adds room for the sign and, with decimals, for the point: size 8 with 2 decimals gives 8
        // + 1 + 1 = 10. An unknown size takes 20.
        int width = field.size > 0 ? field.size + 1 + (decimals > 0 ? 1 : 0) : 20;
        // The lower bound leaves room for sign, one digit and point: size 2 with 2 decimals gives
        // 4 and is raised to 5, enough for "-0.25". With decimals at most 15 the lower bound is at
        // most 18, so it stays below the upper one.
        width = std::clamp(width, decimals > 0 ? decimals + 3 : 2, 20);
        return {QStringLiteral("NUMBER"), width, decimals, Kind::Number};
    }
    case Kind::Date:
        // The widths of the date and time types equal the bytes that encode writes: 10 for a date,
        // 8 for a time, and 10 + 1 + 8 = 19 for both.
        return {QStringLiteral("DATE"), 10, 0, Kind::Date};
    case Kind::Time:
        return {QStringLiteral("TIME"), 8, 0, Kind::Time};
    case Kind::DateTime:
        return {QStringLiteral("TIMESTAMP"), 19, 0, Kind::DateTime};
    case Kind::Logical:
        return {QStringLiteral("BOOL"), 1, 0, Kind::Logical};
    case Kind::Blob:
        break;
    }
    return {QString(), 0, 0, Kind::Blob};
}

// Makes a name fit for a schema line. Commas separate the parts of that line, and line ends would
// break it, so they become "_" along with characters that have no ANSI code: "Alta,Baja" turns
// into "Alta_Baja". A blank name becomes "Campo".
QString cleanName(const QString& name)
{
    QString clean = name.trimmed();
    for (QChar& c : clean) {
        const bool keep =
            c != QLatin1Char(',') && vcl::AnsiCode(c) > 0 && (c == QLatin1Char(' ') || !c.isSpace());
        if (!keep) c = QLatin1Char('_');
    }
    return clean.isEmpty() ? QStringLiteral("Campo") : clean;
}

// The reverse of layoutOf, though not an exact one: NUMBER without decimals reads as LargeInt even
// if it was written from a Number column, and CHAR reads as String even if it came from a memo.
// Unknown types also end as String, so callers must ask knownType first.
Kind kindOfType(const QString& type, int decimals)
{
    if (type == QLatin1String("SHORT")) return Kind::SmallInt;
    if (type == QLatin1String("LONGINT")) return Kind::Integer;
    if (type == QLatin1String("NUMBER")) return decimals == 0 ? Kind::LargeInt : Kind::Number;
    if (type == QLatin1String("FLOAT")) return Kind::Float;
    if (type == QLatin1String("DATE")) return Kind::Date;
    if (type == QLatin1String("TIME")) return Kind::Time;
    if (type == QLatin1String("TIMESTAMP")) return Kind::DateTime;
    if (type == QLatin1String("BOOL")) return Kind::Logical;
    return Kind::String;
}

bool knownType(const QString& type)
{
    static const QStringList types = {
        QStringLiteral("CHAR"),   QStringLiteral("SHORT"),     QStringLiteral("LONGINT"),
        QStringLiteral("NUMBER"), QStringLiteral("FLOAT"),     QStringLiteral("DATE"),
        QStringLiteral("TIME"),   QStringLiteral("TIMESTAMP"), QStringLiteral("BOOL")};
    return types.contains(type);
}

// Pads to at least two digits and does not cut longer numbers: 7 gives "07" and 120 gives "120".
QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

TextTableWriter::TextTableWriter(const QString& fileName, const QList<FieldDef>& fields)
    : TableWriter(fileName, {QStringLiteral("SCH")})
{
    // Checked before any temporary is created, as is the refusal of binary columns below.
    if (fields.isEmpty())
        throw Exception(WriteErrorText(fileName, QStringLiteral("la tabla no tiene columnas")));
    QStringList wanted;
    for (const FieldDef& field : fields)
        wanted.append(field.name);
    const QStringList names = UniqueNames(wanted, 255, cleanName);
    QList<FieldDef> stored;
    for (int i = 0; i < fields.size(); ++i) {
        const Layout layout = layoutOf(fields[i]);
        if (layout.kind == Kind::Blob)
            throw Exception(WriteErrorText(
                fileName,
                QStringLiteral("una tabla de texto no admite la columna binaria %1").arg(fields[i].name)));
        // The column keeps the caller's kind, which decides how encode checks and writes a value,
        // while the stored field gets the layout's kind. A string of size 0 is thus encoded as
        // String but reported as Memo.
        columns_.append(
            {layout.type, layout.width, layout.decimals, fields[i].kind, layout.kind == Kind::Memo});
        stored.append({names[i], layout.kind, layout.width, layout.decimals});
    }
    setFields(stored, fields);
    data_.setFileName(pending().Add(fileName));
    if (!data_.open(QIODevice::WriteOnly)) throw Exception(WriteErrorText(fileName, data_.errorString()));
    // CompanionFile returns an existing schema whatever its case, so the old one is replaced
    // instead of staying beside a second file. The temporary stays empty until finish.
    schemaFile_ = pending().Add(CompanionFile(fileName, QStringLiteral("SCH")));
}

void TextTableWriter::writeRow(const Cells& row)
{
    record_.truncate(0); // keeps its room for the next row
    for (int i = 0; i < columns_.size(); ++i) {
        // A null adds nothing between the separators, so a row of 1, null and 3 becomes "1,,3".
        if (i > 0) record_ += ',';
        encode(i, row[static_cast<size_t>(i)], record_);
    }
    record_ += "\r\n";
    // A short write counts as a failure; the exception passes through append, which drops the
    // whole table.
    if (data_.write(record_) != record_.size())
        throw Exception(WriteErrorText(FileName(), data_.errorString()));
}

namespace
{

void appendMonthDayYear(QByteArray& line, const Ymd& date)
{
    // Exactly the ten bytes of the date with no terminator, which is why append is given the
    // length.
    char text[10];
    PutMonthDayYear(text, date);
    line.append(text, sizeof text);
}

void appendHoursMinutesSeconds(QByteArray& line, const Hms& time)
{
    char text[8];
    PutHoursMinutesSeconds(text, time);
    line.append(text, sizeof text);
}

// Years outside this range do not fit the four-digit year of the text form, so encode refuses
// them.
bool fourDigits(const Ymd& date)
{
    return date.year >= 1 && date.year <= 9999;
}

} // namespace

// Appends one value to the record without its separator. A null leaves the record unchanged, while
// an empty text adds a pair of quotes, which is how the reader tells them apart. The source kind
// selects the check and the form, and a value that does not fit raises an exception.
void TextTableWriter::encode(int column, const Cell& value, QByteArray& line)
{
    if (value.null) return;
    Column& c = columns_[column];
    // This throws in all cases, so the code after a failed check may use the optional without
    // testing it again.
    auto invalid = [&](const QString& what) { throw Exception(valueError(column, what)); };
    const auto shown = [&] {
        return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    };
    switch (c.source) {
    case Kind::String:
    case Kind::Memo: {
        // One ANSI byte a character, between quotes; quotes inside are doubled.
        const qsizetype start = line.size();
        // Room for the worst case, in which each byte is a quote to be doubled, plus the two
        // enclosing quotes. The surplus is cut off at the end.
        line.resize(start + 2 * static_cast<qsizetype>(value.text.size()) + 2);
        char* out = line.data() + start;
        *out++ = '"';
        const AnsiWritten written = Utf8ToAnsi(value.text, out);
        const auto characters = static_cast<int>(written.characters);
        // Widths count characters before the quotes are doubled. A growing column records its
        // longest text for the schema; a fixed one refuses longer text instead of cutting it.
        if (c.growing)
            c.width = std::max(c.width, characters);
        else if (characters > c.width)
            invalid(
                QStringLiteral("Un texto de %1 caracteres no cabe (CHAR %2)").arg(characters).arg(c.width));
        if (written.replaced) noteChange(column, Change::replacedCharacters);
        // Doubled from the end, so that each byte moves once.
        const qsizetype quotes = std::count(out, out + written.characters, '"');
        char* from = out + written.characters;
        char* to = from + quotes;
        to[0] = '"';
        // Copies backwards, so bytes not yet read are not overwritten. For a"b, from starts after
        // 3 bytes and to after 4; b moves up one place, the quote is written twice, and the
        // pointers meet. What lies before that point is already in place.
        while (from != to) {
            *--to = *--from;
            if (*from == '"') *--to = '"';
        }
        line.truncate(out + static_cast<qsizetype>(written.characters) + quotes + 1 - line.constData());
        return;
    }
    case Kind::Time: {
        const std::optional<Hms> time = CellTime(value.text);
        if (!time) invalid(QStringLiteral("Hora no válida"));
        appendHoursMinutesSeconds(line, *time);
        return;
    }
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::LargeInt: {
        const std::optional<qint64> n = CellInteger(value.text);
        // The accepted ranges are symmetric: SmallInt takes -32767 to 32767. The -1 for LargeInt
        // switches the check off, which leaves the limits of qint64 itself.
        const qint64 limit =
            c.source == Kind::SmallInt ? 32767 : (c.source == Kind::Integer ? 2147483647 : -1);
        if (!n || (limit > 0 && (*n > limit || *n < -limit)))
            invalid(QStringLiteral("El valor %1 no cabe (%2)").arg(shown(), c.type));
        // The longest 64-bit value has 20 characters, so to_chars cannot run out of room.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, *n);
        line.append(digits, written.ptr - digits);
        return;
    }
    case Kind::Float:
    case Kind::Number: {
        char digits[64];
        const size_t length = DecimalDigits(value.text, c.decimals, digits, sizeof digits);
        if (length == 0) invalid(QStringLiteral("El valor %1 no es un número").arg(shown()));
        // The length includes sign and point. In a column of width 10 with 2 decimals, 12345678.50
        // has 11 characters and is refused.
        if (static_cast<int>(length) > c.width)
            invalid(QStringLiteral("El número %1 no cabe (%2 %3,%4)")
                        .arg(QString::fromLatin1(digits, static_cast<qsizetype>(length)), c.type)
                        .arg(c.width)
                        .arg(c.decimals));
        line.append(digits, static_cast<qsizetype>(length));
        return;
    }
    case Kind::Date: {
        const std::optional<Ymd> date = CellDate(value.text);
        // Empty when the text is no date. The year is checked before appendMonthDayYear, which has
        // a fixed buffer of ten bytes.
        if (!date || !fourDigits(*date)) invalid(QStringLiteral("Fecha no válida"));
        appendMonthDayYear(line, *date);
        return;
    }
    case Kind::DateTime: {
        const std::optional<Stamp> stamp = CellStamp(value.text);
        if (!stamp || !fourDigits(stamp->date)) invalid(QStringLiteral("Fecha y hora no válidas"));
        appendMonthDayYear(line, stamp->date);
        line += ' ';
        appendHoursMinutesSeconds(line, stamp->time);
        return;
    }
    case Kind::Logical: {
        const std::optional<bool> flag = CellFlag(value.text);
        if (!flag) invalid(QStringLiteral("Valor lógico no válido"));
        line += *flag ? 'T' : 'F';
        return;
    }
    case Kind::Blob:
        // Not reached, because the constructor refuses binary columns.
        break;
    }
}

// Composes the schema text from the final column widths, so it must run after the last row. The
// section is named after the target file, not after the temporary one.
QByteArray TextTableWriter::schema() const
{
    QByteArray text = '[' + vcl::ToAnsi(QFileInfo(FileName()).completeBaseName()) + "]\r\n";
    text += "FILETYPE = VARYING\r\nCHARSET = ascii\r\nDELIMITER = \"\r\nSEPARATOR = ,\r\n";
    // Each offset is the sum of the widths before it. A CHAR of 20 followed by a NUMBER of 10 with
    // 2 decimals gives lines ending in "CHAR,20,00,00" and "NUMBER,10,02,20".
    int offset = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        // A growing column that received no text still has width 0, and the reader rejects widths
        // below 1.
        const int width = std::max(c.width, 1);
        text += "Field" + QByteArray::number(i + 1) + " = " + vcl::ToAnsi(Fields()[i].name) + ',' +
                c.type.toLatin1() + ',' + QByteArray::number(width) + ',' + twoDigits(c.decimals) + ',' +
                twoDigits(offset) + "\r\n";
        offset += width;
    }
    return text;
}

void TextTableWriter::finish()
{
    // Flushed explicitly because close returns no result, and a full disk would otherwise go
    // unnoticed until after the old table was replaced.
    if (!data_.flush()) throw Exception(WriteErrorText(FileName(), data_.errorString()));
    data_.close();
    QFile schemaFile(schemaFile_);
    const QByteArray text = schema();
    // The local QFile closes on leaving this method, before PendingFiles syncs and renames the
    // temporaries.
    if (!schemaFile.open(QIODevice::WriteOnly) || schemaFile.write(text) != text.size() ||
        !schemaFile.flush())
        throw Exception(WriteErrorText(FileName(), schemaFile.errorString()));
}

// ---------------------------------------------------------------------------------------------
// Reader

TextTableReader::TextTableReader(const QString& fileName) : TableReader(fileName)
{
    // The data cannot be interpreted without the schema, so a missing one is an error and no
    // layout is guessed.
    const QString schemaFile = CompanionFile(fileName, QStringLiteral("SCH"));
    if (!QFileInfo(schemaFile).isFile())
        fail(QStringLiteral("falta su archivo de esquema %1").arg(QFileInfo(schemaFile).fileName()));
    // Must come before the first record is read: it sets the form of the file, the delimiter, the
    // separator and the columns.
    readSchema(schemaFile);
    data_.setFileName(fileName);
    if (!data_.open(QIODevice::ReadOnly)) fail(data_.errorString());
}

void TextTableReader::readSchema(const QString& schemaFile)
{
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    const QStringList lines = vcl::FromAnsi(file.readAll()).split(QLatin1Char('\n'));
    // Keyed by field number, so the field lines may stand in any order in the schema. When a
    // number occurs twice, the later line wins.
    QMap<int, QString> fieldLines;
    QString fileType;
    auto schemaError = [&](const QString& what) {
        fail(QStringLiteral("su archivo de esquema %1: %2").arg(QFileInfo(schemaFile).fileName(), what));
    };
    for (QString line : lines) {
        // Trimming also removes the carriage return left by splitting at the line feed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) schemaError(QStringLiteral("línea no válida «%1»").arg(line));
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("FILETYPE")) {
            fileType = value.toUpper();
        } else if (key == QLatin1String("DELIMITER")) {
            // An empty value turns quoting off; otherwise the first character counts. An empty
            // SEPARATOR falls back to the comma.
            delimiter_ = value.isEmpty() ? '\0' : vcl::ToAnsi(value.left(1)).at(0);
        } else if (key == QLatin1String("SEPARATOR")) {
            separator_ = value.isEmpty() ? ',' : vcl::ToAnsi(value.left(1)).at(0);
        } else if (key.startsWith(QLatin1String("FIELD"))) {
            // The number follows the word directly: "Field12" gives 12. Keys that none of these
            // branches know, such as CHARSET, are ignored.
            bool ok = false;
            const int number = key.mid(5).toInt(&ok);
            if (!ok || number < 1) schemaError(QStringLiteral("clave no válida «%1»").arg(key));
            fieldLines.insert(number, value);
        }
    }
    if (fileType != QLatin1String("VARYING") && fileType != QLatin1String("FIXED"))
        schemaError(QStringLiteral("FILETYPE debe ser VARYING o FIXED"));
    fixed_ = fileType == QLatin1String("FIXED");
    // The numbers are distinct and at least 1, so the last one equals the count only when there
    // are no gaps: 1, 2, 4 has last key 4 but three entries.
    if (fieldLines.isEmpty() || fieldLines.lastKey() != fieldLines.size())
        schemaError(QStringLiteral("los campos deben numerarse desde Field1 sin huecos"));
    QList<FieldDef> fields;
    for (const QString& definition : std::as_const(fieldLines)) {
        QStringList parts = definition.split(QLatin1Char(','));
        if (parts.size() < 5) schemaError(QStringLiteral("campo no válido «%1»").arg(definition));
        // The type, width, decimals and offset are taken from the end, so a name may itself
        // contain commas: "Alta, Baja,CHAR,10,00,00" gives the name "Alta, Baja".
        const QStringList tail = parts.mid(parts.size() - 4);
        const QString name = parts.mid(0, parts.size() - 4).join(QLatin1Char(',')).trimmed();
        const QString type = tail[0].trimmed().toUpper();
        bool okWidth = false, okDecimals = false, okOffset = false;
        const int width = tail[1].trimmed().toInt(&okWidth);
        const int decimals = tail[2].trimmed().toInt(&okDecimals);
        const int offset = tail[3].trimmed().toInt(&okOffset);
        if (!knownType(type) || !okWidth || !okDecimals || !okOffset || width < 1 || decimals < 0 ||
            offset < 0)
            schemaError(QStringLiteral("campo no válido «%1»").arg(definition));
        columns_.append({type, width, decimals, offset});
        // Only CHAR reports a size; for the other types the schema width is just the room for
        // their text.
        fields.append(
            {name, kindOfType(type, decimals), type == QLatin1String("CHAR") ? width : 0, decimals});
    }
    setFields(fields);
}

// One row's bytes without its line end. In the delimited form a quoted value may hold line ends,
// so lines are joined until the quotes close.
QByteArray TextTableReader::nextRecord()
{
    QByteArray record;
    bool inQuotes = false;
    while (!data_.atEnd()) {
        const QByteArray line = data_.readLine();
        // Counts physical lines. For a record that spans several, messages name its last line.
        ++line_;
        record += line;
        // Each delimiter flips the state. A doubled one inside a text flips it twice and so
        // changes nothing, which makes plain counting enough here.
        if (!fixed_ && delimiter_ != '\0')
            for (const char c : line)
                if (c == delimiter_) inQuotes = !inQuotes;
        if (!inQuotes) break;
    }
    // The file ended inside a quoted text. Without this check the rest of the table would pass as
    // one long value.
    if (inQuotes) fail(QStringLiteral("un texto de la línea %1 no cierra sus comillas").arg(line_));
    while (record.endsWith('\n') || record.endsWith('\r'))
        record.chop(1);
    return record;
}

void TextTableReader::splitVarying(const QByteArray& record, QList<QByteArray>* values,
                                   QList<bool>* quoted) const
{
    // Walks the record once, adding a value and its quoted flag in each round. For 1,"a""b", the
    // values are 1, a"b and an empty one after the last separator; only the second is marked as
    // quoted.
    qsizetype i = 0;
    const qsizetype n = record.size();
    while (true) {
        while (i < n && record[i] == ' ')
            ++i;
        QByteArray value;
        bool isQuoted = false;
        if (i < n && delimiter_ != '\0' && record[i] == delimiter_) {
            isQuoted = true;
            for (++i; i < n; ++i) {
                if (record[i] != delimiter_) {
                    value += record[i];
                } else if (i + 1 < n && record[i + 1] == delimiter_) {
                    value += delimiter_;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            // Anything between the closing delimiter and the next separator is skipped.
            while (i < n && record[i] != separator_)
                ++i;
        } else {
            const qsizetype end = record.indexOf(separator_, i);
            value = record.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        values->append(value);
        quoted->append(isQuoted);
        // Tested after the value is stored, so a separator at the very end still yields a last,
        // empty value.
        if (i >= n) return;
        ++i; // the separator
    }
}

void TextTableReader::splitFixed(const QByteArray& record, QList<QByteArray>* values) const
{
    // Offsets and widths count bytes. A record that ends early gives shorter or empty pieces, and
    // convert turns blank ones into nulls.
    for (const Column& c : columns_)
        values->append(record.mid(c.offset, c.width));
}

bool TextTableReader::Next(Row& row)
{
    QByteArray record;
    do {
        if (data_.atEnd()) return false;
        record = nextRecord();
    } while (record.isEmpty() || record == "\x1A");
    QList<QByteArray> values;
    QList<bool> quoted;
    if (fixed_) {
        splitFixed(record, &values);
        // The fixed form has no quoting, so blank values in it are read as null.
        quoted = QList<bool>(values.size(), false);
    } else {
        splitVarying(record, &values, &quoted);
    }
    // Guards the indexing below: values and quoted must have one item per column.
    if (values.size() != columns_.size())
        fail(QStringLiteral("la línea %1 tiene %2 valores y el esquema %3 campos")
                 .arg(line_)
                 .arg(values.size())
                 .arg(columns_.size()));
    row.clear();
    for (int i = 0; i < columns_.size(); ++i)
        row.append(convert(i, values[i], quoted[i]));
    return true;
}

QVariant TextTableReader::convert(int column, const QByteArray& raw, bool quoted) const
{
    const Column& c = columns_[column];
    const QByteArray trimmed = raw.trimmed();
    // The quoted flag matters here: a bare gap is null, while an empty pair of quotes in a CHAR
    // column is an empty text.
    if (!quoted && trimmed.isEmpty()) return QVariant();
    if (c.type == QLatin1String("CHAR")) {
        if (!fixed_) return DecodeCodePage(raw, codePage_);
        // Fixed columns are padded on the right, so only trailing spaces are removed; leading ones
        // belong to the value.
        qsizetype end = raw.size();
        while (end > 0 && raw[end - 1] == ' ')
            --end;
        return DecodeCodePage(raw.left(end), codePage_);
    }
    const QString text = QString::fromLatin1(trimmed);
    auto invalid = [&] {
        fail(QStringLiteral("valor no válido «%1» en el campo %2 de la línea %3")
                 .arg(text, Fields()[column].name)
                 .arg(line_));
    };
    // Stays false for a kind the switch does not handle, so such a value is reported instead of
    // returned empty.
    bool ok = false;
    QVariant value;
    switch (Fields()[column].kind) {
    case Kind::SmallInt:
    case Kind::Integer:
        value = text.toInt(&ok);
        break;
    case Kind::LargeInt:
        value = text.toLongLong(&ok);
        break;
    case Kind::Float:
    case Kind::Number:
        value = text.toDouble(&ok);
        break;
    case Kind::Date: {
        // The month comes first, as the writer puts it: 3/7/2024 is the 7th of March.
        const QDate date = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
        ok = date.isValid();
        value = date;
        break;
    }
    case Kind::Time: {
        const QTime time = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        ok = time.isValid();
        value = time;
        break;
    }
    case Kind::DateTime: {
        const QDateTime stamp = QDateTime::fromString(text, QStringLiteral("M/d/yyyy H:mm:ss"));
        ok = stamp.isValid();
        value = stamp;
        break;
    }
    case Kind::Logical: {
        const std::optional<bool> flag = ToBool(text);
        ok = flag.has_value();
        if (flag) value = *flag;
        break;
    }
    default:
        break;
    }
    // Common exit for all conversions: the message shows the text, the field name and the line.
    if (!ok) invalid();
    return value;
}

} // namespace files
