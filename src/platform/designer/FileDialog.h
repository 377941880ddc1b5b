#pragma once
// The designer's open dialog: a file that must exist, a history list, an initial folder. Every showing
// goes through one chooser, so that tests answer it as they answer the save dialog.

#include "platform/vcl/FileDialogs.h"

#include <QObject>
#include <QStringList>

namespace qrd
{

class TOpenDialog : public QObject
{
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* owner);

    QString DefaultExt;
    QString FileName;
    QString Filter; // caption and patterns in turn, separated by '|'
    QString InitialDir;
    QStringList HistoryList;

    // True when an existing file was chosen: FileName holds it. Cancelled: false, nothing changes.
    bool Execute();

    // With a chooser every showing is answered by it (the request's file name is the proposal,
    // with the initial folder); an empty function puts the real dialog back.
    static void SetChooser(vcl::FileDialogs::Chooser chooser);

private:
    QWidget* owner_;
};

} // namespace qrd
