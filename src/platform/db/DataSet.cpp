/*
 * Keeps a cursor over rows that a subclass supplies, a buffer for the one record being edited, and
 * the rules that turn values into a field's type and back into text. A field read takes the buffer
 * while a record is edited or inserted, and the stored row at the cursor otherwise; a field write
 * is converted, then changes just the buffer. Post hands the buffer to insertRow or updateRow, and
 * Cancel discards it. Moves, Locate and new records settle a pending record first, so they can
 * post and can raise. Links and event handlers run inside these calls, so the order of steps
 * matters.
 */
#include "platform/db/DataSet.h"

#include "platform/db/Errors.h"

#include <algorithm>
#include <limits>

namespace db
{

// Booleans do not count as numbers, so keyMatches compares them as flags and not as doubles.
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
    case TFieldType::ftString:
        return QStringLiteral("String");
    case TFieldType::ftSmallint:
        return QStringLiteral("Smallint");
    case TFieldType::ftInteger:
        return QStringLiteral("Integer");
    case TFieldType::ftLargeint:
        return QStringLiteral("Largeint");
    case TFieldType::ftBoolean:
        return QStringLiteral("Boolean");
    case TFieldType::ftFloat:
        return QStringLiteral("Float");
    case TFieldType::ftBCD:
        return QStringLiteral("BCD");
    case TFieldType::ftDate:
        return QStringLiteral("Date");
    case TFieldType::ftTime:
        return QStringLiteral("Time");
    case TFieldType::ftDateTime:
        return QStringLiteral("DateTime");
    case TFieldType::ftMemo:
        return QStringLiteral("Memo");
    case TFieldType::ftBlob:
        return QStringLiteral("Blob");
    case TFieldType::ftGraphic:
        return QStringLiteral("Graphic");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

TField::TField(TDataSet* dataSet, int index, QString name, TFieldType type, int size, int precision)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type), size_(size),
      precision_(precision)
{
}

QVariant TField::Value() const
{
    return dataSet_->currentValue(index_);
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (type_) {
    case TFieldType::ftDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::ftDateTime: {
        const QDateTime dt = v.toDateTime();
        // A moment at exactly midnight is written as a bare date, and parseDateTime reads that
        // form back as midnight.
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case TFieldType::ftTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftFloat:
        // Fifteen significant digits hide binary rounding noise: the sum 0.1 + 0.2 is written as
        // 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    // Text such as "12.7" is not an integer, so it is read as a double and cut toward zero, giving
    // 12. toInteger, used for writing, refuses the same text.
    const double d = v.toDouble(&ok);
    if (ok) return static_cast<qint64>(d);
    throw InvalidIntegerError(v.toString());
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d;
    throw InvalidFloatError(v.toString());
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        // Text is trimmed and upper-cased before the test, so " t " is true. Text outside the list
        // reads as false and raises nothing, unlike toBoolean.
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
    // A time without a date is put on a fixed day. toDateTime uses the same one, so times that
    // pass through either stay comparable.
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid()) throw InvalidDateTimeError(v.toString());
    return dt;
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

namespace
{

bool isTextVariant(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

qint64 toInteger(const QVariant& v)
{
    if (isTextVariant(v)) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) throw InvalidIntegerError(v.toString());
        return n;
    }
    // A floating value is rounded to the nearest integer, so 2.6 is stored as 3, while the text
    // "2.6" is refused above.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return qRound64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok) throw InvalidIntegerError(v.toString());
    return n;
}

double toFloat(const QVariant& v)
{
    bool ok = false;
    const double d = isTextVariant(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok) throw InvalidFloatError(v.toString());
    return d;
}

bool toBoolean(const QVariant& v)
{
    if (!isTextVariant(v)) return v.toBool();
    const QString s = v.toString().trimmed().toUpper();
    static const QStringList yes{"T", "TRUE", "S", "SI", "Y", "YES", "1"};
    static const QStringList no{"F", "FALSE", "N", "NO", "0"};
    if (yes.contains(s)) return true;
    if (no.contains(s)) return false;
    throw InvalidBooleanError(v.toString());
}

// The forms AsString writes, then ISO.
QDateTime parseDateTime(const QString& text)
{
    const QString s = text.trimmed();
    static const char* const forms[] = {
        "dd/MM/yyyy HH:mm:ss",     "dd/MM/yyyy HH:mm", "dd/MM/yyyy",          "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd",       "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"};
    // The first form that fits the whole text wins, and the day-first forms come first: 03/04/2024
    // is 3 April. The order of the table therefore matters when a form is added.
    for (const char* form : forms) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(form));
        if (dt.isValid()) return dt;
    }
    // Catches what the table lacks, such as a T between date and time.
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid()) return iso;
    throw InvalidDateTimeError(text);
}

