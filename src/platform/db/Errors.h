#pragma once
// Failures of the database layer.

#include "platform/vcl/Exception.h"

class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// An error of the server or of the database engine, with the server's SQLSTATE and, where the
// server names one, the constraint that was violated.
class EDBEngineError : public EDatabaseError
{
public:
    EDBEngineError(QString message, QString sqlState = QString(), QString constraintName = QString())
        : EDatabaseError(std::move(message)), sqlState_(std::move(sqlState)),
          constraintName_(std::move(constraintName))
    {
    }
    const QString& SqlState() const { return sqlState_; }
    const QString& ConstraintName() const { return constraintName_; }
    QString ClassName() const override { return QStringLiteral("EDBEngineError"); }

private:
    QString sqlState_;
    QString constraintName_;
};

namespace db
{

// The layer's own failures, in the forms the application's exception handler reads.
// "V is not a valid value for field 'F'. The allowed range is L to H"
EDatabaseError RangeError(const QString& field, double value, double low, double high);
// "Field 'F' must have a value"
EDatabaseError RequiredFieldError(const QString& field);
// "'X' is not a valid integer value", "... floating point value", "... date and time",
// "... boolean value"
EConvertError InvalidIntegerError(const QString& text);
EConvertError InvalidFloatError(const QString& text);
EConvertError InvalidDateTimeError(const QString& text);
EConvertError InvalidBooleanError(const QString& text);

} // namespace db
