#pragma once
// The data-set model every database object, grid, report and exporter of the program works on:
// an ordered list of typed fields over a current record, moved by First/Next/Prior/Last.
// Concrete data sets (queries, tables, in-memory sets) live beside this header.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

enum class TFieldType {
    ftUnknown,
    ftString,   // text of Size characters
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftBCD,      // exact decimal; Size digits, Precision after the point
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,     // text of any length
    ftBlob,     // bytes
    ftGraphic,  // picture bytes
};

bool isNumericType(TFieldType type);
bool isDateTimeType(TFieldType type);
QString fieldTypeName(TFieldType type);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet;

// A column of a data set. Values are read from the data set's current record.
class TField {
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

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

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
};

// Base of every data set. Subclasses supply the rows; this class keeps the cursor,
// the fields, the state and the events.
class TDataSet {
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
    bool IsEmpty() const { return recordCount() == 0; }
    int RecordCount() const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;  // without regard to case; null when absent
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when absent
    QStringList FieldNames() const;

    // Random access for grids and exporters: the value of a column at a 0-based row.
    QVariant ValueAt(int row, int column) const;

    std::function<void(TDataSet*)> BeforeOpen, AfterOpen, BeforeClose, AfterClose, AfterScroll;
    // Called with every state change (open, close, edit, post, cancel).
    std::function<void(TDataSet*)> OnStateChange;

protected:
    // Fills the field list (through AddField) and makes the rows available.
    virtual void openData() = 0;
    virtual void closeData() = 0;
    virtual int recordCount() const = 0;
    virtual QVariant valueAt(int row, int column) const = 0;

    void ClearFields();
    TField* AddField(const QString& name, TFieldType type, int size, int precision = 0);
    void SetState(TDataSetState state);

private:
    friend class TField;
    QVariant currentValue(int column) const;
    void moveTo(int row);

    QString name_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace db
