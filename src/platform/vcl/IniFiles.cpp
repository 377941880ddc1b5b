/*
 * Reads an INI text into a list of sections with their entries and answers lookups from that list.
 * Parsing happens in the constructor or FromText; lookups go through findSection and findEntry,
 * where the first match wins. WriteString does not write the list out: it reads the file again,
 * edits its lines as text, replaces the file and parses the new text, so comments survive and the
 * list matches what was written.
 */
#include "platform/vcl/IniFiles.h"

#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName))
{
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) return;
    exists_ = true;
    parse(vcl::DecodeTextFile(file.readAll()));
}

TIniFile TIniFile::FromText(const QString& text)
{
    TIniFile ini;
    ini.exists_ = true;
    ini.parse(text);
    return ini;
}

namespace
{

// Windows drops one pair of matching quotes around a value.
QString unquoted(const QString& value)
{
    // A single quote mark would match itself, so at least two characters are needed. "a" loses its
    // quotes, "a' keeps both.
    if (value.size() < 2) return value;
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
        return value.mid(1, value.size() - 2);
    return value;
}

const QRegularExpression& lineBreaks()
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return breaks;
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens only when the result is turned into a QString, so the unused text is
    // what makes hasError meaningful. Plain ASCII and empty input pass as UTF-8.
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

QString sectionName(const QString& line)
{
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    return line.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// The key of a line of a section (the whole line when it has no '='), empty for a comment.
QString keyOf(const QString& line)
{
    if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// Puts "key=value" into the lines of an INI text.
void setValue(QStringList& lines, const QString& section, const QString& key, const QString& value)
{
    // All sections of that name are searched for the key, but a new key goes into the first. For
    // the lines "[A]", "x=1", "", "[B]" a new y in A goes in at index 2, after x=1 and before the
    // blank line, since blank lines do not move endOfFirst while comments do.
    qsizetype endOfFirst = -1; // the last line of the first section of that name
    bool inSection = false;
    bool inFirst = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            inFirst = inSection && endOfFirst < 0;
            if (inFirst) endOfFirst = i;
            continue;
        }
        if (!inSection || line.isEmpty()) continue;
        if (inFirst) endOfFirst = i;
        const QString lineKey = keyOf(line);
        if (!lineKey.isEmpty() && lineKey.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = lineKey + QLatin1Char('=') + value;
            return;
        }
    }
    if (endOfFirst >= 0) {
        lines.insert(endOfFirst + 1, key + QLatin1Char('=') + value);
        return;
    }
    if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty()) lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
}

QByteArray readForWriting(const QString& fileName, const QString& shown)
{
    QFile current(fileName);
    // A missing file is a new one and gives no bytes; a file that exists but cannot be read
    // throws, since going on would replace its contents with just the new value.
    if (!current.exists()) return QByteArray();
    if (!current.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("No se puede leer el archivo %1: %2").arg(shown, current.errorString()));
    return current.readAll();
}

// The text in the file's own encoding: Windows-1252 stays so (it must hold every character), the rest
// is UTF-8, with the byte-order mark it had.
QByteArray encodedLike(const QByteArray& before, const QString& text, const QString& shown)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (isUtf8(before)) return (before.startsWith(bom) ? bom : QByteArray()) + text.toUtf8();
    for (const QChar c : text)
        if (vcl::AnsiCode(c) < 0)
            throw Exception(QStringLiteral("El archivo %1 no admite el carácter \"%2\".").arg(shown, c));
    return vcl::ToAnsi(text);
}

} // namespace

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString shown = QDir::toNativeSeparators(fileName_);
    for (const QString& part : {section, key, value})
        if (part.contains(QLatin1Char('\r')) || part.contains(QLatin1Char('\n')))
            throw Exception(
                QStringLiteral("No se puede escribir en el archivo %1 un valor con saltos de línea.")
                    .arg(shown));
    // Read from the disk rather than taken from sections_, which holds no comments and may be
    // older than the file.
    const QByteArray before = readForWriting(fileName_, shown);
    const QString text = vcl::DecodeTextFile(before);
    // New lines end as the file's own do; a new file gets Windows' CR LF.
    const QString eol = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'))
                            ? QStringLiteral("\r\n")
                            : QStringLiteral("\n");
    QStringList lines = text.split(lineBreaks());
    // The break at the end of the text splits off an empty last line; it goes, since join plus eol
    // puts that break back. For a new file the list becomes empty, and the result is the section
    // line and the key line, each with CR LF.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    setValue(lines, section, key, value);
    const QString written = lines.join(eol) + eol;
    const QByteArray out = encodedLike(before, written, shown);
    // QSaveFile writes to a temporary file and commit puts it in place, so after a failure the old
    // file is still there and sections_ is unchanged.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw Exception(
            QStringLiteral("No se puede escribir el archivo %1: %2").arg(shown, file.errorString()));
    sections_.clear();
    exists_ = true;
    parse(written);
}

void TIniFile::parse(const QString& text)
{
    Section* current = nullptr;
    const QStringList lines = text.split(lineBreaks());
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // A repeated section name goes on filling the first section of that name. push_back
            // may move the vector's elements, so current is taken again after it and no older
            // pointer is used.
            current = const_cast<Section*>(findSection(name));
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        // Lines before the first section belong to none and are dropped.
        if (!current) continue;
        // Only the first '=' splits: a=b=c gives the value b=c. A line without one is a key with
        // an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : unquoted(line.mid(eq + 1).trimmed());
        current->entries.push_back({key, value});
    }
}

const TIniFile::Section* TIniFile::findSection(const QString& name) const
{
    for (const Section& s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

const TIniFile::Entry* TIniFile::findEntry(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s) return nullptr;
    for (const Entry& e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Entry* e = findEntry(section, key);
    return e ? e->value : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as an empty string, which fails the conversion just like text that is no
    // whole number or does not fit an int; all of these give defaultValue.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            keys << e.key;
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            lines << e.key + QLatin1Char('=') + e.value;
    return lines;
}

QString ValueOfName(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        // The name is compared as it stands, without trimming, and the value is all that follows
        // the first '='. The first matching line wins.
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return QString();
}