QTime parseTime(const QString& text)
{
    const QString s = text.trimmed();
    for (const char* form : {"HH:mm:ss", "HH:mm", "HH:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(form));
        if (t.isValid()) return t;
    }
    // Text that is no bare time may still be a full date and time, whose time part is kept; a date
    // alone gives 00:00:00. Text that fits neither raises InvalidDateTimeError from parseDateTime.
    return parseDateTime(text).time();
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // Other types go through their text form, so a plain number such as 45000 is not taken as a
    // day count but raises.
    return parseDateTime(v.toString());
}

QVariant checkedInteger(const TField& field, qint64 n, qint64 low, qint64 high)
{
    if (n < low || n > high)
        throw RangeError(field.DisplayLabel(), static_cast<double>(n), static_cast<double>(low),
                         static_cast<double>(high));
    // Both callers pass bounds that fit in 32 bits, so the cast loses nothing after the range
    // test. A caller with wider bounds would need another result type.
    return QVariant(static_cast<int>(n));
}

} // namespace

// Converts in two passes: text, byte and unknown fields are settled first and keep an empty text
// as an empty value; the remaining types turn it into null. Raises when the value does not fit the
// type, and changes nothing in the data set, which lets keyMatches use it for comparing.
QVariant TField::Converted(const QVariant& value) const
{
    if (value.isNull() || !value.isValid()) return QVariant();
    // Blanks are not empty: "  " given to an integer field reaches toInteger, is trimmed to
    // nothing there and raises InvalidIntegerError.
    const bool emptyText = isTextVariant(value) && value.toString().isEmpty();
    switch (type_) {
    case TFieldType::ftString: {
        const QString s = value.toString();
        // With a size of 5, "abcdefg" becomes "abcde". A size of 0 sets no limit.
        return size_ > 0 && s.size() > size_ ? s.left(size_) : s;
    }
    case TFieldType::ftMemo:
        return value.toString();
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
    case TFieldType::ftUnknown:
        return value;
    default:
        break;
    }
    // A number, a date or a flag: empty text is no value.
    if (emptyText) return QVariant();
    switch (type_) {
    case TFieldType::ftSmallint:
        return checkedInteger(*this, toInteger(value), -32768, 32767);
    case TFieldType::ftInteger:
        return checkedInteger(*this, toInteger(value), std::numeric_limits<qint32>::min(),
                              std::numeric_limits<qint32>::max());
    case TFieldType::ftLargeint:
        return QVariant(static_cast<qlonglong>(toInteger(value)));
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return toFloat(value);
    case TFieldType::ftBoolean:
        return toBoolean(value);
    case TFieldType::ftDate:
        return toDateTime(value).date();
    case TFieldType::ftTime:
        // Text needs parseTime because parseDateTime has no form for a time alone; other values go
        // through toDateTime, which accepts a QTime.
        return value.typeId() == QMetaType::QTime || !isTextVariant(value) ? toDateTime(value).time()
                                                                           : parseTime(value.toString());
    case TFieldType::ftDateTime:
        return toDateTime(value);
    default:
        return value;
    }
}

void TField::SetValue(const QVariant& value)
{
    // The conversion runs before setCurrentValue is entered, so a value that does not convert
    // leaves the buffer and the modified flag as they were.
    dataSet_->setCurrentValue(index_, Converted(value));
}

TDataSet::~TDataSet()
{
    // The subclass part is already gone at this point, so rows and closeData() cannot be reached;
    // the links are just told to drop their pointer. The loop runs over a copy because a link may
    // detach itself meanwhile.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->DataSetDestroyed(this);
}

