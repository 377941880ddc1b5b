#pragma once
// A row's values as text, the form the table writers read: what a PostgreSQL result already holds,
// so that a long export goes from the server's text to the file without a typed value per cell,
// and a decimal keeps every digit the server wrote.
//
// The text of a cell, by the column's kind:
//   texts         UTF-8                          integers   "-123"
//   numbers       "-123.4500" (a point; no exponent), also "NaN", "Infinity", "-Infinity"
//   dates         "2024-02-29" (a year of four or more digits, "-" before it for one before year 1)
//   times         "10:11:12" with up to six digits of fraction, "10:11:12.5"
//   date-times    "2024-02-29 10:11:12.5" (a date alone is midnight)
//   flags         "t" or "f" (also "true", "false", "1", "0", "T", "F" and the like)
//   bytes         the bytes themselves
// Blanks around a number, a date or a flag are ignored.

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

namespace files
{

struct Cell {
    std::string_view text;
    bool null = true;
};
using Cells = std::vector<Cell>;

// The value in the cell form, its text kept in `buffer` (reused from value to value).
Cell CellOf(const QVariant& value, QByteArray& buffer);

struct Ymd {
    int year = 0, month = 0, day = 0;
    bool operator==(const Ymd&) const = default;
};
struct Hms {
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
    bool IsMidnight() const { return hour == 0 && minute == 0 && second == 0 && microsecond == 0; }
};
struct Stamp {
    Ymd date;
    Hms time;
};

// Empty when the text is not of the form above or names no day of the calendar.
std::optional<Ymd> CellDate(std::string_view text);
std::optional<Hms> CellTime(std::string_view text); // also the time of a date-time
std::optional<Stamp> CellStamp(std::string_view text);
std::optional<qint64> CellInteger(std::string_view text);
std::optional<double> CellDouble(std::string_view text); // the nearest double; finite only
std::optional<bool> CellFlag(std::string_view text);

QDate DateOf(const Ymd& ymd);
// Fixed digit forms written at `out`, without a date's calendar work: "yyyyMMdd" (8 bytes),
// "MM/dd/yyyy" (10) and "hh:mm:ss" (8). The year must have four digits.
void PutYearMonthDay(char* out, const Ymd& date);
void PutMonthDayYear(char* out, const Ymd& date);
void PutHoursMinutesSeconds(char* out, const Hms& time);
int MillisecondsOf(const Hms& hms); // rounded, at most 86,399,999

// The number with exactly `decimals` digits after a point (none when 0), rounded half away from
// zero, into `out` (room for `capacity` bytes). The length written; 0 when the text is no finite
// number or the digits do not fit.
size_t DecimalDigits(std::string_view text, int decimals, char* out, size_t capacity);
// Digits from the first to the last that is not 0, the point not counted; a double holds 15 of
// them for sure.
int SignificantDigits(std::string_view number);
inline constexpr int kDoubleDigits = 15;

// UTF-8 text as Windows-1252 bytes at `out` (room for text.size() bytes), one byte a character;
// a character the code page lacks (or a broken sequence) becomes "?".
struct AnsiWritten {
    size_t characters = 0;
    bool replaced = false;
};
AnsiWritten Utf8ToAnsi(std::string_view text, char* out);

} // namespace files
