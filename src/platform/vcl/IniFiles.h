#pragma once
// INI files read with Windows profile rules: section and key names without regard to case,
// values raw (no escapes, no lists; one pair of enclosing quotes dropped), ';' and '#' comment
// lines, file order kept.
// Text is UTF-8 when the file is valid UTF-8, else Windows-1252.

#include <QString>
#include <QStringList>

#include <vector>

class TIniFile
{
public:
    // Reads the file at once. A missing file gives an empty INI; Exists() tells which.
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return fileName_; }
    bool Exists() const { return exists_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    // The keys of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // "key=value" lines of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

    // Writes a value at once, as Windows' WritePrivateProfileString does: the key's line is replaced
    // where it stands (its first one), a missing key goes after the last line of its section and a
    // missing section at the end; every other line stays as it was. A file of Windows-1252 text stays
    // so, any other is written as UTF-8. The file is replaced whole, through a temporary file. Throws
    // Exception when the file cannot be read or written, or when a name or the value holds a line
    // break (it would add lines of its own to the file).
    void WriteString(const QString& section, const QString& key, const QString& value);

    // Parses INI text (for tests and for text that is not in a file).
    static TIniFile FromText(const QString& text);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    TIniFile() = default;
    void parse(const QString& text);
    const Section* findSection(const QString& name) const;
    const Entry* findEntry(const QString& section, const QString& key) const;

    QString fileName_;
    bool exists_ = false;
    std::vector<Section> sections_;
};

// The value of "name=value" lines for a name, without regard to case (as a string list's Values[]).
QString ValueOfName(const QStringList& lines, const QString& name);
