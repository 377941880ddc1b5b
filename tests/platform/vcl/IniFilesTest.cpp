/*
 * Checks the INI reader and writer against the rules of Windows profile files. Parsing is tested
 * on text in memory through FromText. Encodings, missing files and writing need a temporary
 * folder. The writing tests compare the whole file byte by byte, since a write may change only the
 * line concerned and has to keep the encoding, line ends and spelling already there. A write that
 * cannot be done must throw and leave the file alone.
 */
#include "platform/vcl/IniFiles.h"

#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // "<none>" when the default comes back
};

// Where a key is repeated the first line wins: k=uno, k=dos gives "uno". Where a section is
// repeated its parts are joined: z=3 under [a] is found in section A. Quotes are dropped only as a
// pair, so "abierto with a single quote keeps it. The \\t in the raw value is a backslash and a t,
// and has to stay two characters.
const ReadCase readCases[] = {
    {"section and key without regard to case", "[Ayudas]\nGn=ayuda.pdf\n", "AYUDAS", "gN", "ayuda.pdf"},
    {"backslashes kept raw", "[RUTA]\nWINWORD=c:\\nuvrel\\version\\winword.exe\n", "RUTA", "WINWORD",
     "c:\\nuvrel\\version\\winword.exe"},
    {"no escapes, lists or percent signs", "[S]\nk=a,b;c %PATH% \\t\n", "S", "k", "a,b;c %PATH% \\t"},
    {"blanks around key and value trimmed", "[S]\n   clave   =   valor con blancos   \n", "S", "clave",
     "valor con blancos"},
    {"comment line", "[S]\n;k=comentado\n  ; otro\n", "S", "k", "<none>"},
    {"hash comment line", "[S]\n#k=comentado\n", "S", "k", "<none>"},
    {"'=' inside the value", "[FechaQBE]\nformato=a=b=c\n", "FechaQBE", "formato", "a=b=c"},
    {"duplicate key: the first wins", "[S]\nk=uno\nk=dos\n", "S", "k", "uno"},
    {"duplicate sections merged", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", "z", "3"},
    {"enclosing quotes dropped", "[S]\nk=\"C:\\Archivos de programa\\w.exe\"\n", "S", "k",
     "C:\\Archivos de programa\\w.exe"},
    {"unmatched quote kept", "[S]\nk=\"abierto\n", "S", "k", "\"abierto"},
    {"empty value", "[S]\nk=\n", "S", "k", ""},
    {"key before any section ignored", "k=suelto\n[S]\n", "S", "k", "<none>"},
    {"missing section", "[S]\nk=v\n", "T", "k", "<none>"},
    {"CR LF and bare CR line ends", "[S]\r\na=1\r\nk=v\rz=2\r", "S", "k", "v"},
    {"blanks inside the section header", "[  RUTA  ]\nk=v\n", "ruta", "k", "v"},
};

TEST(IniFile, ReadsWithWindowsProfileRules)
{
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        const TIniFile ini = TIniFile::FromText(QString::fromUtf8(c.text));
        const QString got =
            ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<none>"));
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
    }
}

TEST(IniFile, KeepsFileOrderOfSectionsAndKeys)
{
    // [zeta] joins the earlier [Zeta], so the section is listed once, at its first place and in
    // its first spelling, with keys z and a. [Media] has no keys but still counts as a section.
    const TIniFile ini =
        TIniFile::FromText(QStringLiteral("[Zeta]\nz=1\n[Alfa]\nm=1\nb=2\n[zeta]\na=3\n[Media]\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Zeta", "Alfa", "Media"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("ZETA")), (QStringList{"z", "a"}));
    // m before b shows that the keys are not sorted.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("alfa")), (QStringList{"m=1", "b=2"}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("media")));
    EXPECT_TRUE(ini.ReadSectionValues(QStringLiteral("Media")).isEmpty());
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("alfa"), QStringLiteral("B")));
    // z exists, but under Zeta: a key is looked up in its own section only.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("alfa"), QStringLiteral("z")));
}

