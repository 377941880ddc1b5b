// Every reader over its seed corpus (files the program itself writes, so each must read whole) and
// over every input the fuzzer once broke it with (each must now come back, refused or read, with
// a message for a refusal), so that a mended reader stays mended.

#include "Targets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

const fuzz::Target targets[] = {
    {"layout", fuzz::LoadLayoutFile}, {"dbase", fuzz::ReadExchangeFile}, {"paradox", fuzz::ReadParadoxTable},
    {"ini", fuzz::ReadIniFile},       {"company", fuzz::ReadCompanyFile}, {"picture", fuzz::DecodePicture},
};

QFileInfoList inputs(const char* kind, const char* target)
{
    const QDir dir(QStringLiteral(NUVREL_SOURCE_DIR "/tests/fuzz/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
    return dir.entryInfoList(QDir::Files, QDir::Name);
}

QByteArray contents(const QFileInfo& info)
{
    QFile file(info.filePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
    return file.readAll();
}

class ReplayTest : public ::testing::TestWithParam<fuzz::Target>
{
};

TEST_P(ReplayTest, EverySeedReadsWhole)
{
    const QFileInfoList seeds = inputs("corpus", GetParam().name);
    ASSERT_FALSE(seeds.isEmpty());
    for (const QFileInfo& seed : seeds) {
        const fuzz::Outcome outcome = GetParam().entry(contents(seed));
        EXPECT_TRUE(outcome.read) << seed.fileName().toStdString() << ": " << outcome.refusal.toStdString();
    }
}

TEST_P(ReplayTest, EverySavedCrashInputComesBackClean)
{
    for (const QFileInfo& input : inputs("crashes", GetParam().name)) {
        const fuzz::Outcome outcome = GetParam().entry(contents(input));
        EXPECT_TRUE(outcome.read || !outcome.refusal.isEmpty()) << input.fileName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReplayTest, ::testing::ValuesIn(targets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
