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

// What the open and the save dialog share. Filter holds caption and patterns in turn, separated by
// '|' ("Texto|*.txt"); a pattern list uses ';'.
class TFileDialog : public QObject
{
    Q_OBJECT
public:
    QString Title;
    QString Filter;
    int FilterIndex = 1;
    QString FileName;

    // Filter as the dialog lists it. Windows' "*.*" means every file, whether its name has a dot
    // or not, so it becomes "*".
    QStringList FilterList() const;

protected:
    explicit TFileDialog(QWidget* owner);
    QWidget* owner_;
};

// The save dialog. The file name chosen last is the proposal of the next showing.
class TSaveDialog : public TFileDialog
{
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget* owner);

    // Asks before a chosen file that exists is replaced.
    bool OverwritePrompt = false;

    // True when the user chose a file: FileName and FilterIndex then hold the choice. Cancelled:
    // false, and both stay as they were.
    bool Execute();
};

// The open dialog: a file that exists. Its showings have a chooser of their own, so that a test
// answers the open and the save dialogs apart.
class TOpenDialog : public TFileDialog
{
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* owner);

    // Added to a typed name that has none, unless the chosen type is every file.
    QString DefaultExt;
    QString InitialDir;
    QStringList HistoryList;

    // True when an existing file was chosen: FileName then holds its absolute path and FilterIndex
    // its type. Cancelled, or a name that is no file: false, and nothing changes.
    bool Execute();

    // With a chooser every showing is answered by it (the request's file name is the proposal, in
    // the initial folder when there is one); an empty function puts the real dialog back.
    static void SetChooser(FileDialogs::Chooser chooser);
};

} // namespace vcl
