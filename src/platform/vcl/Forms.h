#pragma once
// The application object, the bridge that keeps exceptions inside the event loop, and the base of
// modal dialogs.

#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QWidget;

// The program's application object. The program block creates the one instance (after the
// TQtApplication) and destroys it before the TQtApplication; `Application` points at it meanwhile.
class TApplication : public QObject
{
    Q_OBJECT
public:
    using HintEvent = std::function<void()>;
    using ExceptionEvent = std::function<void(const std::exception&)>;
    // Opens a help file (already mapped to a local path) at a context; true when it opened.
    using HelpOpener = std::function<bool(const QString& file, int context)>;

    TApplication();
    ~TApplication() override;

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // The current hint: the status tip of the control or menu entry under the mouse. Setting a new
    // one runs OnHint.
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);
    HintEvent OnHint;

    // Failures that leave an event handler. Without a handler they are shown in the default error
    // box with their own text.
    ExceptionEvent OnException;
    void HandleException(const std::exception& e);
    void ShowException(const std::exception& e);

    // A box as Windows' MessageBox: MB_OK... and MB_ICON... flags; the answer is IDOK... An empty
    // caption gives the title.
    int MessageBox(const QString& text, const QString& caption, int flags);

    const QString& HelpFile() const { return helpFile_; }
    void SetHelpFile(const QString& file) { helpFile_ = file; }
    // Opens the help file at a context. False, after an error box, when it cannot be opened.
    bool HelpContext(int context);
    // Replaces the way help files are opened (tests); an empty function puts the desktop's back.
    void SetHelpOpener(HelpOpener opener);

    void ProcessMessages();
    // Asks the program to end: the loop ends, or does not start when asked before Run.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Shows the main form and runs the event loop until the program ends. Returns 0 at once, showing
    // nothing, when Terminate was asked for before.
    int Run();

    // Components owned by the application: freed with it, found by name without regard to case.
    // A window cannot be a child of a non-window object, so windows are kept in a list of their own.
    void InsertComponent(QObject* component);
    QObject* FindComponent(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString title_;
    QPointer<QWidget> mainForm_;
    int tag_ = 0;
    QString hint_;
    QString helpFile_;
    HelpOpener helpOpener_;
    bool terminated_ = false;
    std::vector<QPointer<QWidget>> ownedWindows_;
};

extern TApplication* Application;

// The Qt application of the program. Every exception that leaves an event handler (a slot, a timer,
// an event override) ends here and goes to Application->HandleException; none leaves the loop.
class TQtApplication : public QApplication
{
    Q_OBJECT
public:
    TQtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace vcl
{

// The title for boxes: the application's, or Qt's application name when there is no application.
QString ApplicationTitle();

// The text of a failure: an Exception's message, else what() read as UTF-8.
QString ExceptionText(const std::exception& e);

// Hands a failure to the application (or to the default display when there is none). Never throws.
void HandleFailure(const std::exception& e);

// Runs code outside the event loop (from main, before exec) under the same guard as the event
// handlers. True when it ended without an exception.
bool Guarded(const std::function<void()>& code);

} // namespace vcl

// A dialog with a modal result that can be set by code while it is not shown (a button "clicked by
// code"), read afterwards, and then shown modally or modelessly. Setting a result while the dialog
// runs modally closes it; closing it by its frame or Esc gives mrCancel.
class TForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    // Runs the dialog modally from mrNone; returns the modal result it ended with.
    TModalResult ShowModal();

    void done(int result) override;

private:
    TModalResult modalResult_ = mrNone;
    bool inModal_ = false;
};
