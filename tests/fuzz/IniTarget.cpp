#include "Targets.h"

#include "platform/vcl/IniFiles.h"

namespace fuzz
{

// INI files are never refused: every line is a section, a pair, a comment or nothing.
Outcome ReadIniFile(const QByteArray& input)
{
    const TIniFile ini(WriteScratch(QStringLiteral("textos.ini"), input));
    for (const QString& section : ini.ReadSections()) {
        for (const QString& key : ini.ReadSection(section)) {
            ini.ReadString(section, key);
            ini.ReadInteger(section, key, 0);
        }
        const QStringList lines = ini.ReadSectionValues(section);
        if (!lines.isEmpty()) ValueOfName(lines, lines.front().section(QLatin1Char('='), 0, 0));
    }
    return {true, {}};
}

} // namespace fuzz
