/*
 * Asks the user for an existing file to open, either through Qt's own dialog or through a chooser
 * function installed in its place. Execute prepares the filters and the proposal, runs one of the
 * two and puts the result in FileName. The chooser is one static object, so SetChooser affects the
 * dialogs of the whole process until another is set.
 */
#include "platform/designer/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qrd
{

namespace
{

vcl::FileDialogs::Chooser& chooser()
{
    static vcl::FileDialogs::Chooser current;
    return current;
}

} // namespace

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

void TOpenDialog::SetChooser(vcl::FileDialogs::Chooser chooser_)
{
    chooser() = std::move(chooser_);
}

bool TOpenDialog::Execute()
{
    vcl::TSaveDialog patterns(nullptr);
    patterns.Filter = Filter;
    const QString proposal = QDir(InitialDir).filePath(QFileInfo(FileName).fileName());
    const vcl::FileDialogRequest request{QString(), patterns.FilterList(), 1, proposal, false};
    QString chosen;
    if (chooser()) {
        const std::optional<vcl::FileDialogAnswer> answer = chooser()(request);
        if (!answer) return false;
        chosen = answer->fileName;
    } else {
        QFileDialog dialog(owner_);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Qt's own dialog: its patterns match without regard to case, as Windows' do.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(request.filters);
        dialog.setDirectory(InitialDir);
        dialog.setHistory(HistoryList);
        dialog.setDefaultSuffix(DefaultExt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        chosen = dialog.selectedFiles().constFirst();
    }
    // A chooser may answer with a path that is no file; FileName then keeps its old value, as
    // after a cancel.
    if (!QFileInfo(chosen).isFile()) return false;
    FileName = chosen;
    return true;
}

} // namespace qrd
