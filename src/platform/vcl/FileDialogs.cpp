/*
 * Runs the open and save dialogs from settings held in Windows style. Execute turns the settings
 * into a FileDialogRequest, passes it to an installed chooser or to a QFileDialog, and copies the
 * answer back into FileName and FilterIndex. When the user cancels, both keep their former values.
 * Filter positions count from 1 throughout, while Qt's lists count from 0.
 */
#include "platform/vcl/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vcl
{

namespace
{

FileDialogs::Chooser& chooser()
{
    static FileDialogs::Chooser current;
    return current;
}

FileDialogs::Chooser& openChooser()
{
    // Kept apart from chooser(): replacing the answers of save dialogs leaves open dialogs real,
    // and the other way round.
    static FileDialogs::Chooser current;
    return current;
}

QString qtPatterns(const QString& patterns)
{
    QStringList list;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // Qt would match "*.*" only against names with a dot. Example: "*.txt;*.*" becomes "*.txt
        // *".
        list << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return list.join(QLatin1Char(' '));
}

// A type of the dialog's list ("caption (patterns)") that takes every file.
bool isEveryFile(const QString& filter)
{
    // The last parenthesis is sought because the caption may contain some of its own. For "Datos
    // (viejos) (*.dat *)" the patterns are "*.dat *", and the lone "*" makes the answer true.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString patterns = filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0);
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QStringLiteral("*"));
}

void selectFilter(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setNameFilters(request.filters);
    // An index outside 1..size leaves the selection Qt made when the filters were set.
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex - 1));
}

int chosenFilter(const QFileDialog& dialog, const FileDialogRequest& request)
{
    // The filter is found by its text, so of two identical entries the first is reported; a text
    // not in the list gives 1.
    const qsizetype filter = request.filters.indexOf(dialog.selectedNameFilter());
    return filter < 0 ? 1 : int(filter) + 1;
}

std::optional<FileDialogAnswer> showSaveDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Qt option is the negative of ours, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    selectFilter(dialog, request);
    if (!request.fileName.isEmpty()) {
        const QFileInfo proposal(request.fileName);
        // A bare or relative name leaves the dialog in its own starting folder and only fills in
        // the name.
        if (proposal.isAbsolute()) dialog.setDirectory(proposal.absolutePath());
        dialog.selectFile(proposal.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileDialogAnswer{dialog.selectedFiles().constFirst(), chosenFilter(dialog, request)};
}

std::optional<FileDialogAnswer> showOpenDialog(QWidget* owner, const FileDialogRequest& request,
                                               const TOpenDialog& settings)
{
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog: its patterns match without regard to case, as Windows' do.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(true);
    // Every file's type takes a name as typed: a program without an extension can be chosen.
    const auto suffixFor = [&dialog, &settings](const QString& filter) {
        // Qt appends the default suffix to a typed name that has none, which would make a file
        // without extension impossible to pick.
        dialog.setDefaultSuffix(isEveryFile(filter) ? QString() : settings.DefaultExt);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
    selectFilter(dialog, request);
    // Sets the suffix for the type selected at the start, before the user changes the list.
    suffixFor(dialog.selectedNameFilter());
    const QFileInfo proposal(request.fileName);
    // InitialDir takes precedence; the folder of the proposed file is used only without it.
    if (!settings.InitialDir.isEmpty())
        dialog.setDirectory(settings.InitialDir);
    else if (proposal.isAbsolute())
        dialog.setDirectory(proposal.absolutePath());
    if (!settings.HistoryList.isEmpty()) dialog.setHistory(settings.HistoryList);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileDialogAnswer{dialog.selectedFiles().constFirst(), chosenFilter(dialog, request)};
}

} // namespace

void FileDialogs::SetChooser(Chooser chooser_)
{
    chooser() = std::move(chooser_);
}

TFileDialog::TFileDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList TFileDialog::FilterList() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), qtPatterns(parts.at(i + 1)));
    return filters;
}

TSaveDialog::TSaveDialog(QWidget* owner) : TFileDialog(owner) {}

bool TSaveDialog::Execute()
{
    // Filled by position, so the values must follow the order of the members of FileDialogRequest.
    const FileDialogRequest request{Title, FilterList(), FilterIndex, FileName, OverwritePrompt};
    const std::optional<FileDialogAnswer> answer =
        chooser() ? chooser()(request) : showSaveDialog(owner_, request);
    if (!answer) return false;
    FileName = answer->fileName;
    FilterIndex = answer->filterIndex;
    return true;
}

TOpenDialog::TOpenDialog(QWidget* owner) : TFileDialog(owner) {}

void TOpenDialog::SetChooser(FileDialogs::Chooser chooser_)
{
    openChooser() = std::move(chooser_);
}

bool TOpenDialog::Execute()
{
    // With InitialDir "/a" and FileName "/b/c.txt" the proposal is "/a/c.txt": the folder is
    // replaced and the name kept.
    const QString proposal =
        InitialDir.isEmpty() ? FileName : QDir(InitialDir).filePath(QFileInfo(FileName).fileName());
    const FileDialogRequest request{Title, FilterList(), FilterIndex, proposal, false};
    const std::optional<FileDialogAnswer> answer =
        openChooser() ? openChooser()(request) : showOpenDialog(owner_, request, *this);
    if (!answer) return false;
    const QFileInfo chosen(answer->fileName);
    // Applies to a chooser's answer as well. A folder or a missing file counts as a cancelled
    // dialog, and the fields stay as they were.
    if (!chosen.isFile()) return false;
    FileName = chosen.absoluteFilePath();
    FilterIndex = answer->filterIndex;
    return true;
}

} // namespace vcl
