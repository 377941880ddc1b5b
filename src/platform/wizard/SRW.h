#pragma once
// The report wizard component a form carries (`TSRW`). Setting Active opens its own window, a
// modeless wizard that builds a report over a statement of the main connection (a readable table
// or a typed SELECT), its fields, an optional grouping field and a layout, and previews it with the
// report engine. Closing the window deactivates the component.
//
// While the wizard's window is the active window the application's help file is the wizard's own;
// whenever another window becomes active, the file that was set before is back.

#include "platform/wizard/SRWReport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWizard>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class TSRWWindow;

class TSRW : public QObject
{
    Q_OBJECT
public:
    // A widget owner also parents the window, so that the window goes with the form.
    explicit TSRW(QObject* owner = nullptr);
    ~TSRW() override;

    bool Active() const { return active_; }
    // True opens the wizard's window, false closes it.
    void SetActive(bool active);
    // Opens the wizard when it is not active; does nothing while it is.
    void Execute();

    // The connection the wizard reads, by database name.
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name) { databaseName_ = name; }
    const QString& ReportName() const { return reportName_; }
    void SetReportName(const QString& name) { reportName_ = name; }
    const QString& CaptionMain() const { return captionMain_; }
    void SetCaptionMain(const QString& caption) { captionMain_ = caption; }
    // The help file in force while the window is active, and the topic the help button opens.
    const QString& HelpFile() const { return helpFile_; }
    void SetHelpFile(const QString& file) { helpFile_ = file; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    TSRWFormats& Formats() { return formats_; }

    // The open window, or null while the wizard is not active.
    TSRWWindow* Window() const { return window_; }

private:
    friend class TSRWWindow;
    void windowClosed();

    bool active_ = false;
    QString databaseName_ = QStringLiteral("DBNuvrel");
    QString reportName_ = QStringLiteral("Untitled");
    QString captionMain_ = QStringLiteral("Shazam Wizard Report :");
    QString helpFile_ = QStringLiteral("SRWHELP.HLP");
    int helpContext_ = 1033;
    TSRWFormats formats_;
    QPointer<TSRWWindow> window_;
};

// The wizard's window: the statement, the fields, the grouping and the layout. Its finish button
// builds the report and previews it; the window stays open for another try until it is closed.
class TSRWWindow : public QWizard
{
    Q_OBJECT
public:
    enum { PageStatement, PageFields, PageGroup, PageLayout };

    TSRWWindow(TSRW& component, QWidget* parent);
    ~TSRWWindow() override;

    // The definition as the pages hold it now.
    TSRWDefinition Definition() const;
    // The report of the last finish, kept until the next one or the window's end; null before.
    TSRWReport* Report() const { return report_.get(); }
    // The columns of the statement of the first page, as its check found them.
    const std::vector<TSRWField>& StatementFields() const { return fields_; }

    void accept() override; // the finish button: build and preview
    void done(int result) override;
    bool validateCurrentPage() override;

protected:
    bool event(QEvent* event) override;

private:
    QWizardPage* makeStatementPage();
    QWizardPage* makeFieldsPage();
    QWizardPage* makeGroupPage();
    QWizardPage* makeLayoutPage();
    void loadTables();
    QString baseStatement() const;
    bool checkStatement();
    bool checkFields();
    void fillFields();
    void fillGroups();
    void moveField(int step);
    void buildAndPreview();
    void takeHelpFile();
    void giveBackHelpFile();

    TSRW& component_;
    QRadioButton* fromTable_ = nullptr;
    QRadioButton* fromStatement_ = nullptr;
    QComboBox* tables_ = nullptr;
    QPlainTextEdit* statement_ = nullptr;
    QListWidget* fieldList_ = nullptr;
    QComboBox* group_ = nullptr;
    QRadioButton* tabular_ = nullptr;
    QRadioButton* columnar_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QLineEdit* title_ = nullptr;

    std::vector<srw::TSRWTable> tableList_;
    QString checkedStatement_; // the base statement fields_ belong to
    std::vector<TSRWField> fields_;
    std::unique_ptr<TSRWReport> report_;
    QString proposedTitle_;
    bool helpTaken_ = false;
    QString previousHelpFile_;
};
