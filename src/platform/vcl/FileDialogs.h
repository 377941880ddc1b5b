#pragma once
// File dialogs. Every showing goes through one chooser, so that tests can answer the dialogs
// without a person and read what they offered, as they do with the message boxes.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vcl
{

// One showing of a file dialog, as it is asked for.
struct FileDialogRequest {
    QString title;
    // The file types as the dialog lists them, "caption (patterns)", in order.
    QStringList filters;
    int filterIndex = 1; // 1-based
    QString fileName;    // the proposal
    bool overwritePrompt = false;
};

// What the user chose; no answer means cancelled.
struct FileDialogAnswer {
    QString fileName;
    int filterIndex = 1;
};

class FileDialogs
{
public:
    using Chooser = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;

    // With a chooser every dialog is answered by it and none is drawn; an empty function puts the
    // real dialogs back.
    static void SetChooser(Chooser chooser);
};

// The save dialog. Filter holds caption and patterns in turn, separated by '|' ("Texto|*.txt");
// a pattern list uses ';'. The file name chosen last is the proposal of the next showing.
class TSaveDialog : public QObject
{
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget* owner);

    QString Title;
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    // Asks before a chosen file that exists is replaced.
    bool OverwritePrompt = false;

    // True when the user chose a file: FileName and FilterIndex then hold the choice. Cancelled:
    // false, and both stay as they were.
    bool Execute();

    // Filter as the dialog lists it. Windows' "*.*" means every file, whether its name has a dot
    // or not, so it becomes "*".
    QStringList FilterList() const;

private:
    QWidget* owner_;
};

} // namespace vcl
