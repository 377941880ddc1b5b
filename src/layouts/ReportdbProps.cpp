// The designer window's property bar, the element information of its status line, the frame button
// and the choice of an element's property dialog.

#include "layouts/Reportdb.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <array>

using qrd::TDesignCommand;

namespace
{

// The rows of the choice box, with the engine's value of each row.
const std::array<std::pair<const char*, TQRBandType>, 8> bandRows{{
    {"BandColumnHeader", rbColumnHeader},
    {"BandDetail", rbDetail},
    {"BandGroupfooter", rbGroupFooter},
    {"BandGroupheader", rbGroupHeader},
    {"BandPageHeader", rbPageHeader},
    {"BandPageFooter", rbPageFooter},
    {"BandSummary", rbSummary},
    {"BandTitle", rbTitle},
}};
// The position of a row is its index in the choice box: rowOf turns an engine value into that
// index and AllComboBoxChange uses the index to get the value back. Row 2, for example, stands for
// qrsRectangle in both directions. Entries may be reordered or added freely as long as the box is
// filled from this same table and nothing sorts it.
const std::array<std::pair<const char*, TQRShapeType>, 6> shapeRows{{
    {"ShapeCircle", qrsCircle},
    {"ShapeHorizontalLine", qrsHorLine},
    {"ShapeRectangle", qrsRectangle},
    {"ShapeLeftRightLines", qrsRightAndLeft},
    {"ShapeTopBottomLines", qrsTopAndBottom},
    {"ShapeVerticalLine", qrsVertLine},
}};
// Works by position like the shape table, so index 5 is qrsPageNumber both when the box is filled
// and when the user picks a row.
const std::array<std::pair<const char*, TQRSysDataType>, 7> sysDataRows{{
    {"SysdataDate", qrsDate},
    {"SysdataTime", qrsTime},
    {"SysdataDateTime", qrsDateTime},
    {"SysdataDetailcounter", qrsDetailCount},
    {"SysdataDetailnumber", qrsDetailNo},
    {"SysdataPagenumber", qrsPageNumber},
    {"SysdataReportTitle", qrsReportTitle},
}};

// Appends one row per table entry, looking up its display text by key in the designer's messages.
// It does not empty the box first, so the caller has to clear it or the indexes no longer match
// the table.
template <class Rows> void addRows(QComboBox* box, const Rows& rows, const qrd::TRuntimeMessages& messages)
{
    for (const auto& row : rows)
        box->addItem(messages.Text(QLatin1String(row.first)));
}

// Linear search by engine value; qrsHorLine in shapeRows gives 1. A value the table does not list
// gives -1, which setCurrentIndex takes as "no row chosen".
template <class Rows, class Value> int rowOf(const Rows& rows, Value value)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].second == value) return int(i);
    return -1;
}

} // namespace