void TDataSet::Open()
{
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    // TField pointers kept from an earlier opening dangle from here on; look the fields up again
    // after Open.
    ClearFields();
    // Runs before the state changes, so if it raises the data set stays inactive.
    openData();
    SetState(TDataSetState::dsBrowse);
    cursor_ = 0;
    bof_ = true;
    // Asks for the first row instead of the count, which can be costly for a long server result.
    eof_ = !hasRow(0);
    NotifyLinks(TDataEvent::deOpened);
    if (AfterOpen) AfterOpen(this);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::Close()
{
    if (!Active()) return;
    if (BeforeClose) BeforeClose(this);
    // An unposted record is lost here without BeforeCancel or AfterCancel. BeforeClose is the last
    // place where it can still be posted.
    dropBuffer();
    closeData();
    SetState(TDataSetState::dsInactive);
    cursor_ = 0;
    bof_ = eof_ = true;
    NotifyLinks(TDataEvent::deClosed);
    if (AfterClose) AfterClose(this);
}

int TDataSet::RecordCount() const
{
    return Active() ? recordCount() : 0;
}

// Puts the cursor on a real row and records whether the target lay outside the rows. With 10 rows,
// a target of 12 gives cursor 9 and eof_, and -1 gives cursor 0 and bof_. An empty set gets cursor
// 0 and both flags. Callers leave edit mode first, since an open buffer would otherwise be posted
// to the wrong row.
void TDataSet::moveTo(int row)
{
    const int count = recordCount();
    bof_ = row < 0 || count == 0;
    eof_ = row >= count || count == 0;
    cursor_ = count == 0 ? 0 : std::clamp(row, 0, count - 1);
    NotifyLinks(TDataEvent::deScrolled);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::First()
{
    if (!Active()) return;
    checkBrowseMode();
    moveTo(0);
    // moveTo treats row 0 as an ordinary row and clears the flag on a filled set, so it is set
    // afterwards.
    bof_ = true;
}

void TDataSet::Last()
{
    if (!Active()) return;
    checkBrowseMode();
    // On an empty set this passes -1, which moveTo turns into cursor 0 with both flags set.
    moveTo(recordCount() - 1);
    eof_ = true;
}

void TDataSet::Next()
{
    if (!Active()) return;
    checkBrowseMode();
    // Tested after checkBrowseMode, because a post or a cancel there sets the flags anew.
    if (eof_) return;
    // Stepping past the last row raises the flag but leaves the cursor, and sends no scroll event.
    // With 3 rows, a loop until Eof visits cursors 0, 1 and 2, and the third Next ends it.
    if (cursor_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    moveTo(cursor_ + 1);
}

void TDataSet::Prior()
{
    if (!Active()) return;
    checkBrowseMode();
    if (bof_ && cursor_ == 0) return;
    // The mirror of Next: stepping before the first row sets the flag, and the cursor stays at 0.
    if (cursor_ == 0) {
        bof_ = true;
        return;
    }
    moveTo(cursor_ - 1);
}

void TDataSet::MoveBy(int distance)
{
    if (!Active()) return;
    checkBrowseMode();
    // The cursor is read after checkBrowseMode because posting an inserted record moves it to the
    // new row.
    const int target = cursor_ + distance;
    moveTo(target);
}

void TDataSet::SetRecNo(int recNo)
{
    if (!Active()) return;
    checkBrowseMode();
    // A record number of 0 becomes row -1, so the cursor lands on the first row with bof_ set.
    moveTo(recNo - 1);
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fields_[static_cast<size_t>(index)].get();
}

// When two fields share a name, the one added first is found.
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
    for (const auto& f : fields_)
        names << f->FieldName();
    return names;
}

// Reads stored rows and not the edit buffer: the unposted values of the current record show
// through its fields but not here.
QVariant TDataSet::ValueAt(int row, int column) const
{
    if (!Active() || row < 0 || column < 0 || column >= FieldCount() || !hasRow(row)) return QVariant();
    return valueAt(row, column);
}

void TDataSet::ClearFields()
{
    fields_.clear();
}

TField* TDataSet::AddField(const QString& name, TFieldType type, int size, int precision)
{
    // The index equals the position in fields_, which buffer_ and valueAt() rely on. The returned
    // pointer survives later additions, because the vector holds pointers to the fields.
    fields_.push_back(std::make_unique<TField>(this, FieldCount(), name, type, size, precision));
    return fields_.back().get();
}

void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state) return;
    // Set before anyone is told, so links and OnStateChange see the new state; a call with the
    // same state tells nobody.
    state_ = state;
    NotifyLinks(TDataEvent::deStateChanged);
    if (OnStateChange) OnStateChange(this);
}

