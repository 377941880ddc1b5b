#pragma once
// LC_NUMERIC of a locale that writes numbers with a decimal comma, for the length of a test. The
// locale is compiled once into the build folder (localedef, from Debian's locales package).

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <clocale>
#include <string>

class CommaLocale
{
public:
    CommaLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
        const QString folder = QStringLiteral(NUVREL_BINARY_DIR "/test-locales-comma");
        QDir().mkpath(folder);
        // Tests run in parallel: one of them compiles the locale, the others wait for it.
        QLockFile lock(folder + QStringLiteral("/.lock"));
        lock.lock();
        if (!QFile::exists(folder + QStringLiteral("/es_ES.UTF-8"))) {
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("es_ES"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), folder + QStringLiteral("/es_ES.UTF-8")});
        }
        qputenv("LOCPATH", folder.toLocal8Bit());
        ok_ = std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        qunsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};
