#pragma once
// The readers of outside files, each fed one input the way the program reads it. The same entry
// functions serve libFuzzer (FuzzMain.cpp, in the sanitizer build of scripts/fuzz) and the runner
// test that replays the seed corpus and every saved crash input in the normal build.

#include <QByteArray>
#include <QString>

namespace fuzz
{

// What a reader made of an input: read whole, or refused with the message the user would see.
struct Outcome {
    bool read = false;
    QString refusal;
};

using Entry = Outcome (*)(const QByteArray& input);

struct Target {
    const char* name; // the folder of its corpus and of its saved crash inputs
    Entry entry;
};

// A layout file (.QR2) loaded by the designer into a report of its own.
Outcome LoadLayoutFile(const QByteArray& input);
// An exchange file (.dbf and its .dbt) read as the import reads it.
Outcome ReadExchangeFile(const QByteArray& input);
// A local Paradox table (.DB and its .MB) read row by row.
Outcome ReadParadoxTable(const QByteArray& input);
// An INI file read with the Windows rules: every section, key and value.
Outcome ReadIniFile(const QByteArray& input);
// The suite's company file.
Outcome ReadCompanyFile(const QByteArray& input);
// A picture as a layout's picture element loads it (BMP, PNG or JPEG).
Outcome DecodePicture(const QByteArray& input);

// A table and its memo file travel as one input: the table's bytes, this mark, the memo's bytes.
// Without the mark there is no memo file.
inline constexpr char MemoMark[] = "\n--NUVREL-MEMO--\n";

// A path in a scratch folder of the process's own, for the file an input becomes.
QString ScratchPath(const QString& name);
// Writes the bytes to the scratch file of that name (replacing it) and gives its path.
QString WriteScratch(const QString& name, const QByteArray& bytes);
// Writes a table and its memo file from one input; a memo file of an earlier input is removed.
QString WriteTableFiles(const QByteArray& input, const QString& tableName, const QString& memoName);

} // namespace fuzz
