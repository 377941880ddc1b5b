/*
 * Builds a row of nine tool buttons and turns each click into one call on the data set behind the
 * data source. Clicks pass through BtnClick; the data source's dataEvent signal passes back
 * through updateButtons, which sets what can be pressed. Both read the data set afresh through
 * source_ each time, so neither keeps a pointer to it.
 */
#include "platform/suite/NvNavegador.h"

#include <QHBoxLayout>
#include <QStyle>

namespace
{

struct Boton {
    const char* name;
    QStyle::StandardPixmap icon;
    const char* hint;
};

// Indexed by TNavigateBtn: entry i supplies the look of button i, and the constructor casts the
// same i back to the enum. The order here must therefore follow the enum's.
const Boton kBotones[TNNavegador::kButtons] = {
    {"nbFirst", QStyle::SP_MediaSkipBackward, "Primer registro"},
    {"nbPrior", QStyle::SP_MediaSeekBackward, "Registro anterior"},
    {"nbNext", QStyle::SP_MediaSeekForward, "Registro siguiente"},
    {"nbLast", QStyle::SP_MediaSkipForward, "Último registro"},
    {"nbInsert", QStyle::SP_FileDialogNewFolder, "Insertar registro"},
    {"nbDelete", QStyle::SP_TrashIcon, "Borrar registro"},
    {"nbEdit", QStyle::SP_FileDialogDetailedView, "Modificar registro"},
    {"nbPost", QStyle::SP_DialogApplyButton, "Grabar cambios"},
    {"nbCancel", QStyle::SP_DialogCancelButton, "Cancelar cambios"},
};

} // namespace

TNNavegador::TNNavegador(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kButtons; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kBotones[i].name));
        button->setIcon(style()->standardIcon(kBotones[i].icon));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setToolTip(QString::fromUtf8(kBotones[i].hint));
        button->setStatusTip(QString::fromUtf8(kBotones[i].hint));
        // i is captured by value because the loop variable is gone by the time a click arrives.
        connect(button, &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
        row->addWidget(button);
        buttons_[static_cast<size_t>(i)] = button;
    }
    // Must come after the loop, since it dereferences all nine entries of buttons_.
    updateButtons();
}

void TNNavegador::SetDataSource(db::TDataSource* source)
{
    // Without this the former source would go on triggering refreshes of this navigator.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &db::TDataSource::dataEvent, this, [this] { updateButtons(); });
    updateButtons();
}

bool TNNavegador::IsVisible(TNavigateBtn button) const
{
    // isHidden tells whether this button itself was hidden; isVisible would also be false while
    // the parent window is not shown.
    return !buttons_[button]->isHidden();
}

void TNNavegador::SetVisibleButton(TNavigateBtn button, bool visible)
{
    buttons_[button]->setVisible(visible);
}

void TNNavegador::BtnClick(TNavigateBtn button)
{
    // A missing source or data set makes the click a no-op. The button's enabled state is not
    // looked at here, so a direct call reaches the data set even when the button is grey.
    db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    if (!ds) return;
    switch (button) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    }
}

void TNNavegador::updateButtons()
{
    const db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    const bool browsing = active && ds->State() == db::TDataSetState::dsBrowse;
    // Any active state other than dsBrowse counts as editing, so moving, inserting and deleting
    // wait until the change is posted or cancelled. Example: a modifiable, empty data set in
    // dsBrowse enables nbInsert but not nbDelete or nbEdit.
    const bool editing = active && !browsing;
    const bool canModify = active && ds->CanModify();
    buttons_[nbFirst]->setEnabled(browsing && !ds->Bof());
    buttons_[nbPrior]->setEnabled(browsing && !ds->Bof());
    buttons_[nbNext]->setEnabled(browsing && !ds->Eof());
    buttons_[nbLast]->setEnabled(browsing && !ds->Eof());
    buttons_[nbInsert]->setEnabled(canModify && browsing);
    buttons_[nbDelete]->setEnabled(canModify && browsing && !ds->IsEmpty());
    buttons_[nbEdit]->setEnabled(canModify && browsing && !ds->IsEmpty());
    buttons_[nbPost]->setEnabled(canModify && editing);
    buttons_[nbCancel]->setEnabled(canModify && editing);
}
