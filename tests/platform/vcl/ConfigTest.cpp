/*
 * Checks how configuration paths are resolved, using a temporary folder that NUVREL_CONFIG points
 * to. The fixture puts names in mixed case into it, and the tests ask for them in other spellings,
 * with backslashes or as full Windows paths. The files must really exist, because a match comes
 * back spelled as it is on disk.
 */
#include "VclFixture.h"

#include "platform/vcl/Config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        config_ = std::make_unique<ScopedEnv>("NUVREL_CONFIG", dir_.path().toUtf8());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Plantillas")));
        touch(QStringLiteral("HELP.INI"));
        touch(QStringLiteral("Plantillas/Nomina.Dot"));
    }
    void touch(const QString& name)
    {
        QFile file(dir_.filePath(name));
        // The assertion returns from touch only, but a fatal failure during SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString in(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first: the variable is put back before the folder it
    // names is removed.
    std::unique_ptr<ScopedEnv> config_;
};

TEST_F(ConfigTest, FolderComesFromTheEnvironmentWithAFixedDefault)
{
    EXPECT_EQ(vcl::ConfigFolder(), dir_.path());
    // The guard in config_ still holds the value from before the test, so its destructor undoes
    // this change too.
    qunsetenv("NUVREL_CONFIG");
    EXPECT_EQ(vcl::ConfigFolder(), QStringLiteral("/etc/nuvrel/version"));
}

TEST_F(ConfigTest, FilesAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(vcl::ConfigFile(QStringLiteral("help.ini")), in(QStringLiteral("HELP.INI")));
    // Folder and file name are both matched without regard to case, and the backslash counts as a
    // separator.
    EXPECT_EQ(vcl::ConfigFile(QStringLiteral("plantillas\\NOMINA.DOT")),
              in(QStringLiteral("Plantillas/Nomina.Dot")));
    // A name that matches nothing keeps its own spelling, so that an error names it as asked.
    EXPECT_EQ(vcl::ConfigFile(QStringLiteral("textos.ini")), in(QStringLiteral("textos.ini")));
}

TEST_F(ConfigTest, WindowsPathsIntoTheFixedFolderAreMapped)
{
    struct Case {
        const char* stored;
        QString expected;
    };
    // "versiones" begins with the letters of "version" but is another folder, so only its slashes
    // change. Blanks around a path are dropped, and a bare name is looked up in the folder.
    const Case cases[] = {
        {"c:\\nuvrel\\version\\help.ini", in(QStringLiteral("HELP.INI"))},
        {"C:\\Nuvrel\\Version\\HELP.ini", in(QStringLiteral("HELP.INI"))},
        {"c:/NUVREL/VERSION/plantillas/nomina.dot", in(QStringLiteral("Plantillas/Nomina.Dot"))},
        {"  c:\\nuvrel\\version\\help.ini  ", in(QStringLiteral("HELP.INI"))},
        {"help.ini", in(QStringLiteral("HELP.INI"))},
        {"c:\\nuvrel\\version", dir_.path()},
        {"c:\\nuvrel\\versiones\\a.qr2", QStringLiteral("c:/nuvrel/versiones/a.qr2")},
        {"d:\\reportes\\a.qr2", QStringLiteral("d:/reportes/a.qr2")},
        {"/srv/reportes/a.qr2", QStringLiteral("/srv/reportes/a.qr2")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Both sides are cleaned, so a trailing or doubled slash makes no difference.
        EXPECT_EQ(QDir::cleanPath(vcl::LocalPath(QString::fromUtf8(c.stored))), QDir::cleanPath(c.expected));
    }
}

} // namespace
