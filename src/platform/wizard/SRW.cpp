/*
 * Runs the report wizard: the user picks a table or a SELECT, marks and orders fields, chooses a
 * group and a layout, and previews the result. TSRW is the component and TSRWWindow its one
 * window; window_ and active_ tie them, and windowClosed resets both whichever side ends first.
 * Leaving the first page runs the statement through ProbeFields and stores it in
 * checkedStatement_, from which Definition later takes the SQL, so the field lists belong to a
 * statement that was probed. While the window is active, the application's help file is the
 * component's.
 */
#include "platform/wizard/SRW.h"

#include "platform/db/Query.h"
#include "platform/report/QRCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Stands at index 0 of the group list; Definition goes by that index and not by the text, so a
// field of this very name would still work.
const QString noGroup = QStringLiteral("(Sin agrupar)");

// A failure of a step of the wizard, shown by the application; the window stays as it is.
void ShowFailure(const QString& what, const std::exception& e)
{
    vcl::HandleFailure(Exception(what + u'\r' + vcl::ExceptionText(e)));
}

QRadioButton* radio(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TSRW::TSRW(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("SRW1"));
}

TSRW::~TSRW()
{
    // The window's destructor still reaches the component through its reference, so it must run
    // while the component exists.
    delete window_.data();
}

void TSRW::SetActive(bool active)
{
    if (active == active_) return;
    if (!active) {
        // The window's end deactivates the component.
        if (window_) window_->done(QDialog::Rejected);
        return;
    }
    active_ = true;
    window_ = new TSRWWindow(*this, qobject_cast<QWidget*>(parent()));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TSRW::Execute()
{
    if (!active_) SetActive(true);
}

void TSRW::windowClosed()
{
    active_ = false;
    window_ = nullptr;
}

TSRWWindow::TSRWWindow(TSRW& component, QWidget* parent) : QWizard(parent, Qt::Window), component_(component)
{
    setObjectName(QStringLiteral("SRWWindow"));
    setWindowTitle(component.CaptionMain() + u' ' + component.ReportName());
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::BackButton, QStringLiteral("< &Anterior"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Siguiente >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Vista previa"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Cerrar"));
    setButtonText(QWizard::HelpButton, QStringLiteral("Ay&uda"));
    setPage(PageStatement, makeStatementPage());
    setPage(PageFields, makeFieldsPage());
    setPage(PageGroup, makeGroupPage());
    setPage(PageLayout, makeLayoutPage());
    // Preview from any page once the statement is known.
    for (int id : {PageFields, PageGroup})
        page(id)->setFinalPage(true);
    // The help file itself is the application's, exchanged by takeHelpFile while this window is
    // active; only the context is given here.
    connect(this, &QWizard::helpRequested, this, [this] {
        if (Application) Application->HelpContext(component_.HelpContext());
    });
    resize(640, 480);
    loadTables();
}

TSRWWindow::~TSRWWindow()
{
    // Needed for a window deleted without done, which would otherwise leave the component's help
    // file with the application.
    giveBackHelpFile();
    // The window may go before the component (with its parent form) or by the component.
    if (component_.window_ == this) component_.windowClosed();
}

QWizardPage* TSRWWindow::makeStatementPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Datos del reporte"));
    page->setSubTitle(QStringLiteral("Elija una tabla o escriba una sentencia SELECT."));
    fromTable_ = radio(QStringLiteral("OrigenTabla"), QStringLiteral("&Tabla:"), page);
    fromStatement_ = radio(QStringLiteral("OrigenSentencia"), QStringLiteral("S&entencia SQL:"), page);
    fromTable_->setChecked(true);
    tables_ = new QComboBox(page);
    tables_->setObjectName(QStringLiteral("Tablas"));
    statement_ = new QPlainTextEdit(page);
    statement_->setObjectName(QStringLiteral("Sentencia"));
    // fromTable_ was checked before the signals are connected, so the disabled start of the
    // statement box is set by hand.
    statement_->setEnabled(false);
    connect(fromStatement_, &QRadioButton::toggled, statement_, &QWidget::setEnabled);
    connect(fromTable_, &QRadioButton::toggled, tables_, &QWidget::setEnabled);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fromTable_);
    layout->addWidget(tables_);
    layout->addWidget(fromStatement_);
    layout->addWidget(statement_, 1);
    return page;
}

