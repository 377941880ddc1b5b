// Every reader over its seed corpus (files the program itself writes, so each must read whole) and
// over every input the fuzzer once broke it with (each must now come back as its table below says),
// so that a mended reader stays mended.

#include "Targets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

// The name is both a folder under corpus and crashes and the suffix of the test's name, so it must
// be unique and made of letters, digits or underscores.
const fuzz::Target targets[] = {
    {"layout", fuzz::LoadLayoutFile},    {"dbase", fuzz::ReadExchangeFile},
    {"paradox", fuzz::ReadParadoxTable}, {"ini", fuzz::ReadIniFile},
    {"company", fuzz::ReadCompanyFile},  {"picture", fuzz::DecodePicture},
};

// A folder that does not exist gives an empty list, which the seed test rejects and the crash test
// accepts.
QFileInfoList inputs(const char* kind, const char* target)
{
    const QDir dir(QStringLiteral(NUVREL_SOURCE_DIR "/tests/fuzz/%1/%2")
                       .arg(QLatin1String(kind), QLatin1String(target)));
    return dir.entryInfoList(QDir::Files, QDir::Name);
}

QByteArray contents(const QFileInfo& info)
{
    QFile file(info.filePath());
    // The ASSERT_ macros need a void function; with EXPECT_ a failed open marks the test failed
    // and goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
    return file.readAll();
}

// What each saved input must now give: read whole, or refused with a message holding the fragment.
struct SavedInput {
    const char* target;
    const char* file;
    bool read;
    const char* refusal;
};

// Rows are found by target and file name together, so a new file under crashes needs its own row
// here.
const SavedInput savedInputs[] = {
    {"layout", "tipo-de-banda-fuera-de-int.QR2", false, "Error en archivo de reporte!"},
    {"layout", "color-fuera-de-int.QR2", false, "Error en archivo de reporte!"},
    {"picture", "jpeg-de-900-megapuntos.jpg", false, "no es una imagen reconocida"},
    {"picture", "jpeg-progresivo-de-1501-barridos.jpg", false, "no es una imagen reconocida"},
};

class ReplayTest : public ::testing::TestWithParam<fuzz::Target>
{
};

TEST_P(ReplayTest, EverySeedReadsWhole)
{
    const QFileInfoList seeds = inputs("corpus", GetParam().name);
    // With no seeds the loop below would pass without having read anything.
    ASSERT_FALSE(seeds.isEmpty());
    for (const QFileInfo& seed : seeds) {
        const fuzz::Outcome outcome = GetParam().entry(contents(seed));
        EXPECT_TRUE(outcome.read) << seed.fileName().toStdString() << ": " << outcome.refusal.toStdString();
    }
}

TEST_P(ReplayTest, EverySavedCrashInputGivesItsOutcome)
{
    for (const QFileInfo& input : inputs("crashes", GetParam().name)) {
        const std::string file = input.fileName().toStdString();
        const SavedInput* expected = nullptr;
        // The std::string on one side makes each comparison one of characters, not of pointers.
        for (const SavedInput& saved : savedInputs)
            if (GetParam().name == std::string(saved.target) && file == saved.file) expected = &saved;
        // Leaves the test at the first file without a row, before expected is dereferenced.
        ASSERT_NE(expected, nullptr) << file << " has no outcome in the table";
        const fuzz::Outcome outcome = GetParam().entry(contents(input));
        EXPECT_EQ(outcome.read, expected->read) << file << ": " << outcome.refusal.toStdString();
        if (!expected->read) {
            EXPECT_TRUE(outcome.refusal.contains(QString::fromUtf8(expected->refusal)))
                << file << ": " << outcome.refusal.toStdString();
        }
    }
}

// The other direction of the check above: that loop visits only the files present, so a deleted
// input would go unnoticed there.
TEST(SavedInputs, EveryOneOfTheTableIsKept)
{
    for (const SavedInput& saved : savedInputs) {
        const QString path = QStringLiteral(NUVREL_SOURCE_DIR "/tests/fuzz/crashes/%1/%2")
                                 .arg(QLatin1String(saved.target), QLatin1String(saved.file));
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReplayTest, ::testing::ValuesIn(targets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
