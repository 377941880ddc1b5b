/*
 * Builds the exceptions the database layer raises for bad field values and unreadable text. Each
 * function only returns its exception, so nothing happens until the caller throws it.
 */
#include "platform/db/Errors.h"

namespace db
{

namespace
{

// The %g form of the messages: integers without a fraction, at most 15 significant digits.
QString general(double value)
{
    // Rounding to 15 digits hides binary noise: 0.1 + 0.2 is shown as 0.3. A value of 1e15 or more
    // switches to exponent form, 1e+15.
    return QString::number(value, 'g', 15);
}

} // namespace

EDatabaseError RangeError(const QString& field, double value, double low, double high)
{
    // One arg call fills all four places in a single pass, so a field name that contains %3 is not
    // substituted again.
    return EDatabaseError(
        QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
            .arg(general(value), field, general(low), general(high)));
}

EDatabaseError RequiredFieldError(const QString& field)
{
    return EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(field));
}

EConvertError InvalidIntegerError(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

EConvertError InvalidFloatError(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

EConvertError InvalidDateTimeError(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

EConvertError InvalidBooleanError(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

} // namespace db
