/*
 * Turns typed values into cell text and parses cell text back into dates, times, numbers and
 * flags, or into the fixed digit and single-byte forms that go into files. CellOf writes into a
 * buffer the caller owns and returns a view of it, so a cell lasts only until that buffer changes.
 * The parsers trim blanks and then share datePart, timePart and digitsAt, giving an empty result
 * for text they refuse. The writers of fixed forms put bare bytes at `out`, with no terminator,
 * and rely on the caller for the room.
 */
#include "platform/files/Cells.h"

#include "platform/files/Values.h"
#include "platform/vcl/Ansi.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace files
{

namespace
{

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// `count` digits at `at`, or -1.
int digitsAt(std::string_view t, size_t at, size_t count)
{
    // The bound is checked here, so callers may ask for digits past the end of the text and just
    // get -1. At most six digits are asked for, which an int holds.
    if (at + count > t.size()) return -1;
    int n = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!isDigit(t[i])) return -1;
        n = n * 10 + (t[i] - '0');
    }
    return n;
}

// Fills from the right and returns the place after the last digit, so calls can be chained. Short
// values get leading zeros (7 in width 2 is "07"), and digits beyond `width` are dropped. The
// value must not be negative: putDate takes the sign off first.
char* putDigits(char* at, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = static_cast<char>('0' + value % 10);
    return at + width;
}

// "yyyy-MM-dd" and the length it took; the year may have more digits, and a sign.
std::optional<std::pair<Ymd, size_t>> datePart(std::string_view t)
{
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) ++i;
    const size_t yearStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    // The year ends at its "-", so its length moves the rest: in "2024-02-29" i is 4, the month is
    // at 5, the second "-" at 7, the day at 8, and the length taken is 10.
    if (i - yearStart < 4 || i - yearStart > 6 || i >= t.size() || t[i] != '-') return std::nullopt;
    int year = 0;
    std::from_chars(t.data() + yearStart, t.data() + i, year);
    const int month = digitsAt(t, i + 1, 2), day = digitsAt(t, i + 4, 2);
    if (month < 1 || day < 1 || i + 3 >= t.size() || t[i + 3] != '-') return std::nullopt;
    const Ymd ymd{negative ? -year : year, month, day};
    // The calendar used by QDate has no year 0: year -1 is followed by year 1.
    if (year == 0 || !QDate::isValid(ymd.year, ymd.month, ymd.day)) return std::nullopt;
    return std::pair{ymd, i + 6};
}

// The whole text must be the time, so a zone or any other tail after the fraction is refused, as
// are hour 24 and second 60.
std::optional<Hms> timePart(std::string_view t)
{
    if (t.size() < 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
    const int hour = digitsAt(t, 0, 2), minute = digitsAt(t, 3, 2), second = digitsAt(t, 6, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    int micro = 0;
    if (t.size() > 8) {
        if (t[8] != '.') return std::nullopt;
        const size_t digits = t.size() - 9;
        if (digits < 1 || digits > 6) return std::nullopt;
        micro = digitsAt(t, 9, digits);
        if (micro < 0) return std::nullopt;
        // Scales the fraction to microseconds: ".5" is read as 5 with one digit and multiplied
        // five times, giving 500000.
        for (size_t d = digits; d < 6; ++d)
            micro *= 10;
    }
    return Hms{hour, minute, second, micro};
}

// Writes a date and its length.
size_t putDate(char* out, const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char* at = out;
    if (year < 0) {
        *at++ = '-';
        year = -year;
    }
    const int width = year >= 100000 ? 6 : (year >= 10000 ? 5 : 4);
    at = putDigits(at, year, width);
    *at++ = '-';
    at = putDigits(at, month, 2);
    *at++ = '-';
    at = putDigits(at, day, 2);
    return static_cast<size_t>(at - out);
}

size_t putTime(char* out, const QTime& time)
{
    char* at = putDigits(out, time.hour(), 2);
    *at++ = ':';
    at = putDigits(at, time.minute(), 2);
    *at++ = ':';
    at = putDigits(at, time.second(), 2);
    // The fraction is left out on a whole second and otherwise has three digits, so 5 ms gives
    // ".005".
    if (const int ms = time.msec()) {
        *at++ = '.';
        at = putDigits(at, ms, 3);
    }
    return static_cast<size_t>(at - out);
}

// The view points into `buffer`, so the cell is good only until the buffer is used for the next
// value.
Cell keptIn(QByteArray& buffer, size_t length)
{
    buffer.truncate(static_cast<qsizetype>(length));
    return {std::string_view(buffer.constData(), length), false};
}

} // namespace

Cell CellOf(const QVariant& value, QByteArray& buffer)
{
    if (!value.isValid() || value.isNull()) return {};
    // A double in fixed notation can be long: the largest takes 309 digits, and the smallest ones
    // need over 300 places after the point. 400 bytes hold them all, so the to_chars results below
    // need no check.
    buffer.resize(std::max<qsizetype>(buffer.size(), 400));
    char* out = buffer.data();
    const auto end = out + buffer.size();
    switch (value.typeId()) {
    case QMetaType::Bool:
        out[0] = value.toBool() ? 't' : 'f';
        return keptIn(buffer, 1);
    case QMetaType::ULongLong:
        return keptIn(buffer, static_cast<size_t>(std::to_chars(out, end, value.toULongLong()).ptr - out));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // to_chars would write "inf" or "nan", which is not the spelling the cell form uses.
        if (!std::isfinite(d)) {
            const char* name = std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
            std::memcpy(out, name, std::strlen(name));
            return keptIn(buffer, std::strlen(name));
        }
        // The shortest digits that give the double back: what the grid shows.
        const auto written = std::to_chars(out, end, d, std::chars_format::fixed);
        return keptIn(buffer, static_cast<size_t>(written.ptr - out));
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A variant can hold a date that is not valid; it becomes a null cell, and so do such
        // times and date-times below.
        if (!date.isValid()) return {};
        return keptIn(buffer, putDate(out, date));
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        if (!time.isValid()) return {};
        return keptIn(buffer, putTime(out, time));
    }
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        if (!stamp.isValid()) return {};
        size_t length = putDate(out, stamp.date());
        out[length++] = ' ';
        length += putTime(out + length, stamp.time());
        return keptIn(buffer, length);
    }
    case QMetaType::QByteArray:
        buffer = value.toByteArray();
        return {std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())), false};
    default:
        // An unsigned 64-bit value may pass a signed one: it goes by its text.
        if (IsIntegerValue(value) && value.typeId() != QMetaType::ULongLong)
            return keptIn(buffer,
                          static_cast<size_t>(std::to_chars(out, end, value.toLongLong()).ptr - out));
        buffer = value.toString().toUtf8();
        return {std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())), false};
    }
}

