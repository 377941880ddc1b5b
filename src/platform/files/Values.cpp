/*
 * Turns raw cell values into the forms the table formats need and back. Each function works on its
 * arguments alone and keeps no state, so the order of calls does not matter. Input that cannot be
 * read as asked does not throw: a doubtful logical gives an empty optional, and bytes that a code
 * page cannot decode go through the ANSI converter instead.
 */
#include "platform/files/Values.h"

#include "platform/vcl/Ansi.h"

#include <QSet>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iconv.h>
#include <limits>
#include <string>
#include <string_view>

namespace files
{

bool IsIntegerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<bool> ToBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (IsIntegerValue(value)) {
        const qint64 n = value.toLongLong();
        // Of the integers only 0 and 1 are logicals; 2 or -1 yields no value instead of true, so
        // the caller can tell a bad value from a false one.
        if (n == 0 || n == 1) return n == 1;
        return std::nullopt;
    }
    const QString text = value.toString().trimmed().toUpper();
    if (text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("F") || text == QLatin1String("FALSE") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (codePage == 1252 || codePage == 0 || bytes.isEmpty()) return vcl::FromAnsi(bytes);
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) return vcl::FromAnsi(bytes);
    QByteArray in = bytes;
    // Four output bytes per input byte leave room even for a surrogate pair, so the conversion
    // does not stop for lack of space.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // One undecodable sequence discards the partial output, and the whole text is decoded as ANSI,
    // never a mix of both.
    if (result == static_cast<size_t>(-1)) return vcl::FromAnsi(bytes);
    const qsizetype produced = out.size() - static_cast<qsizetype>(outLeft);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), produced / 2);
}

QStringList UniqueNames(const QStringList& wanted, int maxLength,
                        const std::function<QString(const QString&)>& clean)
{
    QStringList names;
    QSet<QString> taken;
    for (const QString& name : wanted) {
        const QString base = clean(name).left(maxLength);
        QString candidate = base;
        // The suffix replaces the tail of the name to stay within the length: with maxLength 5,
        // "TOTAL" and "Total" become "TOTAL" and "Tot_1".
        for (int n = 1; taken.contains(candidate.toUpper()); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            candidate = base.left(maxLength - suffix.size()) + suffix;
        }
        taken.insert(candidate.toUpper());
        names.append(candidate);
    }
    return names;
}

// Julian day 1721426 is 1 January of year 1 in the proleptic Gregorian calendar.
qint64 ParadoxDay(const QDate& date)
{
    return date.toJulianDay() - 1721425;
}

QDate FromParadoxDay(qint64 day)
{
    return QDate::fromJulianDay(day + 1721425);
}

} // namespace files
