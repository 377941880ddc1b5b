/*
 * Checks the conversion between Unicode text and a one-byte code page in both directions. Single
 * characters from a table go through AnsiCode, ToAnsi and FromAnsi, then all 256 byte values make
 * the round trip, and last a text file's bytes are decoded from UTF-8, with and without its byte
 * order mark, and from the code page.
 */
#include "platform/vcl/Ansi.h"

#include <QSet>

#include <gtest/gtest.h>

namespace
{

struct AnsiCase {
    const char* utf8;
    int code; // -1: not in the code page
};

const AnsiCase ansiCases[] = {
    {"ñ", 0xF1}, {"Ñ", 0xD1}, {"€", 0x80}, {"á", 0xE1},
    {"ü", 0xFC}, {"A", 0x41}, {"Ā", -1}, // Latin A with macron: outside the code page
    {"中", -1},
};

TEST(Ansi, KnownCharactersAndOneOutsideTheCodePage)
{
    for (const AnsiCase& c : ansiCases) {
        SCOPED_TRACE(c.utf8);
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(vcl::AnsiCode(text.front()), c.code);
        const QByteArray bytes = vcl::ToAnsi(text);
        ASSERT_EQ(bytes.size(), 1);
        // Ā has code -1 and becomes '?'. The cast keeps ñ at 241 where a signed char would give
        // -15.
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.code < 0 ? '?' : c.code);
        if (c.code >= 0) {
            EXPECT_EQ(vcl::FromAnsi(bytes), text);
        }
    }
}

TEST(Ansi, AllCodesRoundTripToDistinctCharacters)
{
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all.append(static_cast<char>(code));
    const QString text = vcl::FromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(vcl::ToAnsi(text), all);
    QSet<QChar> distinct(text.begin(), text.end());
    EXPECT_EQ(distinct.size(), 256);
}

TEST(Ansi, TextFileIsUtf8WhenValidElseAnsi)
{
    const QString expected = QString::fromUtf8("Información €");
    EXPECT_EQ(vcl::DecodeTextFile(expected.toUtf8()), expected);
    EXPECT_EQ(vcl::DecodeTextFile("\xEF\xBB\xBF" + expected.toUtf8()), expected);
    EXPECT_EQ(vcl::DecodeTextFile(vcl::ToAnsi(expected)), expected);
}

} // namespace