// Rebuilds the property bar for the new selection. Exactly one selected element gets its type name
// and, depending on its class, the text field, the choice box or neither; no selection or several
// hide both inputs. The class tests run from top to bottom and the first match wins, so a new
// element type has to go ahead of any branch whose class it derives from.
void TRepFormDB::QRepDesigner1SelectionChanged(qrd::TQRepDesigner*, int count)
{
    // Filling the inputs below changes their text and current row. While this flag is set,
    // AllEditChange and AllComboBoxChange return at once, so showing a value neither writes it
    // back to the element nor marks the layout as modified.
    filling_ = true;
    // Each submenu follows one representative command of its group. The lookup by operator[] would
    // insert a null action for a missing key, so the commands must be registered before the first
    // selection change.
    alignMenu_->menuAction()->setEnabled(commands_[TDesignCommand::AlignLeft]->isEnabled());
    centerMenu_->menuAction()->setEnabled(commands_[TDesignCommand::CenterHorizontally]->isEnabled());
    bandCenterMenu_->menuAction()->setEnabled(
        commands_[TDesignCommand::BandCenterHorizontally]->isEnabled());
    spaceMenu_->menuAction()->setEnabled(commands_[TDesignCommand::SpaceHorizontally]->isEnabled());
    // All three are released first because setAlignmentDown only presses a button and never
    // releases one. With several elements selected, or one without an alignment, none stays down.
    for (QToolButton* button : {TextLeftAlignButton, TextCenterAlignButton, TextRightAlignButton})
        button->setChecked(false);
    // A locked element selected earlier may have left the box disabled; the branches below disable
    // it again where needed.
    AllComboBox->setEnabled(true);
    const qrd::TRuntimeMessages& messages = QRepDesigner1->RuntimeMessages;
    // With two or more elements there is no single value to show, so they take the same path as an
    // empty selection and differ only in the type label.
    QObject* element = count == 1 ? QRepDesigner1->GetSelectedElement() : nullptr;
    if (!element) {
        AllEdit->hide();
        AllComboBox->hide();
        TypeLabel->setText(count == 0 ? QStringLiteral("Report") : QString());
    } else {
        setAlignmentDown(element);
        if (qobject_cast<TQRDesignLabel*>(element)) {
            TypeLabel->setText(messages.Text(QStringLiteral("Label")));
            AllEdit->setText(qrd::GetStringProperty(element, "Caption"));
            AllEdit->show();
            AllComboBox->hide();
        } else if (qobject_cast<TQRExpr*>(element)) {
            TypeLabel->setText(messages.Text(QStringLiteral("Expression")));
            AllEdit->setText(qrd::GetStringProperty(element, "Expression"));
            AllEdit->show();
            AllComboBox->hide();
        } else {
            // Rows of the previously selected element must go before the new ones are added, since
            // the row index is later read against the table of the new element's type.
            AllComboBox->clear();
            AllComboBox->show();
            AllEdit->hide();
            // For a locked element the box still shows the current value but is disabled, so the
            // value can be read and not changed.
            const bool locked = qrd::IsLocked(element);
            // Tested ahead of the plain band so that these kinds get their own type name and no
            // choice of band type.
            if (qobject_cast<TQRChildBand*>(element) || qobject_cast<TQRSubDetail*>(element) ||
                qobject_cast<TQRGroup*>(element)) {
                TypeLabel->setText(
                    messages.Text(qobject_cast<TQRChildBand*>(element)   ? QStringLiteral("Childband")
                                  : qobject_cast<TQRSubDetail*>(element) ? QStringLiteral("Subdetailband")
                                                                         : QStringLiteral("Groupband")));
                AllComboBox->hide();
            } else if (auto* band = qobject_cast<TQRDesignBand*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Band")));
                addRows(AllComboBox, bandRows, messages);
                AllComboBox->setCurrentIndex(rowOf(bandRows, band->BandType()));
                if (locked) AllComboBox->setEnabled(false);
            } else if (qobject_cast<TQRDesignDBText*>(element)) {
                // listFields uses the data set without a null check, so it is called only when the
                // element has one.
                if (qrd::ElementDataSet(element)) {
                    TypeLabel->setText(messages.Text(QStringLiteral("Datafield")));
                    listFields(element);
                }
                // Falls back to the first row if rows exist but none is current. The element keeps
                // its stored field, because filling_ is still set here.
                if (AllComboBox->currentIndex() < 0 && AllComboBox->count() > 0)
                    AllComboBox->setCurrentIndex(0);
                if (locked) AllComboBox->setEnabled(false);
            } else if (qobject_cast<TQRDesignMemo*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Memo")));
                AllComboBox->hide();
            } else if (qobject_cast<TQRDesignDBImage*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Image datafield")));
                if (qrd::ElementDataSet(element)) listFields(element);
                if (AllComboBox->currentIndex() < 0 && AllComboBox->count() > 0)
                    AllComboBox->setCurrentIndex(0);
                if (locked) AllComboBox->setEnabled(false);
            } else if (qobject_cast<TQRDesignImage*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Image")));
                AllComboBox->hide();
            } else if (auto* shape = qobject_cast<TQRDesignShape*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Shape")));
                addRows(AllComboBox, shapeRows, messages);
                AllComboBox->setCurrentIndex(rowOf(shapeRows, shape->Shape()));
                if (locked) AllComboBox->setEnabled(false);
            } else if (auto* sys = qobject_cast<TQRDesignSysdata*>(element)) {
                TypeLabel->setText(messages.Text(QStringLiteral("Systemfield")));
                addRows(AllComboBox, sysDataRows, messages);
                AllComboBox->setCurrentIndex(rowOf(sysDataRows, sys->Data()));
                if (locked) AllComboBox->setEnabled(false);
            } else {
                AllComboBox->hide();
            }
        }
    }
    Scrollbox1ScrollHorz();
    // Cleared only after the last input is filled; from here on, changes in the inputs count as
    // the user's edits.
    filling_ = false;
}