// Only the start of the text is looked at, so a date-time gives its day.
std::optional<Ymd> CellDate(std::string_view text)
{
    const auto date = datePart(trimmed(text));
    if (!date) return std::nullopt;
    return date->first;
}

std::optional<Hms> CellTime(std::string_view text)
{
    text = trimmed(text);
    if (const auto date = datePart(text)) {
        // A date alone counts as midnight. After this test the text is longer than the date, so
        // reading the character behind it stays in range.
        if (date->second == text.size()) return Hms{};
        if (text[date->second] != ' ' && text[date->second] != 'T') return std::nullopt;
        text.remove_prefix(date->second + 1);
    }
    return timePart(text);
}

std::optional<Stamp> CellStamp(std::string_view text)
{
    text = trimmed(text);
    const auto date = datePart(text);
    if (!date) return std::nullopt;
    if (date->second == text.size()) return Stamp{date->first, {}};
    if (text[date->second] != ' ' && text[date->second] != 'T') return std::nullopt;
    const std::optional<Hms> time = timePart(text.substr(date->second + 1));
    if (!time) return std::nullopt;
    return Stamp{date->first, *time};
}

std::optional<qint64> CellInteger(std::string_view text)
{
    text = trimmed(text);
    // from_chars takes a "-" but no "+", so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    qint64 n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return n;
    // A whole number written with a point ("12.000") is still that integer.
    const size_t point = text.find('.');
    // Only zeros may follow the point: "12.000" goes on to give 12, while "12.5" is refused rather
    // than rounded. A number too large for 64 bits is refused too, with or without a point.
    if (point == std::string_view::npos || text.find_first_not_of('0', point + 1) != std::string_view::npos)
        return std::nullopt;
    const auto parsed = std::from_chars(text.data(), text.data() + point, n);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + point || point == 0) return std::nullopt;
    return n;
}

