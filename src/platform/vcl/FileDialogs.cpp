#include "platform/vcl/FileDialogs.h"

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

QString qtPatterns(const QString& patterns)
{
    QStringList list;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        list << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return list.join(QLatin1Char(' '));
}

std::optional<FileDialogAnswer> showSaveDialog(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex - 1));
    if (!request.fileName.isEmpty()) {
        const QFileInfo proposal(request.fileName);
        if (proposal.isAbsolute()) dialog.setDirectory(proposal.absolutePath());
        dialog.selectFile(proposal.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const qsizetype filter = request.filters.indexOf(dialog.selectedNameFilter());
    return FileDialogAnswer{dialog.selectedFiles().constFirst(), filter < 0 ? 1 : int(filter) + 1};
}

} // namespace

void FileDialogs::SetChooser(Chooser chooser_)
{
    chooser() = std::move(chooser_);
}

TSaveDialog::TSaveDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList TSaveDialog::FilterList() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), qtPatterns(parts.at(i + 1)));
    return filters;
}

bool TSaveDialog::Execute()
{
    const FileDialogRequest request{Title, FilterList(), FilterIndex, FileName, OverwritePrompt};
    const std::optional<FileDialogAnswer> answer =
        chooser() ? chooser()(request) : showSaveDialog(owner_, request);
    if (!answer) return false;
    FileName = answer->fileName;
    FilterIndex = answer->filterIndex;
    return true;
}

} // namespace vcl