// Presses the alignment button matching the element. An element without an Alignment property
// leaves the buttons as they are, and any value other than centre or right counts as left.
void TRepFormDB::setAlignmentDown(QObject* element)
{
    if (!qrd::PropertyExists(element, "Alignment")) return;
    switch (qrd::GetIntegerProperty(element, "Alignment")) {
    case taCenter:
        TextCenterAlignButton->setChecked(true);
        break;
    case taRightJustify:
        TextRightAlignButton->setChecked(true);
        break;
    default:
        TextLeftAlignButton->setChecked(true);
        break;
    }
}

// Adds the visible fields of the element's data set by display label and makes the element's own
// field current. The caller must have checked that the data set exists and cleared the box.
void TRepFormDB::listFields(QObject* element)
{
    db::TDataSet* dataSet = qrd::ElementDataSet(element);
    const QString field = qrd::ElementDataField(element);
    try {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const db::TField* f = dataSet->Fields(i);
            if (!f->Visible()) continue;
            AllComboBox->addItem(f->DisplayLabel());
            // The row just added is the last one, which is not always index i: with A visible, B
            // hidden and C visible, C has i = 2 but row 1.
            if (f->FieldName() == field) AllComboBox->setCurrentIndex(AllComboBox->count() - 1);
        }
    } catch (const std::exception&) {
        // A data set that cannot list its fields leaves the rows listed so far.
    }
}

// Writes the typed text to the selected element: the expression of an expression element,
// otherwise the caption.
void TRepFormDB::AllEditChange()
{
    QObject* element = QRepDesigner1->GetSelectedElement();
    if (!element || filling_) return;
    const char* property = qobject_cast<TQRExpr*>(element) ? "Expression" : "Caption";
    // Equal text ends here, so a change notice without a real difference does not mark the layout
    // as modified.
    if (qrd::GetStringProperty(element, property) == AllEdit->text()) return;
    qrd::SetStringProperty(element, property, AllEdit->text());
    QRepDesigner1->SetModified(true);
    QRepDesigner1->RedrawSelection();
}

// Applies the chosen row to the selected element. Database elements find their field by the row's
// text, because hidden fields are left out of the list and shift the rows; the other types use the
// row as an index into their table.
void TRepFormDB::AllComboBoxChange()
{
    QObject* element = QRepDesigner1->GetSelectedElement();
    const int row = AllComboBox->currentIndex();
    // A row of -1 means nothing is chosen, as after clearing the box, and must not reach the
    // tables as an index.
    if (!element || filling_ || row < 0) return;
    if (qobject_cast<TQRDesignDBText*>(element) || qobject_cast<TQRDesignDBImage*>(element)) {
        // Every field of that label, visible or not, in field order: the last one wins.
        if (db::TDataSet* dataSet = qrd::ElementDataSet(element))
            for (int i = 0; i < dataSet->FieldCount(); ++i)
                if (dataSet->Fields(i)->DisplayLabel() == AllComboBox->currentText())
                    qrd::SetElementDataField(element, dataSet->Fields(i)->FieldName());
    } else if (auto* band = qobject_cast<TQRDesignBand*>(element)) {
        if (row < int(bandRows.size())) band->SetBandType(bandRows[row].second);
    } else if (auto* shape = qobject_cast<TQRDesignShape*>(element)) {
        if (row < int(shapeRows.size())) shape->SetShape(shapeRows[row].second);
    } else if (auto* sys = qobject_cast<TQRDesignSysdata*>(element)) {
        if (row < int(sysDataRows.size())) sys->SetData(sysDataRows[row].second);
    }
    QRepDesigner1->SetModified(true);
    // The handles are taken off and put back on the same element, so the selection is unchanged
    // after the edit.
    QRepDesigner1->Handles().DetachWithoutEvents();
    QRepDesigner1->Handles().AttachWithoutEvents(element);
}

