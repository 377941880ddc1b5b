/*
 * Binds a line edit, a memo and a radio group to one field of a data source. Each owns a
 * TFieldDataLink, which turns the source's events into callbacks for showing the value, updating
 * the read-only state and, for the line edit, delivering text not yet written. In the other
 * direction, a keystroke or click first asks the link to put the data set into edit state, and the
 * new value is then written to the field. The line edit keeps text the field refuses as pending
 * and tries again on leaving or when the record is about to be posted.
 */
#include "platform/db/DBEdits.h"

#include "platform/db/Errors.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace db
{

namespace
{

// Whether a key changes the text of an editor.
bool changesText(const QKeyEvent* event)
{
    // These shortcuts are tested first because they usually carry Ctrl, which the modifier test
    // below rejects.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    // Keeps Ctrl+C and similar commands from starting an edit.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    // Keys such as Escape yield a control character or no text, so they do not count as a change.
    return !text.isEmpty() && text.front().isPrint();
}

QVariant typedValue(const QString& text)
{
    // An emptied editor becomes a null value, not an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TFieldDataLink::TFieldDataLink(QObject* owner) : QObject(owner) {}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    // Drops the old source's connections, so its events no longer reach this link.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDataSource::dataEvent, this, &TFieldDataLink::dataEvent);
    // Simulates an open, so the control refreshes its read-only state and its text for the new
    // source.
    dataEvent(TDataEvent::deOpened);
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    fieldName_ = name;
    dataEvent(TDataEvent::deOpened);
}

// Looked up by name on each call and not cached, so no field pointer outlives a close or a change
// of data set.
TField* TFieldDataLink::Field() const
{
    TDataSet* dataSet = source_ ? source_->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || fieldName_.isEmpty()) return nullptr;
    return dataSet->FindField(fieldName_);
}

bool TFieldDataLink::CanModify() const
{
    const TField* field = Field();
    return field && field->DataSet()->CanModify();
}

bool TFieldDataLink::Editing() const
{
    const TDataSetState state = source_ ? source_->State() : TDataSetState::dsInactive;
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

bool TFieldDataLink::Edit()
{
    if (Editing()) return true;
    // CanModify is true only when a field was found, which needs a source, so source_ is not null
    // after this test.
    if (!CanModify() || !source_->AutoEdit) return false;
    source_->DataSet()->Edit();
    // The state is read again, so the caller learns whether the data set really entered editing.
    return Editing();
}

void TFieldDataLink::Write(const QVariant& value)
{
    TField* field = Field();
    if (!field) return;
    // While this is set, data changes caused by the write do not call OnDataChange, which would
    // otherwise replace the text under the user's cursor. It is cleared on the exception path too,
    // or the control would stop following the field.
    writing_ = true;
    try {
        field->SetValue(value);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
}

void TFieldDataLink::dataEvent(TDataEvent event)
{
    switch (event) {
    case TDataEvent::deUpdateRecord:
        // Collects unwritten text and returns at once, with no redisplay that could overwrite it.
        if (OnUpdateData) OnUpdateData();
        return;
    case TDataEvent::deOpened:
    case TDataEvent::deClosed:
    case TDataEvent::deStateChanged:
        // Opening, closing and state changes refresh the read-only state first and then fall to
        // the display step below.
        if (OnReadOnlyChange) OnReadOnlyChange();
        break;
    case TDataEvent::deScrolled:
    case TDataEvent::deDataChanged:
        break;
    }
    if (!writing_ && OnDataChange) OnDataChange();
}

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), link_(new TFieldDataLink(this))
{
    link_->OnDataChange = [this] { showField(); };
    link_->OnUpdateData = [this] { updateData(); };
    link_->OnReadOnlyChange = [this] { updateReadOnly(); };
    // textEdited fires for the user's typing but not for setText, so showing a value does not
    // write it back.
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::textTyped);
    updateReadOnly();
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // The edit state is entered before the key takes effect; if that is refused the key is dropped
    // and the text stays as it was.
    if (!isReadOnly() && changesText(event) && !link_->Edit()) return;
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A text whose write has just failed was reported once; the focus going to that report is
    // no reason to report it again. A post still writes it.
    if (rechazado_ && *rechazado_ == text()) return;
    if (link_->Editing()) updateData();
}

void TDBEdit::showField()
{
    // Text that is not yet a value stays until it is written or the edit is given up.
    if (pending_ && link_->Editing()) return;
    // Reached when nothing is pending or the edit has ended, so text left over from a cancelled
    // edit gives way to the field's value.
    pending_ = false;
    const TField* field = link_->Field();
    // Setting the length sets the text again, which would drop the user's selection.
    const int longitud =
        field && field->DataType() == TFieldType::ftString && field->Size() > 0 ? field->Size() : 32767;
    // A string field of size 20 limits typing to 20 characters; other types, and no field, get
    // 32767, the usual limit of QLineEdit.
    if (maxLength() != longitud) setMaxLength(longitud);
    const QString shown = field ? field->AsString() : QString();
    if (text() != shown) setText(shown);
}

void TDBEdit::textTyped(const QString& typed)
{
    // Each keystroke is written at once when the field accepts it, so "1" and then "12" both reach
    // the field. Text that is refused only becomes pending, without an error message during
    // typing.
    if (!link_->Editing()) return;
    try {
        link_->Write(typedValue(typed));
        pending_ = false;
    } catch (const Exception&) {
        pending_ = true; // a number or a date still being typed
    }
}

void TDBEdit::updateData()
{
    // Text already written by textTyped needs nothing more here.
    if (!pending_) return;
    try {
        link_->Write(typedValue(text()));
    } catch (...) {
        // Remembers the refused text, so focusOutEvent can tell the same text from one corrected
        // since, and passes the failure on to the caller.
        rechazado_ = text();
        throw;
    }
    pending_ = false;
    rechazado_.reset();
}

void TDBEdit::updateReadOnly()
{
    setReadOnly(!link_->CanModify());
}

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(new TFieldDataLink(this))
{
    // There is no OnUpdateData here: the memo writes each change as it happens and holds nothing
    // pending.
    link_->OnDataChange = [this] { showField(); };
    link_->OnReadOnlyChange = [this] { updateReadOnly(); };
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::textTyped);
    updateReadOnly();
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are tested apart because their text is a control character, which
    // changesText does not count.
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReadOnly() && (changesText(event) || lineBreak) && !link_->Edit()) return;
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    // Pasting from the context menu and dropping text arrive here without a key press, so the edit
    // state has to be requested here as well.
    if (!link_->Edit()) return;
    QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::showField()
{
    const TField* field = link_->Field();
    const QString shown = field ? field->AsString() : QString();
    // Line ends are evened out before comparing: a field holding "a\r\nb" equals the editor's
    // "a\nb", so the text is not set again and the cursor stays put.
    if (withLineFeeds(toPlainText()) == withLineFeeds(shown)) return;
    // textChanged also fires for setPlainText, so this flag keeps textTyped from writing the shown
    // value back.
    showing_ = true;
    setPlainText(shown);
    showing_ = false;
}

