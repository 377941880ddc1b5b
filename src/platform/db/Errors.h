#pragma once
// Failures of the database layer.

#include "platform/vcl/Exception.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// An error of the server or of the database engine, with the server's SQLSTATE and, where the
// server names one, the constraint that was violated.
class EDBEngineError : public EDatabaseError {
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