QString TRepFormDB::PositionText(int pixels)
{
    const double cm = pixels / 96.0 * 2.54;
    return QString::number(pixels) + QStringLiteral(" (") + QLocale().toString(cm, 'f', 2) +
           QStringLiteral(" cm)");
}

// Fills the name and position labels. Anything that is neither a printable nor a band, null
// included, clears them, so no details of an earlier element remain.
void TRepFormDB::QRepDesigner1ShowInfo(QObject* element, bool& handled)
{
    handled = false;
    auto* printable = qobject_cast<TQRPrintable*>(element);
    auto* band = qobject_cast<TQRCustomBand*>(element);
    if (!printable && !band) {
        NameLabel->clear();
        XPosLabel->clear();
        YPosLabel->clear();
        return;
    }
    NameLabel->setText(element->objectName());
    // Only a printable supplies its own position; a band is shown at 0, 0.
    const QRect box = printable ? QRect(printable->Left(), printable->Top(), 0, 0) : QRect(0, 0, 0, 0);
    XPosLabel->setText(PositionText(box.left()));
    YPosLabel->setText(PositionText(box.top()));
}

// Opens the property dialog for the element's class and passes its result on in changed. The
// report itself is handled first, through its options dialog; an element that matches no entry
// leaves changed as the caller set it.
void TRepFormDB::QRepDesigner1EditProperties(qrd::TQRepDesigner* sender, QObject* element, bool& changed)
{
    qrd::TDesignRoutines& r = qrd::DesignRoutines();
    if (qobject_cast<TDesignQuickReport*>(element)) {
        changed = r.EditReportOptions(sender, QuickReport);
        return;
    }
    // The order matters: qobject_cast also accepts derived classes and the first match ends the
    // search, so a derived class must stand before its base. Each entry holds the address of a
    // routine in the shared set, which is read only when it is called.
    const std::pair<bool (*)(QObject*), qrd::TElementRoutine*> order[] = {
        {[](QObject* e) { return qobject_cast<TQRDesignDBText*>(e) != nullptr; }, &r.EditDBTextProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignShape*>(e) != nullptr; }, &r.EditShapeProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignExpr*>(e) != nullptr; }, &r.EditExpressionProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignChildBand*>(e) != nullptr; },
         &r.EditChildBandProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignGroup*>(e) != nullptr; }, &r.EditGroupProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignSubdetail*>(e) != nullptr; },
         &r.EditSubdetailProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignRichtext*>(e) != nullptr; },
         &r.EditRichtextProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignDBRichtext*>(e) != nullptr; },
         &r.EditDBRichtextProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignSysdata*>(e) != nullptr; }, &r.EditSysDataProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignImage*>(e) != nullptr; }, &r.EditImageProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignDBImage*>(e) != nullptr; }, &r.EditDBImageProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignLabel*>(e) != nullptr; }, &r.EditLabelProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignMemo*>(e) != nullptr; }, &r.EditMemoProperties},
        {[](QObject* e) { return qobject_cast<TQRDesignBand*>(e) != nullptr; }, &r.EditBandProperties},
    };
    for (const auto& [matches, routine] : order)
        if (matches(element)) {
            changed = (*routine)(sender, this, element);
            return;
        }
}

// The dialog works on the designer's selection; only when it returns true is the layout marked as
// modified and the selection redrawn.
void TRepFormDB::FrameSpeedButtonClick()
{
    if (qrd::DesignRoutines().EditFrameProperties(QRepDesigner1)) {
        QRepDesigner1->SetModified(true);
        QRepDesigner1->RedrawSelection();
    }
}
