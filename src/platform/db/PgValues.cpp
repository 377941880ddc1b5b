/*
 * Turns the text PostgreSQL sends into Qt values, or hands that text on where it can serve as it
 * is. PgKindsOf settles a kind for each column once, and the kind then steers both ways of reading
 * a cell. PgValue converts: dates and times go first through readers of fixed positions and fall
 * back on Qt's parser when the form is another. PgCellText makes no value; it returns false where
 * the caller has to convert with PgValue instead. Nothing here keeps state between calls.
 */
#include "platform/db/PgValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace db
{

namespace
{

// Works on a view without a terminating zero and ignores the locale. Text that is no number, or
// one out of range, leaves n at 0 and raises nothing.
template <typename Number> Number parsedNumber(std::string_view text)
{
    Number n{};
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// Serves numeric columns as well as floating ones, so a numeric with more digits than a double
// holds is rounded here; PgCellText passes its digits on unchanged.
double parsedReal(std::string_view text)
{
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    return parsedNumber<double>(text);
}

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The number written by `count` digits at `at`; -1 when the text holds anything else there.
int digitsAt(std::string_view text, size_t at, size_t count)
{
    // The bound is checked before any character is read, so callers may ask past the end. Digits 3
    // and 4 of "10:11:12" give 11; a sign or blank gives -1, which a general number parser might
    // have let through.
    if (at + count > text.size()) return -1;
    int n = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// "2024-02-29": the form the server writes a date of our era in, read without Qt's general parser
// since a long result holds millions of them.
std::optional<QDate> isoDate(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    // Year 0000 is refused along with unreadable digits. A day the calendar lacks is not refused
    // but yields an invalid QDate, which is why parsedTimestamp also asks isValid().
    if (year < 1 || month < 0 || day < 0) return std::nullopt;
    return QDate(year, month, day);
}

// "10:11:12" with at most six digits of fraction, rounded to milliseconds; a fraction that rounds
// up to the next second is left to Qt, which carries it in its own way.
std::optional<QTime> isoTime(std::string_view text)
{
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const int hour = digitsAt(text, 0, 2), minute = digitsAt(text, 3, 2), second = digitsAt(text, 6, 2);
    if (hour < 0 || minute < 0 || second < 0) return std::nullopt;
    int ms = 0;
    if (text.size() > 8) {
        // Nine characters are the clock and the point: "10:11:12.5" has 10, so one digit of
        // fraction. A point with nothing after it gives 0 and is refused.
        const size_t digits = text.size() - 9;
        if (text[8] != '.' || digits < 1 || digits > 6) return std::nullopt;
        const int fraction = digitsAt(text, 9, digits);
        if (fraction < 0) return std::nullopt;
        static constexpr int scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
        // The fraction is scaled by its number of digits: ".5" is 5 * 1000 / 10 = 500, ".123456"
        // rounds to 123, and ".9996" rounds to 1000 and is refused just below.
        ms = qRound(fraction * 1000.0 / scale[digits]);
        if (ms > 999) return std::nullopt;
    }
    // "24:00:00", which the server can store, passes the digit checks but makes an invalid QTime,
    // so callers test isValid() before using it.
    return QTime(hour, minute, second, ms);
}

QDate parsedDate(std::string_view text)
{
    // isoDate ignores what follows the tenth character, so only a text of exactly that length may
    // go to it; a longer one could be a date with " BC" after it.
    if (text.size() == 10)
        if (const std::optional<QDate> date = isoDate(text)) return *date;
    return QDate::fromString(latin1(text), Qt::ISODate);
}

// "2024-02-29 10:11:12.5+05" as an instant: the offset written in full, then in local time.
QDateTime parsedTimestamp(std::string_view text, bool withZone)
{
    // Without a zone the clock reading is taken as local time, unshifted. Anything after the
    // seconds but a fraction, such as " BC", makes isoTime refuse and leads to the general parser.
    if (!withZone && text.size() >= 19 && text[10] == ' ') {
        const std::optional<QDate> date = isoDate(text.substr(0, 10));
        const std::optional<QTime> time = isoTime(text.substr(11));
        if (date && time && date->isValid() && time->isValid()) return QDateTime(*date, *time);
    }
    QString iso = latin1(text);
    if (iso.size() > 10 && iso[10] == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    if (!withZone) return QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The server shortens an offset of whole hours to "+05", which becomes "+05:00". In "+05:30"
    // the third character from the end is a colon, so it is left alone.
    if (iso.size() > 3 &&
        (iso[iso.size() - 3] == QLatin1Char('+') || iso[iso.size() - 3] == QLatin1Char('-')))
        iso += QStringLiteral(":00");
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

QTime parsedTime(std::string_view text)
{
    // A time with a zone keeps its clock time.
    const size_t zone = text.find_first_of("+-", 8);
    // The search for a sign starts after the eight characters of "10:11:12". "10:11:12.5-03" is
    // cut to "10:11:12.5"; with no sign found, zone is npos and substr takes the whole text.
    const std::string_view clock = text.substr(0, zone);
    if (const std::optional<QTime> time = isoTime(clock); time && time->isValid()) return *time;
    return QTime::fromString(latin1(clock), Qt::ISODateWithMs);
}

TPgKind kindOf(unsigned typeOid)
{
    switch (typeOid) {
    case pgBpchar:
        return TPgKind::trimmed;
    case pgBool:
        return TPgKind::boolean;
    case pgInt2:
    case pgInt4:
        return TPgKind::int32;
    case pgInt8:
    // An oid is an unsigned 32-bit number, up to 4294967295, which would overflow an int.
    case pgOid:
        return TPgKind::int64;
    case pgFloat4:
    case pgFloat8:
        return TPgKind::real;
    case pgNumeric:
        return TPgKind::numeric;
    case pgDate:
        return TPgKind::date;
    case pgTime:
    case pgTimetz:
        return TPgKind::time;
    case pgTimestamp:
        return TPgKind::timestamp;
    case pgTimestamptz:
        return TPgKind::timestamptz;
    case pgBytea:
        return TPgKind::bytea;
    default:
        // Every type not listed keeps the server's own text, so a new type needs a case only when
        // it should become something other than a string.
        return TPgKind::text;
    }
}

} // namespace

QString ChopTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    // Only the plain space is cut, so tabs and line ends stay, and a text of nothing but spaces
    // becomes empty.
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// The kinds stand in the order of the columns, so a column's index serves for both; looking up
// once spares a type lookup for each cell.
std::vector<TPgKind> PgKindsOf(const std::vector<TPgResult::TColumn>& columns)
{
    std::vector<TPgKind> kinds;
    kinds.reserve(columns.size());
    for (const TPgResult::TColumn& column : columns)
        kinds.push_back(kindOf(column.typeOid));
    return kinds;
}

QVariant PgValue(const TPgResult& rows, int row, int column, TPgKind kind)
{
    // Must come before the text is looked at: Text is empty both for NULL and for an empty string,
    // and only IsNull tells them apart.
    if (rows.IsNull(row, column)) return QVariant();
    const std::string_view text = rows.Text(row, column);
    switch (kind) {
    case TPgKind::text:
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    case TPgKind::trimmed:
        return ChopTrailingBlanks(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    case TPgKind::boolean:
        return !text.empty() && text.front() == 't';
    case TPgKind::int32:
        return parsedNumber<int>(text);
    case TPgKind::int64:
        return QVariant(static_cast<qlonglong>(parsedNumber<qint64>(text)));
    case TPgKind::real:
    case TPgKind::numeric:
        return parsedReal(text);
    case TPgKind::date:
        return parsedDate(text);
    case TPgKind::time:
        return parsedTime(text);
    case TPgKind::timestamp:
        return parsedTimestamp(text, false);
    case TPgKind::timestamptz:
        return parsedTimestamp(text, true);
    case TPgKind::bytea: {
        // Copied because PQunescapeBytea reads up to a terminating zero, which a view into packed
        // rows does not have.
        const QByteArray escaped(text.data(), static_cast<qsizetype>(text.size()));
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(escaped.constData()), &length);
        // A failed conversion gives an empty byte array, not the invalid QVariant that stands for
        // NULL.
        if (!bytes) return QByteArray();
        const QByteArray value(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        // libpq allocated the bytes, so libpq has to free them, after value has taken its copy.
        PQfreemem(bytes);
        return value;
    }
    }
    return QVariant();
}

namespace
{

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "2024-02-29": four-digit years of our era (a BC date ends in " BC", a large year has more digits).
bool plainDate(std::string_view text)
{
    // The last character rules out " BC", and the dash at index 4 a longer year: "10000-01-01" has
    // a 0 there. It also serves timestamps, whose last character is a digit of the seconds or
    // fraction.
    return text.size() >= 10 && text[4] == '-' && text[7] == '-' && isDigit(text[0]) && isDigit(text.back());
}

} // namespace

// True means the text, or the null flag with an empty text, is the answer. On false, text still
// holds the server's form, which the caller should not show but convert with PgValue. The view
// points into rows and lives no longer than its storage.
bool PgCellText(const TPgResult& rows, int row, int column, TPgKind kind, std::string_view& text, bool& null)
{
    null = rows.IsNull(row, column);
    text = null ? std::string_view() : rows.Text(row, column);
    if (null) return true;
    switch (kind) {
    case TPgKind::trimmed:
        // Cuts what ChopTrailingBlanks cuts, but on bytes: in UTF-8 a space byte is never part of
        // a longer character. Only the view shrinks; the stored row is untouched.
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return true;
    case TPgKind::text:
    case TPgKind::boolean:
    case TPgKind::int32:
    case TPgKind::int64:
    case TPgKind::numeric:
        return true;
    case TPgKind::date:
        // The length is tested here because plainDate accepts longer texts for the sake of
        // timestamps.
        return text.size() == 10 && plainDate(text);
    case TPgKind::timestamp:
        return text.size() >= 19 && text[10] == ' ' && plainDate(text);
    case TPgKind::time:
        // A time with a zone ("10:11:12+05") keeps its clock time only once converted.
        return text.find_first_of("+-") == std::string_view::npos;
    case TPgKind::real:
    // The server's text carries an offset where PgValue gives local time, and a bytea arrives in
    // escaped form, so neither can be passed on as it stands.
    case TPgKind::timestamptz:
    case TPgKind::bytea:
        return false;
    }
    return false;
}

} // namespace db