std::optional<double> CellDouble(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double d = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars also reads "inf" and "nan", which the last test turns away; a number beyond a
    // double's range comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<bool> CellFlag(std::string_view text)
{
    text = trimmed(text);
    // The longest word accepted is "FALSE", so the limit of five also keeps the copy inside
    // `upper`.
    if (text.empty() || text.size() > 5) return std::nullopt;
    char upper[6] = {};
    for (size_t i = 0; i < text.size(); ++i)
        upper[i] = static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
    const std::string_view u(upper, text.size());
    if (u == "T" || u == "TRUE" || u == "1") return true;
    if (u == "F" || u == "FALSE" || u == "0") return false;
    return std::nullopt;
}

QDate DateOf(const Ymd& ymd)
{
    return QDate(ymd.year, ymd.month, ymd.day);
}

void PutYearMonthDay(char* out, const Ymd& date)
{
    putDigits(putDigits(putDigits(out, date.year, 4), date.month, 2), date.day, 2);
}

void PutMonthDayYear(char* out, const Ymd& date)
{
    char* at = putDigits(out, date.month, 2);
    *at++ = '/';
    at = putDigits(at, date.day, 2);
    *at++ = '/';
    putDigits(at, date.year, 4);
}

void PutHoursMinutesSeconds(char* out, const Hms& time)
{
    char* at = putDigits(out, time.hour, 2);
    *at++ = ':';
    at = putDigits(at, time.minute, 2);
    *at++ = ':';
    putDigits(at, time.second, 2);
}

int MillisecondsOf(const Hms& hms)
{
    // Capped at 999 so that rounding never carries into the next second: 23:59:59.9996 gives
    // 86,399,999 and not the first moment of another day.
    const int ms = std::min((hms.microsecond + 500) / 1000, 999);
    return ((hms.hour * 60 + hms.minute) * 60 + hms.second) * 1000 + ms;
}

// Works on the digits as text, so no digit is lost to a double. For "-9.996" with 2 decimals the
// digits start as "0999"; the dropped 6 carries through the nines to "1000", and the result is
// "-10.00", six bytes long.
size_t DecimalDigits(std::string_view t, int decimals, char* out, size_t capacity)
{
    t = trimmed(t);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t wholeStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    std::string_view whole = t.substr(wholeStart, i - wholeStart);
    std::string_view fraction;
    if (i < t.size() && t[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        fraction = t.substr(fractionStart, i - fractionStart);
    }
    // An exponent, "NaN" or other leftover text stops the scan early and ends here; ".5" and "5."
    // pass, since one side of the point is enough.
    if (i != t.size() || (whole.empty() && fraction.empty())) return 0;
    // Leading zeros go before the room is measured, so they cannot make a number seem too long.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    if (whole.empty()) whole = "0";

    const size_t places = static_cast<size_t>(std::max(decimals, 0));
    // Digits: one spare in front for a carry, the whole part, then `places` of the fraction.
    const size_t digitCount = 1 + whole.size() + places;
    // The 2 stands for the sign and the point, counted even when the number has neither.
    if (digitCount + 2 > capacity) return 0;
    char* digits = out + 1; // room for the sign before the spare digit
    digits[0] = '0';
    std::memcpy(digits + 1, whole.data(), whole.size());
    for (size_t k = 0; k < places; ++k)
        digits[1 + whole.size() + k] = k < fraction.size() ? fraction[k] : '0';
    // The first dropped digit alone decides the rounding, as the sign is kept apart and halves go
    // away from zero.
    if (fraction.size() > places && fraction[places] >= '5') {
        size_t k = digitCount;
        // The spare '0' in front stops this loop even when all the other digits are 9.
        while (digits[k - 1] == '9')
            digits[--k] = '0';
        ++digits[k - 1];
    }
    // Tested after rounding, so "-0.004" with 2 decimals becomes "0.00" and not "-0.00".
    const bool zero = std::all_of(digits, digits + digitCount, [](char c) { return c == '0'; });
    // Lay it out: sign, the whole part without the spare 0, point, fraction.
    size_t start = digits[0] == '0' ? 1 : 0;
    const size_t integerEnd = 1 + whole.size();
    char* at = out;
    if (negative && !zero) *at++ = '-';
    std::memmove(at, digits + start, integerEnd - start);
    at += integerEnd - start;
    if (places > 0) {
        // The fraction must move before the point is written: with a sign and a carry, as in
        // "-10.00", the point lands on the fraction's first digit. The ranges can overlap, hence
        // memmove.
        std::memmove(at + 1, digits + integerEnd, places);
        *at = '.';
        at += places + 1;
    }
    return static_cast<size_t>(at - out);
}

// Zeros between the outer digits count and those outside do not: "0.00120" has 2, "100.5" has 4
// and "1200" has 2.
int SignificantDigits(std::string_view number)
{
    const size_t first = number.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    const size_t last = number.find_last_of("123456789");
    int count = 0;
    for (size_t i = first; i <= last; ++i)
        count += isDigit(number[i]) ? 1 : 0;
    return count;
}

// Each character read takes at least one byte of the text and gives exactly one byte, which is why
// text.size() bytes are enough at `out`.
AnsiWritten Utf8ToAnsi(std::string_view text, char* out)
{
    AnsiWritten written;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        ++written.characters;
        if (*p < 0x80) {
            *out++ = static_cast<char>(*p++);
            continue;
        }
        // The length of the sequence and its first bits.
        int length = 0;
        char32_t code = 0;
        if ((*p & 0xE0) == 0xC0) {
            length = 2;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            length = 3;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            length = 4;
            code = *p & 0x07;
        }
        // The length is tested first, so the loop never reads past the end when the text stops
        // inside a sequence.
        bool whole = length > 0 && end - p >= length;
        for (int k = 1; whole && k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) whole = false;
            // Each following byte adds six bits: E2 82 AC gives 0x20AC, the euro sign.
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (!whole) {
            *out++ = '?';
            written.replaced = true;
            // Only one byte is skipped, so reading resumes at the next possible start; a sequence
            // cut to E2 82 gives two "?" and counts as two characters.
            ++p;
            continue;
        }
        p += length;
        // AnsiCode takes a single QChar, so a code above 0xFFFF, which would need two, is replaced
        // without asking.
        const int ansi = code <= 0xFFFF ? vcl::AnsiCode(QChar(static_cast<char16_t>(code))) : -1;
        if (ansi < 0) {
            *out++ = '?';
            written.replaced = true;
        } else {
            *out++ = static_cast<char>(ansi);
        }
    }
    return written;
}

} // namespace files