QWizardPage* TSRWWindow::makeFieldsPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Campos"));
    page->setSubTitle(QStringLiteral("Marque los campos del reporte y ordénelos."));
    fieldList_ = new QListWidget(page);
    fieldList_->setObjectName(QStringLiteral("Campos"));
    auto* up = new QPushButton(QStringLiteral("S&ubir"), page);
    up->setObjectName(QStringLiteral("Subir"));
    auto* down = new QPushButton(QStringLiteral("&Bajar"), page);
    down->setObjectName(QStringLiteral("Bajar"));
    connect(up, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveField(1); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(fieldList_, 1);
    layout->addLayout(buttons);
    return page;
}

QWizardPage* TSRWWindow::makeGroupPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Agrupación"));
    page->setSubTitle(QStringLiteral("Elija un campo para agrupar los registros, si lo desea."));
    group_ = new QComboBox(page);
    group_->setObjectName(QStringLiteral("Grupo"));
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Agrupar por:"), group_);
    return page;
}

QWizardPage* TSRWWindow::makeLayoutPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Diseño"));
    page->setSubTitle(QStringLiteral("Elija la disposición de la página y el título."));
    // Radio buttons exclude each other within one parent, so each pair has a group box of its own;
    // directly on the page the four would form one choice.
    auto* arrangement = new QGroupBox(QStringLiteral("Disposición"), page);
    tabular_ =
        radio(QStringLiteral("Tabular"), QStringLiteral("&Tabular (un registro por línea)"), arrangement);
    columnar_ =
        radio(QStringLiteral("Columnar"), QStringLiteral("&En columna (un campo por línea)"), arrangement);
    tabular_->setChecked(true);
    auto* arrangementLayout = new QVBoxLayout(arrangement);
    arrangementLayout->addWidget(tabular_);
    arrangementLayout->addWidget(columnar_);
    auto* orientation = new QGroupBox(QStringLiteral("Orientación"), page);
    portrait_ = radio(QStringLiteral("Vertical"), QStringLiteral("&Vertical"), orientation);
    landscape_ = radio(QStringLiteral("Horizontal"), QStringLiteral("&Horizontal"), orientation);
    portrait_->setChecked(true);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);
    title_ = new QLineEdit(page);
    title_->setObjectName(QStringLiteral("Titulo"));
    auto* layout = new QFormLayout(page);
    layout->addRow(arrangement);
    layout->addRow(orientation);
    layout->addRow(QStringLiteral("Tít&ulo:"), title_);
    return page;
}

void TSRWWindow::loadTables()
{
    db::TQuery query;
    query.SetDatabaseName(component_.DatabaseName());
    try {
        // A failure leaves the list empty but the wizard usable: a statement can still be typed.
        tableList_ = srw::ReadableTables(query);
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("No se pudo leer la lista de tablas."), e);
    }
    for (const srw::TSRWTable& table : tableList_)
        tables_->addItem(table.Caption());
}

QString TSRWWindow::baseStatement() const
{
    if (fromStatement_->isChecked()) return srw::CleanStatement(statement_->toPlainText());
    // The combo box and tableList_ are filled in the same order, so one index serves both. Without
    // tables it is -1, which gives an empty statement that checkStatement refuses.
    const int index = tables_->currentIndex();
    if (index < 0 || index >= static_cast<int>(tableList_.size())) return QString();
    const srw::TSRWTable& table = tableList_[static_cast<size_t>(index)];
    return srw::TableStatement(table.Schema, table.Name);
}

bool TSRWWindow::validateCurrentPage()
{
    switch (currentId()) {
    case PageStatement:
        return checkStatement();
    case PageFields:
        return checkFields();
    default:
        return true;
    }
}

bool TSRWWindow::checkStatement()
{
    const QString base = baseStatement();
    if (base.isEmpty()) {
        ShowMessage(fromStatement_->isChecked() ? QStringLiteral("Escriba una sentencia SELECT.")
                                                : QStringLiteral("Elija una tabla."));
        return false;
    }
    // Going back and on again with the same statement keeps the user's marks, order and group,
    // which filling the lists anew would lose.
    if (base == checkedStatement_) return true;
    db::TQuery query;
    query.SetDatabaseName(component_.DatabaseName());
    try {
        // When this throws, fields_, the lists and checkedStatement_ still belong together, from
        // the last statement that worked.
        fields_ = srw::ProbeFields(query, base);
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("La sentencia no se pudo ejecutar."), e);
        return false;
    }
    checkedStatement_ = base;
    fillFields();
    fillGroups();
    // A title the wizard proposed follows the table; one the user typed stays.
    if (title_->text() == proposedTitle_) {
        // With "Clientes" proposed and unchanged, choosing "Pedidos" changes the title to that; a
        // typed "Ventas" differs from the proposal and is left. At first both are empty, so the
        // first table chosen sets the title. A typed statement proposes an empty one.
        proposedTitle_ = fromTable_->isChecked() ? tables_->currentText() : QString();
        title_->setText(proposedTitle_);
    }
    return true;
}

