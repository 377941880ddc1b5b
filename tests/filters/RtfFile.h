#pragma once
// Reading back an RTF file the writer made (its header line, page groups and brace balance), the
// RTF settings put back after a test, and LibreOffice, the program a user opens RTF files with,
// converting a file headless with a profile of its own.

#include "filters/JxQrExport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cctype>

struct RtfFile {
    QByteArray bytes;

    static RtfFile Read(const QString& fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) return RtfFile{};
        return RtfFile{file.readAll()};
    }

    // The header line, CR LF included.
    QByteArray Header() const
    {
        const qsizetype end = bytes.indexOf("\r\n");
        return end < 0 ? QByteArray() : bytes.left(end + 2);
    }
    // What follows the header.
    QByteArray Body() const { return bytes.mid(Header().size()); }

    // Whether every group opened is closed, and none closes early; escaped braces and \bin data
    // are not counted.
    bool Balanced() const
    {
        int depth = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\\' && i + 1 < bytes.size()) {
                if (bytes.mid(i + 1, 3) == "bin") {
                    qsizetype j = i + 4;
                    while (j < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[j])))
                        ++j;
                    const qsizetype length = bytes.mid(i + 4, j - i - 4).toLongLong();
                    i = j + (j < bytes.size() && bytes[j] == ' ' ? 1 : 0) + length - 1;
                } else {
                    ++i;
                }
                continue;
            }
            if (c == '{') ++depth;
            if (c == '}' && --depth < 0) return false;
        }
        return depth == 0;
    }
};

// The RTF settings and the error event, put back as they were when the test ends.
class RtfSettingsScope
{
public:
    RtfSettingsScope() : rtf_(GlobalExportSettings->RTF()), error_(GlobalExportSettings->OnErrorMessage) {}
    ~RtfSettingsScope()
    {
        GlobalExportSettings->SetRTF(rtf_);
        GlobalExportSettings->OnErrorMessage = error_;
    }
    RtfSettingsScope(const RtfSettingsScope&) = delete;
    RtfSettingsScope& operator=(const RtfSettingsScope&) = delete;

private:
    TJxQRRTFSettings rtf_;
    TErrorMessageEvent error_;
};

// LibreOffice's program, or empty when it is not installed.
inline QString OfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts a file with LibreOffice headless into the folder ("pdf", "txt:Text"); the path of the
// converted file, or empty with the reason in *error.
inline QString ConvertWithOffice(const QString& file, const QString& format, const QString& folder,
                                 QString* error)
{
    QTemporaryDir profile;
    QProcess process;
    process.start(OfficeProgram(),
                  {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                   QStringLiteral("--headless"), QStringLiteral("--norestore"),
                   QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), folder, file});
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
