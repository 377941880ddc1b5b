/*
 * Keeps the program running through failures and gives it one application object for title, hints,
 * help, boxes and owned components. An exception leaving an event handler is caught in
 * TQtApplication::notify, passed by HandleFailure to TApplication::HandleException, and ends in
 * OnException or an error box; Guarded sends code outside the loop along the same path. Hints come
 * in through an event filter on qApp, so the Qt application must exist before the TApplication.
 * TForm keeps a modal result beside QDialog's own, so that code can set it before or during a
 * showing.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QFileInfo>
#include <QProcess>
#include <QStatusTipEvent>
#include <QWidget>

TApplication* Application = nullptr;

namespace
{

const char* const unknownFailureText = "Se produjo un error inesperado.";

void showViewerFailure(const QString& file)
{
    vcl::ShowErrorBox(QStringLiteral("No se pudo iniciar un programa que muestre el archivo de ayuda ") +
                      file);
}

// The desktop's opener may stay while the viewer it started runs, so its failure (no viewer for
// the file, or no opener at all) is reported when it ends.
bool openWithDesktop(const QString& file, int /*context*/)
{
    // A missing file is the one failure told by the return value; true means only that the opener
    // was set going.
    if (!QFileInfo::exists(file)) return false;
    // The process outlives this call, so it lives on the heap and is freed by deleteLater in
    // whichever handler below ends it; qApp as parent takes it if the program ends first.
    auto* opener = new QProcess(qApp);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({file});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, file](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0) showViewerFailure(file);
                     });
    // A process that never started emits no finished signal, so that case is handled here. A crash
    // is followed by finished, and handling it here too would show the failure twice.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, file](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        showViewerFailure(file);
    });
    opener->start();
    return true;
}

} // namespace

TApplication::TApplication()
{
    Q_ASSERT(!Application);
    Application = this;
    if (qApp) qApp->installEventFilter(this);
}

TApplication::~TApplication()
{
    // The windows are not children of this object, so they are deleted by hand; a QPointer whose
    // window is already gone is null, and deleting null does nothing.
    for (const QPointer<QWidget>& window : ownedWindows_)
        delete window.data();
    if (Application == this) Application = nullptr;
}

void TApplication::SetHint(const QString& hint)
{
    if (hint == hint_) return;
    hint_ = hint;
    if (OnHint) OnHint();
}

void TApplication::HandleException(const std::exception& e)
{
    // A failure of the handler itself is shown as it is, not handed to the handler again.
    try {
        if (OnException)
            OnException(e);
        else
            ShowException(e);
    } catch (const std::exception& inner) {
        ShowException(inner);
    } catch (...) {
        ShowException(Exception(QString::fromUtf8(unknownFailureText)));
    }
}

void TApplication::ShowException(const std::exception& e)
{
    vcl::ShowErrorBox(vcl::ExceptionText(e));
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    TMsgDlgType type = mtCustom;
    // The icon and the buttons sit in separate groups of four bits, so each is masked out on its
    // own: MB_YESNO | MB_ICONQUESTION gives mtConfirmation with Yes and No. An unknown icon leaves
    // mtCustom, unknown buttons leave a single OK.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        type = mtError;
        break;
    case MB_ICONQUESTION:
        type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        type = mtInformation;
        break;
    default:
        break;
    }
    TMsgDlgButtons buttons = mbOK;
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        buttons = mbOKCancel;
        break;
    case MB_YESNOCANCEL:
        buttons = mbYesNoCancel;
        break;
    case MB_YESNO:
        buttons = mbYes | mbNo;
        break;
    default:
        break;
    }
    return vcl::MessageBoxes::Show(
        {.type = type, .caption = caption.isEmpty() ? title_ : caption, .text = text, .buttons = buttons});
}

bool TApplication::HelpContext(int context)
{
    if (helpFile_.trimmed().isEmpty()) return false;
    const QString file = vcl::LocalPath(helpFile_);
    const bool opened = helpOpener_ ? helpOpener_(file, context) : openWithDesktop(file, context);
    if (!opened) vcl::ShowErrorBox(QStringLiteral("No se pudo abrir el archivo de ayuda ") + file);
    return opened;
}

void TApplication::SetHelpOpener(HelpOpener opener)
{
    helpOpener_ = std::move(opener);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Does nothing before the loop runs; Run checks the flag for that case.
    QCoreApplication::quit();
}

int TApplication::Run()
{
    if (terminated_) return 0;
    if (mainForm_) mainForm_->show();
    return QCoreApplication::exec();
}

void TApplication::InsertComponent(QObject* component)
{
    if (!component) return;
    if (component->isWidgetType())
        ownedWindows_.emplace_back(static_cast<QWidget*>(component));
    else
        component->setParent(this);
}

// Components that are no windows are searched first, so one of them wins over a window of the same
// name. Windows deleted meanwhile are passed over.
QObject* TApplication::FindComponent(const QString& name) const
{
    for (QObject* child : children())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
    for (const QPointer<QWidget>& window : ownedWindows_)
        if (window && window->objectName().compare(name, Qt::CaseInsensitive) == 0) return window.data();
    return nullptr;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        SetHint(static_cast<QStatusTipEvent*>(event)->tip());
        break;
    case QEvent::Enter:
    case QEvent::Leave: {
        // A control with only a tool tip gives that as its hint, as a status tip would.
        if (!watched->isWidgetType()) break;
        const auto* widget = static_cast<QWidget*>(watched);
        // Qt itself sends a StatusTip event for a widget that has a status tip, so such a widget
        // is skipped here to keep its tool tip from replacing that hint.
        if (!widget->statusTip().isEmpty() || widget->toolTip().isEmpty()) break;
        SetHint(event->type() == QEvent::Enter ? widget->toolTip() : QString());
        break;
    }
    default:
        break;
    }
    // The events are only watched; returning false lets them go on to their receivers.
    return false;
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        vcl::HandleFailure(e);
    } catch (...) {
        vcl::HandleFailure(Exception(QString::fromUtf8(unknownFailureText)));
    }
    return false;
}

namespace vcl
{

QString ApplicationTitle()
{
    if (Application && !Application->Title().isEmpty()) return Application->Title();
    return QCoreApplication::applicationName();
}

QString ExceptionText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

void HandleFailure(const std::exception& e)
{
    try {
        if (Application)
            Application->HandleException(e);
        else
            ShowErrorBox(ExceptionText(e));
    } catch (...) {
        // Not even the error box could be shown; the loop must go on all the same.
        qCritical("Unhandled failure: %s", e.what());
    }
}

bool Guarded(const std::function<void()>& code)
{
    try {
        code();
        return true;
    } catch (const std::exception& e) {
        HandleFailure(e);
    } catch (...) {
        HandleFailure(Exception(QString::fromUtf8(unknownFailureText)));
    }
    return false;
}

} // namespace vcl

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TForm::SetModalResult(TModalResult result)
{
    // The result is stored even while the dialog is not running, and mrNone never closes it.
    // QDialog::done is called directly, since the override would only store the result again.
    modalResult_ = result;
    if (inModal_ && result != mrNone) QDialog::done(result);
}

TModalResult TForm::ShowModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    exec();
    inModal_ = false;
    // The loop can also end without done, for instance when the dialog is hidden; the answer is
    // then mrCancel, never mrNone.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::done(int result)
{
    // QDialog's Rejected (0) is the frame's close button or Esc: a cancel.
    modalResult_ = result == QDialog::Rejected ? mrCancel : static_cast<TModalResult>(result);
    QDialog::done(modalResult_);
}