bool TSRWWindow::checkFields()
{
    if (!Definition().Fields.isEmpty()) return true;
    ShowMessage(QStringLiteral("Elija al menos un campo."));
    return false;
}

void TSRWWindow::fillFields()
{
    fieldList_->clear();
    for (const TSRWField& field : fields_) {
        auto* item = new QListWidgetItem(field.Name, fieldList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    if (fieldList_->count() > 0) fieldList_->setCurrentRow(0);
}

void TSRWWindow::fillGroups()
{
    group_->clear();
    // The first item added to an empty combo box becomes the current one, so a new statement
    // starts without a group.
    group_->addItem(noGroup);
    for (const TSRWField& field : fields_)
        group_->addItem(field.Name);
}

void TSRWWindow::moveField(int step)
{
    const int row = fieldList_->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= fieldList_->count()) return;
    // takeItem hands the item over and insertItem takes it back, so its check mark moves with it.
    // In A, B, C moving A down: taking it leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem* item = fieldList_->takeItem(row);
    fieldList_->insertItem(target, item);
    fieldList_->setCurrentRow(target);
}

TSRWDefinition TSRWWindow::Definition() const
{
    TSRWDefinition definition;
    // The statement that was probed, not what the first page shows now, so that it fits the field
    // names below.
    definition.BaseSQL = checkedStatement_;
    for (int i = 0; i < fieldList_->count(); ++i)
        if (fieldList_->item(i)->checkState() == Qt::Checked)
            definition.Fields << fieldList_->item(i)->text();
    // Index 0 is noGroup and -1 a list not yet filled; both leave GroupField empty. The group
    // field need not be a marked one.
    if (group_->currentIndex() > 0) definition.GroupField = group_->currentText();
    definition.Layout = columnar_->isChecked() ? srwColumnar : srwTabular;
    definition.Orientation = landscape_->isChecked() ? poLandscape : poPortrait;
    definition.Title = title_->text().trimmed();
    return definition;
}

// QWizard's own accept is not called, as it would close the window: after a preview the user can
// go on changing the report.
void TSRWWindow::accept()
{
    // The fields page is the first that offers the preview; later pages need no check of their own.
    if (currentId() == PageStatement || !checkFields()) return;
    buildAndPreview();
}

void TSRWWindow::buildAndPreview()
{
    // Built aside, so that a failure keeps the earlier report in report_.
    std::unique_ptr<TSRWReport> built;
    try {
        TWaitCursor wait;
        built = std::make_unique<TSRWReport>(Definition(), component_.DatabaseName(), component_.Formats());
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("El reporte no se pudo generar."), e);
        return;
    }
    report_ = std::move(built);
    try {
        TQuickRep& report = report_->Report();
        if (report.PreparePrint()) {
            report.Preview();
            report.DonePrint();
        }
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("El reporte no se pudo generar."), e);
    }
}

void TSRWWindow::done(int result)
{
    QWizard::done(result);
    giveBackHelpFile();
    // A second done finds the component already released and stops here, so deleteLater is asked
    // for once.
    if (component_.window_ != this) return;
    // The component is released before the window is gone, so it can open a new one at once; the
    // destructor then sees that window_ is no longer this and leaves the component's new state
    // alone.
    component_.windowClosed();
    deleteLater();
}

bool TSRWWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) takeHelpFile();
    if (event->type() == QEvent::WindowDeactivate) giveBackHelpFile();
    return QWizard::event(event);
}

void TSRWWindow::takeHelpFile()
{
    // Without the flag a second activation would save the component's own help file as the
    // previous one, and the program's would be lost.
    if (!Application || helpTaken_) return;
    previousHelpFile_ = Application->HelpFile();
    Application->SetHelpFile(component_.HelpFile());
    helpTaken_ = true;
}

void TSRWWindow::giveBackHelpFile()
{
    // Called on deactivation, from done and from the destructor; the flag lets only the first of
    // them restore, so a help file set afterwards is not overwritten.
    if (!Application || !helpTaken_) return;
    Application->SetHelpFile(previousHelpFile_);
    helpTaken_ = false;
}
