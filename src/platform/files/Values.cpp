#include "platform/files/Values.h"

#include "platform/vcl/Ansi.h"

#include <QSet>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <iconv.h>
#include <limits>

namespace files
{

namespace
{

bool isIntegerType(const QVariant& value)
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

// Rounds a decimal written as sign, integer digits and fraction digits to `decimals` places.
// Plain characters, since every number of a long export passes here.
QString roundDecimal(bool negative, std::string_view whole, std::string_view fraction, int decimals)
{
    std::string digits(whole.empty() ? std::string_view("0") : whole);
    const size_t places = static_cast<size_t>(decimals);
    const bool roundUp = fraction.size() > places && fraction[places] >= '5';
    digits.append(fraction.substr(0, std::min(fraction.size(), places)));
    if (fraction.size() < places) digits.append(places - fraction.size(), '0');
    if (roundUp) {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const size_t integerEnd = digits.size() - places;
    size_t integerStart = 0;
    while (integerStart + 1 < integerEnd && digits[integerStart] == '0')
        ++integerStart;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text;
    text.reserve(digits.size() + 2);
    if (negative && !zero) text += '-';
    text.append(digits, integerStart, integerEnd - integerStart);
    if (places > 0) text.append(1, '.').append(digits, integerEnd, places);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign, digits, an optional point and more digits; nothing else but blanks around.
std::optional<QString> decimalFromText(std::string_view t, int decimals)
{
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t wholeStart = i;
    while (i < t.size() && isAsciiDigit(t[i]))
        ++i;
    const std::string_view whole = t.substr(wholeStart, i - wholeStart);
    std::string_view fraction;
    if (i < t.size() && t[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < t.size() && isAsciiDigit(t[i]))
            ++i;
        fraction = t.substr(fractionStart, i - fractionStart);
    }
    if (i != t.size() || (whole.empty() && fraction.empty())) return std::nullopt;
    return roundDecimal(negative, whole, fraction, decimals);
}

} // namespace

bool IsNull(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return true;
    // Looked at where the value holds them, not copied out.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return !static_cast<const QDate*>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(value.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(value.constData())->isValid();
    default:
        return false;
    }
}

std::optional<qint64> ToInt64(const QVariant& value)
{
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (isIntegerType(value)) return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    const std::optional<double> d = ToDouble(value);
    if (!d || std::floor(*d) != *d || std::fabs(*d) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(*d);
}

std::optional<double> ToDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<bool> ToBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isIntegerType(value)) {
        const qint64 n = value.toLongLong();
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

std::optional<QDate> ToDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate) return value.toDate();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
    if (value.typeId() == QMetaType::QString) {
        const QDate date = QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

std::optional<QTime> ToTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QTime) return value.toTime();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().time();
    if (value.typeId() == QMetaType::QString) {
        const QTime time = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (time.isValid()) return time;
    }
    return std::nullopt;
}

std::optional<QDateTime> ToDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QString) {
        const QDateTime stamp = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (stamp.isValid()) return stamp;
    }
    return std::nullopt;
}

std::optional<QString> DecimalText(const QVariant& value, int decimals)
{
    if (value.typeId() == QMetaType::Bool) return std::nullopt;
    char buffer[700];
    if (isIntegerType(value)) {
        const auto [end, error] =
            value.typeId() == QMetaType::ULongLong
                ? std::to_chars(buffer, buffer + sizeof buffer, value.toULongLong())
                : std::to_chars(buffer, buffer + sizeof buffer, value.toLongLong());
        return decimalFromText(std::string_view(buffer, static_cast<size_t>(end - buffer)), decimals);
    }
    if (value.typeId() == QMetaType::QString) return decimalFromText(value.toString().toStdString(), decimals);
    const std::optional<double> d = ToDouble(value);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    // Enough digits past the point for the one rounding below to see what the double holds.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed,
                                            std::max(decimals + 1, 17));
    if (error != std::errc()) return std::nullopt;
    return decimalFromText(std::string_view(buffer, static_cast<size_t>(end - buffer)), decimals);
}

namespace {

void putDigits(char* at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

} // namespace

// Compared as dates: year() works the whole calendar out on every call.
bool FourDigitYear(const QDate& date)
{
    static const QDate first(1, 1, 1), last(9999, 12, 31);
    return date >= first && date <= last;
}

// Each of year(), month() and day() works the whole calendar out again: one call gives all three.
QByteArray MonthDayYear(const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    QByteArray text("00/00/0000");
    putDigits(text.data(), month, 2);
    putDigits(text.data() + 3, day, 2);
    putDigits(text.data() + 6, year, 4);
    return text;
}

QByteArray YearMonthDay(const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    QByteArray text("00000000");
    putDigits(text.data(), year, 4);
    putDigits(text.data() + 4, month, 2);
    putDigits(text.data() + 6, day, 2);
    return text;
}

QByteArray HoursMinutesSeconds(const QTime& time)
{
    QByteArray text("00:00:00");
    putDigits(text.data(), time.hour(), 2);
    putDigits(text.data() + 3, time.minute(), 2);
    putDigits(text.data() + 6, time.second(), 2);
    return text;
}

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (codePage == 1252 || codePage == 0 || bytes.isEmpty()) return vcl::FromAnsi(bytes);
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) return vcl::FromAnsi(bytes);
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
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
