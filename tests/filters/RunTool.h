#pragma once
// Running an independent tool on a file the filters made.

#include <QProcess>
#include <QString>
#include <QStringList>

// A tool's standard output, or "<tool failed>" with its error output.
inline QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return QStringLiteral("<%1 did not run>").arg(program);
    if (exitCode) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}
