#pragma once
// A configuration folder of its own for a test: NUVREL_CONFIG points at a temporary folder that
// holds the aliases.ini the test writes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempConfig {
public:
    TempConfig()
        : previous_(qgetenv("NUVREL_CONFIG")), hadPrevious_(qEnvironmentVariableIsSet("NUVREL_CONFIG"))
    {
        qputenv("NUVREL_CONFIG", dir_.path().toUtf8());
    }
    ~TempConfig()
    {
        if (hadPrevious_)
            qputenv("NUVREL_CONFIG", previous_);
        else
            qunsetenv("NUVREL_CONFIG");
    }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& text) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void MakeFolder(const QString& name) const { QDir(dir_.path()).mkpath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};
