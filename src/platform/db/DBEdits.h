#pragma once
// Data-aware edits: a line edit, a memo and a radio group, each showing one field of the current
// record of a data source's data set. Typing or choosing puts the data set into edit mode (an empty
// one into insert mode) first; the value goes into the field as it is typed when it is a value of
// the field's type, and otherwise when the record is posted or the control loses the focus, where
// text that is not a value raises. An empty text is no value. The controls are read-only while the
// data set cannot be changed.

#include "platform/db/DBControls.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include <optional>

class QButtonGroup;

namespace db
{

// The tie of one control to one field.
class TFieldDataLink : public QObject
{
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* owner);

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);

    // The field of the open data set, or null.
    TField* Field() const;
    bool CanModify() const;
    bool Editing() const;
    // Makes the record editable before a change: false when the data set cannot be changed.
    bool Edit();
    // Writes a value to the field without the control being told of it.
    void Write(const QVariant& value);

    // The control shows the field again, or writes its pending value before a post.
    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnReadOnlyChange;

private:
    void dataEvent(TDataEvent event);
    TDataSource* source_ = nullptr;
    QString fieldName_;
    bool writing_ = false;
};

class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource* source) { link_->SetDataSource(source); }
    const QString& DataField() const { return link_->FieldName(); }
    void SetDataField(const QString& name) { link_->SetFieldName(name); }
    TField* Field() const { return link_->Field(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField();
    void textTyped(const QString& text);
    void updateData();
    void updateReadOnly();
    TFieldDataLink* link_;
    bool pending_ = false;
    std::optional<QString> rechazado_;
};

class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource* source) { link_->SetDataSource(source); }
    const QString& DataField() const { return link_->FieldName(); }
    void SetDataField(const QString& name) { link_->SetFieldName(name); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void showField();
    void textTyped();
    void updateReadOnly();
    TFieldDataLink* link_;
    bool showing_ = false;
};

// Buttons in columns, one per item; choosing one stores its value (the item itself when Values
// has none for it). No button is checked while the field holds no item's value.
class TDBRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TDBRadioGroup(const QString& caption, QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource* source) { link_->SetDataSource(source); }
    const QString& DataField() const { return link_->FieldName(); }
    void SetDataField(const QString& name) { link_->SetFieldName(name); }

    // Sets the buttons; columns side by side, filled row by row.
    void SetItems(const QStringList& items, const QStringList& values, int columns = 1);
    int ItemIndex() const;
    QString Value() const;

private:
    QString valueOf(int index) const;
    void showField();
    void chosen(int index);
    void updateReadOnly();
    TFieldDataLink* link_;
    QButtonGroup* buttons_;
    QStringList items_;
    QStringList values_;
};

} // namespace db
