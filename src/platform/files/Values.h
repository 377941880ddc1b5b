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

// Whether the value is held as an integer of any width.
bool IsIntegerValue(const QVariant& value);
std::optional<bool> ToBool(const QVariant& value);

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
