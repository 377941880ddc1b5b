#include "platform/db/DataSet.h"

#include "platform/db/Errors.h"

namespace db {

bool isNumericType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

QString fieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString: return QStringLiteral("String");
    case TFieldType::ftSmallint: return QStringLiteral("Smallint");
    case TFieldType::ftInteger: return QStringLiteral("Integer");
    case TFieldType::ftLargeint: return QStringLiteral("Largeint");
    case TFieldType::ftBoolean: return QStringLiteral("Boolean");
    case TFieldType::ftFloat: return QStringLiteral("Float");
    case TFieldType::ftBCD: return QStringLiteral("BCD");
    case TFieldType::ftDate: return QStringLiteral("Date");
    case TFieldType::ftTime: return QStringLiteral("Time");
    case TFieldType::ftDateTime: return QStringLiteral("DateTime");
    case TFieldType::ftMemo: return QStringLiteral("Memo");
    case TFieldType::ftBlob: return QStringLiteral("Blob");
    case TFieldType::ftGraphic: return QStringLiteral("Graphic");
    case TFieldType::ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

TField::TField(TDataSet* dataSet, int index, QString name, TFieldType type, int size, int precision)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type), size_(size), precision_(precision)
{
}

QVariant TField::Value() const { return dataSet_->currentValue(index_); }

bool TField::IsNull() const { return Value().isNull(); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (type_) {
    case TFieldType::ftDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::ftDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case TFieldType::ftTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftFloat: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toDouble(&ok);
    if (ok) return static_cast<qint64>(d);
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("S") ||
               s == QLatin1String("Y") || s == QLatin1String("1");
    }
    return v.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
    return dt;
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

TDataSet::~TDataSet() = default;

void TDataSet::Open()
{
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    ClearFields();
    openData();
    SetState(TDataSetState::dsBrowse);
    cursor_ = 0;
    bof_ = true;
    eof_ = recordCount() == 0;
    if (AfterOpen) AfterOpen(this);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::Close()
{
    if (!Active()) return;
    if (BeforeClose) BeforeClose(this);
    closeData();
    SetState(TDataSetState::dsInactive);
    cursor_ = 0;
    bof_ = eof_ = true;
    if (AfterClose) AfterClose(this);
}

int TDataSet::RecordCount() const { return Active() ? recordCount() : 0; }

void TDataSet::moveTo(int row)
{
    const int count = recordCount();
    bof_ = row < 0 || count == 0;
    eof_ = row >= count || count == 0;
    cursor_ = count == 0 ? 0 : std::clamp(row, 0, count - 1);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::First()
{
    if (!Active()) return;
    moveTo(0);
    bof_ = true;
}

void TDataSet::Last()
{
    if (!Active()) return;
    moveTo(recordCount() - 1);
    eof_ = true;
}

void TDataSet::Next()
{
    if (!Active() || eof_) return;
    if (cursor_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    moveTo(cursor_ + 1);
}

void TDataSet::Prior()
{
    if (!Active() || (bof_ && cursor_ == 0)) return;
    if (cursor_ == 0) {
        bof_ = true;
        return;
    }
    moveTo(cursor_ - 1);
}

void TDataSet::MoveBy(int distance)
{
    if (!Active()) return;
    const int target = cursor_ + distance;
    moveTo(target);
}

void TDataSet::SetRecNo(int recNo)
{
    if (!Active()) return;
    moveTo(recNo - 1);
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fields_[static_cast<size_t>(index)].get();
}

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name)) return f;
    const QString owner = name_.isEmpty() ? QString() : name_ + QStringLiteral(": ");
    throw EDatabaseError(owner + QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : fields_) names << f->FieldName();
    return names;
}

QVariant TDataSet::ValueAt(int row, int column) const
{
    if (!Active() || row < 0 || row >= recordCount() || column < 0 || column >= FieldCount())
        return QVariant();
    return valueAt(row, column);
}

void TDataSet::ClearFields() { fields_.clear(); }

TField* TDataSet::AddField(const QString& name, TFieldType type, int size, int precision)
{
    fields_.push_back(std::make_unique<TField>(this, FieldCount(), name, type, size, precision));
    return fields_.back().get();
}

void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state) return;
    state_ = state;
    if (OnStateChange) OnStateChange(this);
}

QVariant TDataSet::currentValue(int column) const
{
    if (!Active() || recordCount() == 0) return QVariant();
    return valueAt(cursor_, column);
}

} // namespace db
