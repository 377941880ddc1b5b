#pragma once
// Workbooks read back by an independent reader (read_xlsx.py, python3-openpyxl), and the exporter's
// opening of the desktop's spreadsheet program replaced by a list of the files it would open.

#include "platform/suite/ExcelExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// The workbook as JSON: {"sheets": [{"rows": [...]}, ...]}.
inline QJsonObject ReadWorkbook(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NUVREL_SOURCE_DIR "/tests/platform/suite/read_xlsx.py"), path});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

inline QJsonArray SheetRows(const QJsonObject& book, int sheet = 0)
{
    return book[QStringLiteral("sheets")].toArray()[sheet].toObject()[QStringLiteral("rows")].toArray();
}

// While it lives, every exporter "opens" its workbook by adding it to Opened; the files are removed
// and the real opener put back at the end.
class CapturedWorkbooks
{
public:
    CapturedWorkbooks()
        : previous_(suite::TvxExcelExport::SetDefaultOpener([this](const QString& path) {
              Opened << path;
              return true;
          }))
    {
    }
    ~CapturedWorkbooks()
    {
        suite::TvxExcelExport::SetDefaultOpener(previous_);
        for (const QString& path : Opened)
            QFile::remove(path);
    }
    CapturedWorkbooks(const CapturedWorkbooks&) = delete;
    CapturedWorkbooks& operator=(const CapturedWorkbooks&) = delete;

    QStringList Opened;

private:
    suite::TvxExcelExport::TOpener previous_;
};