void TDataSet::AttachLink(TDataLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSet::DetachLink(TDataLink* link)
{
    std::erase(links_, link);
}

void TDataSet::NotifyLinks(TDataEvent event)
{
    // A link may detach itself while it is told.
    const std::vector<TDataLink*> links = links_;
    // A link detached earlier in this round is skipped, and one attached during it hears the next
    // event first.
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(this, event);
}

QVariant TDataSet::currentValue(int column) const
{
    // The buffer comes first because an inserted record has no stored row yet, and an edited one
    // differs from its row.
    if (editing()) return buffer_[static_cast<size_t>(column)];
    if (!Active() || !hasRow(cursor_)) return QVariant();
    return valueAt(cursor_, column);
}

void TDataSet::setCurrentValue(int column, const QVariant& value)
{
    if (!editing()) throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    buffer_[static_cast<size_t>(column)] = value;
    modified_ = true;
    NotifyLinks(TDataEvent::deDataChanged);
}

void TDataSet::checkActive() const
{
    if (!Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::checkCanModify() const
{
    if (!canModify()) throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Settles a pending record before the cursor or the rows are used. An exception from Post passes
// to the caller, so the move is abandoned and the record stays open for correction.
void TDataSet::checkBrowseMode()
{
    if (!editing()) return;
    // Controls may hold typed text not yet written to a field. Writing it can set modified_, so
    // without this step such a record would look untouched and be cancelled.
    NotifyLinks(TDataEvent::deUpdateRecord);
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::dropBuffer()
{
    buffer_.clear();
    modified_ = false;
}

// These base versions store nothing. A subclass whose canModify() returns true has to override the
// three hooks, or a post would end normally with the rows unchanged.
void TDataSet::insertRow(int, std::vector<QVariant>)
{
    checkCanModify();
}
void TDataSet::updateRow(int, std::vector<QVariant>)
{
    checkCanModify();
}
void TDataSet::deleteRow(int)
{
    checkCanModify();
}

// Drops a pending record without the cancel events, and moves to the first row without
// AfterScroll; links hear deDataChanged.
void TDataSet::ResetCursor()
{
    dropBuffer();
    if (editing()) SetState(TDataSetState::dsBrowse);
    cursor_ = 0;
    bof_ = true;
    eof_ = recordCount() == 0;
    NotifyLinks(TDataEvent::deDataChanged);
}

void TDataSet::Edit()
{
    checkActive();
    if (editing()) return;
    if (recordCount() == 0) {
        Insert();
        return;
    }
    checkCanModify();
    if (BeforeEdit) BeforeEdit(this);
    buffer_.clear();
    // The whole row is copied, since the buffer is indexed by column and updateRow() receives one
    // value per field.
    for (int column = 0; column < FieldCount(); ++column)
        buffer_.push_back(valueAt(cursor_, column));
    modified_ = false;
    SetState(TDataSetState::dsEdit);
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::Append()
{
    beginNewRecord(true);
}

void TDataSet::Insert()
{
    beginNewRecord(false);
}

void TDataSet::beginNewRecord(bool append)
{
    checkActive();
    // Has to come before insertRow_ is worked out, because posting the pending record can change
    // both the count and the cursor.
    checkBrowseMode();
    checkCanModify();
    if (BeforeInsert) BeforeInsert(this);
    // Sized before the state changes: links told by SetState may read fields, and those reads
    // already go to the buffer.
    buffer_.assign(static_cast<size_t>(FieldCount()), QVariant());
    // With 5 rows and the cursor at 2, Append gives row 5 and Insert gives row 2. cursor_ itself
    // stays put until the post, so a cancel returns to the same record.
    insertRow_ = append || recordCount() == 0 ? recordCount() : cursor_;
    SetState(TDataSetState::dsInsert);
    bof_ = eof_ = false;
    try {
        if (OnNewRecord) OnNewRecord(this);
    } catch (...) {
        // Returns to browse mode before passing the exception on, so a failed default leaves no
        // half-made record open.
        Cancel();
        throw;
    }
    // Defaults given by OnNewRecord do not make the record worth keeping by themselves.
    modified_ = false;
    // Values written in this handler come after the reset above, so unlike the defaults they mark
    // the record as modified. An explicit Post stores the record either way.
    if (AfterInsert) AfterInsert(this);
}

void TDataSet::Post()
{
    if (!editing()) return;
    // Controls write first, then BeforePost can complete the record, and the required fields are
    // tested last, so that a value from either source counts. An exception in these steps leaves
    // the data set in edit or insert mode.
    NotifyLinks(TDataEvent::deUpdateRecord);
    if (BeforePost) BeforePost(this);
    for (const auto& field : fields_)
        if (field->Required() && buffer_[static_cast<size_t>(field->Index())].isNull())
            throw RequiredFieldError(field->DisplayLabel());
    // The buffer is kept until the row is stored, so that a refused post loses nothing.
    if (state_ == TDataSetState::dsInsert) {
        insertRow(insertRow_, buffer_);
        // Moves to the new row once it is stored; a refused insert keeps the old cursor.
        cursor_ = insertRow_;
    } else {
        updateRow(cursor_, buffer_);
    }
    // SetState changes the state before telling the links, so they read the stored row and not the
    // emptied buffer.
    dropBuffer();
    bof_ = eof_ = false;
    SetState(TDataSetState::dsBrowse);
    NotifyLinks(TDataEvent::deDataChanged);
    if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel()
{
    if (!editing()) return;
    if (BeforeCancel) BeforeCancel(this);
    dropBuffer();
    // Both flags are set on an empty set and cleared otherwise, even if one was set before editing
    // began.
    bof_ = eof_ = recordCount() == 0;
    SetState(TDataSetState::dsBrowse);
    NotifyLinks(TDataEvent::deDataChanged);
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete()
{
    checkActive();
    // The new record has no stored row, so deleting it amounts to cancelling it.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (recordCount() == 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    if (BeforeDelete) BeforeDelete(this);
    // Unposted edits are dropped without the cancel events. If deleteRow() raises, the data set is
    // already back in browse mode.
    dropBuffer();
    SetState(TDataSetState::dsBrowse);
    deleteRow(cursor_);
    // The cursor stays on the row that moved up, or steps back after the last one: deleting row 4
    // of 5 gives min(4, 3) = 3. When no rows remain this is -1, and moveTo sets both flags.
    moveTo(std::min(cursor_, recordCount() - 1));
    NotifyLinks(TDataEvent::deDataChanged);
    if (AfterDelete) AfterDelete(this);
}

namespace
{

// Whether a stored value matches a key value of Locate, for the field's type.
bool keyMatches(const TField& field, const QVariant& stored, const QVariant& key, int options)
{
    if (key.isNull() || !key.isValid()) return stored.isNull();
    if (stored.isNull()) return false;
    const TFieldType type = field.DataType();
    if (type == TFieldType::ftString || type == TFieldType::ftMemo || type == TFieldType::ftUnknown) {
        const QString s = stored.toString();
        const QString k = key.toString();
        const Qt::CaseSensitivity cs =
            (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With loPartialKey the key is a prefix: "Mar" finds "Marta", and an empty key matches the
        // first text that is not null.
        return (options & loPartialKey) ? s.startsWith(k, cs) : s.compare(k, cs) == 0;
    }
    try {
        // Both sides take the field's type first, so the text key "10" finds a stored 10 in an
        // integer field.
        if (isNumericType(type))
            return field.Converted(stored).toDouble() == field.Converted(key).toDouble();
        return field.Converted(stored) == field.Converted(key);
    } catch (const Exception&) {
        return false; // a key that is not a value of this type matches nothing
    }
}

} // namespace

bool TDataSet::Locate(const QString& keyFields, const QVariantList& keyValues, int options)
{
    checkActive();
    // Happens even when the search then finds nothing: a pending record has by then been posted or
    // cancelled.
    checkBrowseMode();
    std::vector<TField*> keys;
    // Names are resolved before the scan, so an unknown one raises even on an empty set. "A; B"
    // gives two keys, the blank being trimmed, and needs two values.
    for (const QString& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.push_back(FieldByName(name.trimmed()));
    if (keys.empty() || keys.size() != static_cast<size_t>(keyValues.size()))
        throw EDatabaseError(
            QStringLiteral("Locate: %1 key fields and %2 values").arg(keys.size()).arg(keyValues.size()));
    const int count = recordCount();
    // Scans from the first row whatever the cursor, so repeating a call finds the same record and
    // not the next match.
    for (int row = 0; row < count; ++row) {
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k)
            all = keyMatches(*keys[k], valueAt(row, keys[k]->Index()), keyValues[static_cast<qsizetype>(k)],
                             options);
        if (all) {
            // Scroll events are sent even if the row found was already current.
            moveTo(row);
            return true;
        }
    }
    return false;
}

} // namespace db