TEST(IniFile, SectionValuesAreLookedUpByNameWithoutRegardToCase)
{
    const TIniFile ini =
        TIniFile::FromText(QStringLiteral("[FechaQBE]\nPOSTGRESQL ANSI=yyyy-mm-dd\nORACLE=dd/mm/yyyy\n"));
    // The section is taken as "name=value" lines, and ValueOfName then searches those lines. A
    // name may contain blanks, as "POSTGRESQL ANSI" does.
    const QStringList lines = ini.ReadSectionValues(QStringLiteral("fechaqbe"));
    EXPECT_EQ(ValueOfName(lines, QStringLiteral("postgresql ansi")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(ValueOfName(lines, QStringLiteral("Oracle")), QStringLiteral("dd/mm/yyyy"));
    // Qt treats a null and an empty string as equal, so this does not tell which of the two comes
    // back.
    EXPECT_EQ(ValueOfName(lines, QStringLiteral("MSSQL")), QString());
}

TEST(IniFile, ReadsIntegersWithADefault)
{
    // The blanks around 42 do not matter. Text that is no number gives the default, just as a
    // missing key does.
    const TIniFile ini = TIniFile::FromText(QStringLiteral("[S]\nn= 42 \nx=cuatro\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("N"), -1), 42);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("x"), -1), -1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("falta"), 7), 7);
}

class IniFileOnDisk : public ::testing::Test
{
protected:
    // The file is closed when the function returns, so the bytes are on disk before a reader opens
    // the path. It uses EXPECT because a fatal assertion cannot be used in a function that returns
    // a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(IniFileOnDisk, MissingFileIsEmptyAndSaysSo)
{
    // A missing file is not an error: the object can be used, and lookups give their defaults.
    const TIniFile ini(dir_.filePath(QStringLiteral("help.ini")));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString(QStringLiteral("AYUDAS"), QStringLiteral("GN"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST_F(IniFileOnDisk, AccentedTextInUtf8AndInWindows1252)
{
    // The accents tell the encodings apart: in Windows-1252 "ñía" begins with the bytes F1 ED 61,
    // which are not valid UTF-8. The euro sign tells Windows-1252 from Latin-1, which lacks it.
    const QString text = QString::fromUtf8("[Empresas]\n1=Compañía Andina de Nómina €\n");
    const QString expected = QString::fromUtf8("Compañía Andina de Nómina €");
    struct Encoding {
        const char* name;
        QByteArray bytes;
    };
    const Encoding encodings[] = {
        {"utf-8", text.toUtf8()},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"windows-1252", vcl::ToAnsi(text)},
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        const TIniFile ini(write(QStringLiteral("drivers.ini"), e.bytes));
        EXPECT_TRUE(ini.Exists());
        EXPECT_EQ(ini.ReadString(QStringLiteral("EMPRESAS"), QStringLiteral("1")), expected);
        // A byte-order mark left in the text would stand before the first bracket and spoil this
        // header.
        EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Empresas")});
    }
}

// The file before and after one WriteString call. An empty after marks a write that has to be
// refused.
struct WriteCase {
    const char* name;
    QByteArray before; // empty: no file
    const char* section;
    const char* key;
    QString value;
    QByteArray after; // empty: the write fails and the file stays as it was
};

TEST_F(IniFileOnDisk, WritesAValueInPlaceAsWindowsDoes)
{
    // A new key goes after the last line of its section that has text, before the blank line. A
    // new section goes to the end: "x=1" without a line end first gets one, then come a blank line
    // and the header. Added lines use the file's own line ends, and a new file gets CR LF. A key
    // in a later part of a repeated section is replaced there, not added to the first part. The
    // refused line break would otherwise have brought a [T] section into the file.
    const WriteCase cases[] = {
        {"first line of the key replaced, the file's spelling kept", "[a]\nK=1\n[b]\nk=2\n[A]\nk=3\n", "A",
         "k", "9", "[a]\nK=9\n[b]\nk=2\n[A]\nk=3\n"},
        {"key of a repeated section", "; c\n[a]\nx=1\n\n[b]\ny=2\n[A]\nk=3\n", "a", "K", "9",
         "; c\n[a]\nx=1\n\n[b]\ny=2\n[A]\nk=9\n"},
        {"missing key after the section's last line", "[a]\nx=1\n\n[b]\ny=2\n", "a", "k", "v",
         "[a]\nx=1\nk=v\n\n[b]\ny=2\n"},
        {"missing section at the end", "[a]\r\nx=1", "RUTA", "WINWORD", "c:\\w.exe",
         "[a]\r\nx=1\r\n\r\n[RUTA]\r\nWINWORD=c:\\w.exe\r\n"},
        {"new file", "", "RUTA", "WINWORD", "/usr/bin/soffice", "[RUTA]\r\nWINWORD=/usr/bin/soffice\r\n"},
        {"value written raw", "[S]\nk=v\n", "S", "k", " \"a;b\" %P% ", "[S]\nk= \"a;b\" %P% \n"},
        {"Windows-1252 stays so", vcl::ToAnsi(QString::fromUtf8("; configuración\n[S]\nk=v\n")), "S", "k",
         QString::fromUtf8("C:\\Año\\w.exe"),
         vcl::ToAnsi(QString::fromUtf8("; configuración\n[S]\nk=C:\\Año\\w.exe\n"))},
        {"byte-order mark kept", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", QString::fromUtf8("ñ"),
         "\xEF\xBB\xBF[S]\nk=\xC3\xB1\n"},
        {"a line break in the value is refused", "[S]\nk=v\n", "S", "k", "a\n[T]\nb=c", ""},
        {"a character Windows-1252 lacks is refused", vcl::ToAnsi(QString::fromUtf8("[S]\nk=año\n")), "S",
         "k", QString::fromUtf8("✓"), ""},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir_.filePath(QStringLiteral("textos.ini"));
        // Removes what the previous case left, so that an empty before really means no file.
        QFile::remove(path);
        if (!c.before.isEmpty()) write(QStringLiteral("textos.ini"), c.before);
        TIniFile ini(path);
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        bool failed = false;
        try {
            ini.WriteString(section, key, c.value);
        } catch (const Exception&) {
            failed = true;
        }
        QFile file(path);
        // A file that cannot be opened counts as empty, which matches an empty before if nothing
        // was created.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_EQ(failed, c.after.isEmpty());
        // After a refused write the old bytes are expected, so a file half written or emptied
        // fails here.
        EXPECT_EQ(bytes.toStdString(), (c.after.isEmpty() ? c.before : c.after).toStdString());
        if (!failed) {
            // Asked twice: this object has to know the new value, and a fresh one has to find it
            // on disk. Reading drops outer blanks, so the value written raw comes back trimmed.
            EXPECT_EQ(ini.ReadString(section, key), c.value.trimmed());
            EXPECT_EQ(TIniFile(path).ReadString(section, key), c.value.trimmed());
        }
    }
}

} // namespace
