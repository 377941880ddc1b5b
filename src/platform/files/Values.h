#pragma once
// Value conversions shared by the table writers and readers.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <optional>

namespace files
{

// Invalid variants, variants that hold a null value, and invalid dates and times.
bool IsNull(const QVariant& value);

std::optional<qint64> ToInt64(const QVariant& value);
std::optional<double> ToDouble(const QVariant& value);
std::optional<bool> ToBool(const QVariant& value);
std::optional<QDate> ToDate(const QVariant& value);
std::optional<QTime> ToTime(const QVariant& value);
std::optional<QDateTime> ToDateTime(const QVariant& value);

// The value as a plain decimal with exactly `decimals` digits after a point (none when 0), rounded
// half away from zero. Integers and decimal texts are converted exactly, without passing through a
// binary double. Empty when the value is not a finite number.
std::optional<QString> DecimalText(const QVariant& value, int decimals);

// Whether the date's year has four digits (1 to 9999), as the fixed forms below write it.
bool FourDigitYear(const QDate& date);

// Dates and times in fixed digit forms, without the locale and calendar machinery (which costs
// more than the rest of a row): "MM/dd/yyyy", "yyyyMMdd", "hh:mm:ss".
QByteArray MonthDayYear(const QDate& date);
QByteArray YearMonthDay(const QDate& date);
QByteArray HoursMinutesSeconds(const QTime& time);

// Text of the given code page: 1252 (and any page this layer does not know) through the program's
// ANSI converter, others (437, 850, ...) through iconv.
QString DecodeCodePage(const QByteArray& bytes, int codePage);

// Names cut to `maxLength` and unique without regard to case; a clash gets "_1", "_2", ... within
// the length. `clean` first makes each name one the format accepts.
QStringList UniqueNames(const QStringList& wanted, int maxLength,
                        const std::function<QString(const QString&)>& clean);

// Paradox day numbers (1 = 1 January of year 1) and timestamps (milliseconds since the day before).
qint64 ParadoxDay(const QDate& date);
QDate FromParadoxDay(qint64 day);

} // namespace files
