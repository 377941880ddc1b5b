#pragma once
// Windows-1252, the single-byte ANSI code page of every file the system writes for other programs.

#include <QByteArray>
#include <QString>

namespace vcl
{

// Characters that Windows-1252 lacks become '?'.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
// One character's code in Windows-1252, or -1 when the code page lacks it.
int AnsiCode(QChar c);
// The byte a character is written as: its Windows-1252 code, '?' when the code page lacks it.
inline char AnsiByte(QChar c)
{
    if (c.unicode() < 0x80) return static_cast<char>(c.unicode());
    const int code = AnsiCode(c);
    return code < 0 ? '?' : static_cast<char>(code);
}

// Text of a configuration file: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), else ANSI.
QString DecodeTextFile(const QByteArray& bytes);

} // namespace vcl
