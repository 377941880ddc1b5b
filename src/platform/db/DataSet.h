#pragma once
// The data-set model every database object, grid, report and exporter of the program works on:
// an ordered list of typed fields over a current record, moved by First/Next/Prior/Last.
// Concrete data sets (queries, tables, in-memory sets) live beside this header.
// Editing (Edit/Append/Insert/Post/Cancel/Delete) works on a record buffer kept here; a data set
// that can store rows overrides canModify() and the row hooks.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace db
{

enum class TFieldType {
    ftUnknown,
    ftString, // text of Size characters
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftBCD, // exact decimal; Size digits, Precision after the point
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,    // text of any length
    ftBlob,    // bytes
    ftGraphic, // picture bytes
};

bool isNumericType(TFieldType type);
bool isDateTimeType(TFieldType type);
QString fieldTypeName(TFieldType type);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Options of TDataSet::Locate.
enum TLocateOption { loNone = 0, loCaseInsensitive = 1, loPartialKey = 2 };

class TDataSet;

// What a data set tells the controls bound to it.
// deUpdateRecord: a post is about to happen; a control writes the value it still holds.
enum class TDataEvent { deOpened, deClosed, deScrolled, deStateChanged, deDataChanged, deUpdateRecord };

// A control's tie to a data set (grids, navigators, data sources). The data set does not own it.
class TDataLink
{
public:
    virtual ~TDataLink() = default;
    virtual void DataEvent(TDataSet* dataSet, TDataEvent event) = 0;
    // The data set is being freed: the link must not reach it afterwards.
    virtual void DataSetDestroyed(TDataSet*) {}
};

// A column of a data set. Values are read from the data set's current record.
class TField
{
public:
    TField(TDataSet* dataSet, int index, QString name, TFieldType type, int size, int precision = 0);

    TDataSet* DataSet() const { return dataSet_; }
    int Index() const { return index_; }
    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int Precision() const { return precision_; }

    // The caption grids and reports show; the field name until one is set.
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void SetDisplayLabel(const QString& label) { label_ = label; }
    int DisplayWidth() const { return displayWidth_; }
    void SetDisplayWidth(int chars) { displayWidth_ = chars; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    // A required field refuses a Post while it is null ("Field 'F' must have a value").
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Writing needs the data set in edit or insert mode. The value is converted to the field's type
    // (EConvertError for text that is not a number or a date; a range error for an integer that
    // does not fit); text longer than a string field's Size is cut to Size.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsDateTime(const QDateTime& value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // The value as this field stores it (the conversion SetValue applies).
    QVariant Converted(const QVariant& value) const;

private:
    TDataSet* dataSet_;
    int index_;
    QString name_;
    TFieldType type_;
    int size_;
    int precision_;
    QString label_;
    int displayWidth_ = 0;
    bool visible_ = true;
    int tag_ = 0;
    bool required_ = false;
};

// Base of every data set. Subclasses supply the rows; this class keeps the cursor,
// the fields, the state and the events.
class TDataSet
{
public:
    virtual ~TDataSet();

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Cursor. RecNo is 1-based; 0 on an empty or closed set.
    void First();
    void Next();
    void Prior();
    void Last();
    void MoveBy(int distance);
    void SetRecNo(int recNo);
    int RecNo() const { return Active() && recordCount() > 0 ? cursor_ + 1 : 0; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return !hasRow(0); }
    int RecordCount() const;
    // Whether the data set has a row at that 0-based position: for readers that go to the end
    // without the count, which a long result on the server makes only when asked for.
    bool HasRow(int row) const { return Active() && row >= 0 && hasRow(row); }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;   // without regard to case; null when absent
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when absent
    QStringList FieldNames() const;

    // Random access for grids and exporters: the value of a column at a 0-based row.
    QVariant ValueAt(int row, int column) const;
    // The same value as the server wrote it, for exporters that write text: true, with `text`
    // (valid until the next row is read) and `null`, when the data set holds the value as text of
    // the form files::Cell takes (ISO dates, decimals with a point, UTF-8); false otherwise, and
    // the caller takes ValueAt.
    bool ServerText(int row, int column, std::string_view& text, bool& null) const
    {
        return Active() && row >= 0 && column >= 0 && column < FieldCount() && hasRow(row) &&
               serverText(row, column, text, null);
    }

    // Editing. A data set that cannot store rows raises "Cannot modify a read-only dataset".
    // Moving, Locate and a new Append/Insert post a modified record and cancel an unmodified one;
    // Close drops an unposted record. Post and Cancel do nothing in browse mode.
    bool CanModify() const { return canModify(); }
    bool Modified() const { return modified_; }
    void Edit();   // on an empty data set: Insert
    void Append(); // a new record at the end
    void Insert(); // a new record before the current one
    void Post();
    void Cancel();
    void Delete();
    // Makes the first record whose fields (names separated by ';') hold the values current.
    // Numbers compare as numbers, dates as dates, text exactly unless the options say otherwise.
    // Not found: false, and the cursor stays.
    bool Locate(const QString& keyFields, const QVariantList& keyValues, int options = loNone);
    bool Locate(const QString& keyField, const QVariant& keyValue, int options = loNone)
    {
        return Locate(keyField, QVariantList{keyValue}, options);
    }

    std::function<void(TDataSet*)> BeforeOpen, AfterOpen, BeforeClose, AfterClose, AfterScroll;
    std::function<void(TDataSet*)> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    std::function<void(TDataSet*)> BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    // A record was just appended or inserted: the place to give fields their defaults.
    std::function<void(TDataSet*)> OnNewRecord;
    // Called with every state change (open, close, edit, post, cancel).
    std::function<void(TDataSet*)> OnStateChange;

    void AttachLink(TDataLink* link);
    void DetachLink(TDataLink* link);

protected:
    // Fills the field list (through AddField) and makes the rows available.
    virtual void openData() = 0;
    virtual void closeData() = 0;
    virtual int recordCount() const = 0;
    virtual bool hasRow(int row) const { return row < recordCount(); }
    virtual QVariant valueAt(int row, int column) const = 0;
    virtual bool serverText(int, int, std::string_view&, bool&) const { return false; }
    virtual bool startReadingThrough() const { return false; }
    virtual void endReadingThrough() const {}

    // Row storage for editable data sets; values come converted, one per field.
    virtual bool canModify() const { return false; }
    virtual void insertRow(int row, std::vector<QVariant> values);
    virtual void updateRow(int row, std::vector<QVariant> values);
    virtual void deleteRow(int row);
    // Forgets the cursor and any unposted record (after the rows were replaced).
    void ResetCursor();

    void ClearFields();
    TField* AddField(const QString& name, TFieldType type, int size, int precision = 0);
    void SetState(TDataSetState state);
    // Subclasses call this when a record's values change.
    void NotifyLinks(TDataEvent event);

private:
    friend class TField;
    friend class TReadingThrough;
    QVariant currentValue(int column) const;
    void setCurrentValue(int column, const QVariant& value);
    void moveTo(int row);
    bool editing() const { return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert; }
    void checkActive() const;
    void checkCanModify() const;
    void checkBrowseMode();
    void beginNewRecord(bool append);
    void dropBuffer();

    QString name_;
    std::vector<TDataLink*> links_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    // The record being edited or inserted, and the row an inserted one takes.
    std::vector<QVariant> buffer_;
    int insertRow_ = 0;
    bool modified_ = false;
};

// Held by a reader that takes every row of a data set once, in order, from the first, with nothing
// else reading them meanwhile (an export): a long result on the server can then send its rows in
// one run of its statement, which the server may share among several processes. Rows the
// statement's ORDER BY leaves tied may then come in another order than the data set shows them.
class TReadingThrough
{
public:
    explicit TReadingThrough(const TDataSet& dataSet)
        : dataSet_(dataSet), on_(dataSet.Active() && dataSet.startReadingThrough())
    {
    }
    ~TReadingThrough()
    {
        if (on_) dataSet_.endReadingThrough();
    }
    TReadingThrough(const TReadingThrough&) = delete;
    TReadingThrough& operator=(const TReadingThrough&) = delete;
    // Whether the rows come in a run of their own.
    bool InOneRun() const { return on_; }

private:
    const TDataSet& dataSet_;
    bool on_;
};

} // namespace db
