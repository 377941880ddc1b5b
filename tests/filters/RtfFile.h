#pragma once
// Reading back an RTF file the writer made (its header line, page groups and brace balance); and
// LibreOffice, the program a user opens RTF files with.

#include "FilterTest.h"
#include "support/Office.h"

#include <QByteArray>
#include <QString>

#include <cctype>

struct RtfFile {
    QByteArray bytes;

    static RtfFile Read(const QString& fileName) { return RtfFile{ReadFileBytes(fileName)}; }

    // The header line, CR LF included.
    QByteArray Header() const
    {
        const qsizetype end = bytes.indexOf("\r\n");
        return end < 0 ? QByteArray() : bytes.left(end + 2);
    }
    // What follows the header.
    QByteArray Body() const { return bytes.mid(Header().size()); }

    // Whether every group opened is closed, and none closes early; escaped braces and \bin data
    // are not counted.
    bool Balanced() const
    {
        int depth = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\\' && i + 1 < bytes.size()) {
                if (bytes.mid(i + 1, 3) == "bin") {
                    qsizetype j = i + 4;
                    while (j < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[j])))
                        ++j;
                    const qsizetype length = bytes.mid(i + 4, j - i - 4).toLongLong();
                    i = j + (j < bytes.size() && bytes[j] == ' ' ? 1 : 0) + length - 1;
                } else {
                    ++i;
                }
                continue;
            }
            if (c == '{') ++depth;
            if (c == '}' && --depth < 0) return false;
        }
        return depth == 0;
    }
};
