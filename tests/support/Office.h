#pragma once
// LibreOffice run headless as the independent reader of the files users open with it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// LibreOffice's program, or empty when it is not installed.
inline QString OfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts a file with LibreOffice headless into the folder ("pdf", "txt:Text"), reading it with the
// input filter given (with its options, "dBase:1") or the one LibreOffice chooses; the path of the
// converted file, or empty with the reason in *error.
inline QString ConvertWithOffice(const QString& file, const QString& format, const QString& folder,
                                 QString* error, const QString& inputFilter = QString())
{
    QTemporaryDir profile;
    QStringList arguments = {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!inputFilter.isEmpty()) arguments << QStringLiteral("--infilter=") + inputFilter;
    arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << folder << file;
    QProcess process;
    process.start(OfficeProgram(), arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        *error = QStringLiteral("soffice did not finish");
        return QString();
    }
    const QString extension = format.section(u':', 0, 0);
    const QString converted = QDir(folder).filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
    if (!QFile::exists(converted)) {
        *error =
            QStringLiteral("soffice made no %1 (exit %2): %3")
                .arg(converted)
                .arg(process.exitCode())
                .arg(QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
        return QString();
    }
    return converted;
}
