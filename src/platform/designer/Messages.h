#pragma once
// The designer's message table: rows "key=text", looked up by key. The first row whose key equals
// the asked one without regard to case gives the text; a key without a row gives an empty text.

#include <QString>
#include <QStringList>

namespace qrd
{

class TRuntimeMessages
{
public:
    TRuntimeMessages() = default;
    explicit TRuntimeMessages(QStringList rows) : rows_(std::move(rows)) {}

    const QStringList& Rows() const { return rows_; }
    void SetRows(const QStringList& rows) { rows_ = rows; }
    int Count() const { return static_cast<int>(rows_.size()); }

    QString Text(const QString& key) const;
    // The text with every "%s" replaced by the argument (taken as it is, never as a format).
    QString Text(const QString& key, const QString& argument) const;

private:
    QStringList rows_;
};

// The designer window's table: Spanish texts under the designer's keys.
TRuntimeMessages SpanishMessages();

} // namespace qrd
