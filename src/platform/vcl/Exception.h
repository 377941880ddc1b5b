#pragma once
// The one family of failures of the program. Every failure is an Exception with its text;
// the application's exception event reads the class and the text.

#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString message_;
    QByteArray utf8_;
};

class EConvertError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};