void TDBMemo::textTyped()
{
    if (showing_ || !link_->Editing()) return;
    link_->Write(typedValue(toPlainText()));
}

void TDBMemo::updateReadOnly()
{
    setReadOnly(!link_->CanModify());
}

TDBRadioGroup::TDBRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), link_(new TFieldDataLink(this)), buttons_(new QButtonGroup(this))
{
    // Installed as the group box's own layout, which is what the static cast in SetItems relies
    // on.
    new QGridLayout(this);
    link_->OnDataChange = [this] { showField(); };
    link_->OnReadOnlyChange = [this] { updateReadOnly(); };
    // idClicked comes from clicks, not from setChecked, so showField does not trigger a write.
    connect(buttons_, &QButtonGroup::idClicked, this, &TDBRadioGroup::chosen);
}

void TDBRadioGroup::SetItems(const QStringList& items, const QStringList& values, int columns)
{
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    items_ = items;
    values_ = values;
    auto* grid = static_cast<QGridLayout*>(layout());
    // At least one column, which also avoids dividing by zero. With 3 columns, item 4 lands in row
    // 1, column 1.
    const int perRow = std::max(columns, 1);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("Item_%1").arg(i));
        // The button's id is its item index, which ItemIndex, showField and chosen all depend on.
        buttons_->addButton(button, i);
        grid->addWidget(button, i / perRow, i % perRow);
    }
    // New buttons start enabled and unchecked, so both states are taken from the field here
    // without waiting for an event.
    updateReadOnly();
    showField();
}

QString TDBRadioGroup::valueOf(int index) const
{
    // Items beyond the list of values use their caption as the value. The index must not be
    // negative; Value checks for that first.
    return index < values_.size() ? values_[index] : items_.value(index);
}

int TDBRadioGroup::ItemIndex() const
{
    // Gives -1 when no button is checked.
    return buttons_->checkedId();
}

QString TDBRadioGroup::Value() const
{
    const int index = ItemIndex();
    return index < 0 ? QString() : valueOf(index);
}

void TDBRadioGroup::showField()
{
    const TField* field = link_->Field();
    const QString value = field ? field->AsString() : QString();
    int index = -1;
    // Stops at the first match, so of two items with equal values the earlier is checked. A null
    // field matches nothing, even an item whose value is empty.
    for (int i = 0; i < items_.size() && index < 0; ++i)
        if (field && !field->IsNull() && valueOf(i) == value) index = i;
    if (index >= 0) {
        buttons_->button(index)->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

void TDBRadioGroup::chosen(int index)
{
    try {
        // The click has already checked the button. If editing is refused nothing is written, and
        // the showField below puts the mark back on the field's value; the catch does the same
        // before passing a failure on.
        if (link_->Edit()) link_->Write(valueOf(index));
    } catch (...) {
        showField();
        throw;
    }
    showField();
}

void TDBRadioGroup::updateReadOnly()
{
    const bool canModify = link_->CanModify();
    for (QAbstractButton* button : buttons_->buttons())
        button->setEnabled(canModify);
}

} // namespace db
