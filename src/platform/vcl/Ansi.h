#pragma once
// Windows-1252, the single-byte ANSI code page of every file the system writes for other programs.

#include <QByteArray>
#include <QString>

namespace vcl {

// Characters that Windows-1252 lacks become '?'.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
// One character's code in Windows-1252, or -1 when the code page lacks it.
int AnsiCode(QChar c);

// Text of a configuration file: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), else ANSI.
QString DecodeTextFile(const QByteArray& bytes);

} // namespace vcl
