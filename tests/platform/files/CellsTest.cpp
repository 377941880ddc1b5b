// The text form of values that the table writers read: decimals rounded from their digits alone,
// dates and times read without Qt's parser, UTF-8 to Windows-1252 one byte a character.

#include "platform/files/Cells.h"

#include <gtest/gtest.h>

#include <string>

namespace files
{
namespace
{

// Runs inputs with known results through the cell functions, one group of functions to a test.
// Most tests go from text to digits, a date, a time, a number or a flag; the last goes the other
// way, from a QVariant to text. Refusal has two forms: DecimalDigits returns length 0, which a
// null expected stands for here, while the date, time, integer and flag readers give std::nullopt.
// The tests share no state, so each can run alone.
struct DecimalCase {
    const char* text;
    int decimals;
    const char* expected; // null: not a number
};

TEST(CellsTest, DecimalsAreRoundedFromTheirDigits)
{
    // 9007199254740993 is 2^53 + 1, which no double holds, so a detour through double would fail
    // here. In 99999999999999.99995 the fifth decimal rounds up and the carry runs through all the
    // nines, giving one more digit before the point.
    const DecimalCase cases[] = {
        {"-12345678901234.5678", 4, "-12345678901234.5678"},
        {"99999999999999.9999", 4, "99999999999999.9999"},
        {"99999999999999.99995", 4, "100000000000000.0000"},
        {"9007199254740993", 0, "9007199254740993"},
        {"0.5", 0, "1"},
        {"-0.5", 0, "-1"},
        {"-0.004", 2, "0.00"}, // no negative zero
        {"  12.3 ", 2, "12.30"},
        {"+.5", 1, "0.5"},
        {"007", 1, "7.0"},
        {"12.", 0, "12"},
        {"1e5", 2, nullptr},
        {"NaN", 2, nullptr},
        {"Infinity", 2, nullptr},
        {"", 2, nullptr},
        {"-", 2, nullptr},
        {"1.2.3", 2, nullptr},
    };
    for (const DecimalCase& c : cases) {
        char out[64];
        const size_t length = DecimalDigits(c.text, c.decimals, out, sizeof out);
        if (!c.expected)
            EXPECT_EQ(length, 0u) << c.text;
        else
            EXPECT_EQ(std::string(out, length), c.expected) << c.text;
    }
    // The result needs nine characters, one more than fits.
    char small[8];
    EXPECT_EQ(DecimalDigits("123456.78", 2, small, sizeof small), 0u); // no room: refused, not cut
}

TEST(CellsTest, SignificantDigitsLeaveOutZerosAtBothEnds)
{
    // Zeros between other digits still count, hence 16 for 9007199254740993. Zero itself has no
    // digit left and gives 0.
    const std::pair<const char*, int> cases[] = {
        {"-12345678901234.5678", 18}, {"100.0000", 1}, {"0.000123", 3},
        {"9007199254740993", 16},     {"0", 0},        {"123456789012345", 15}};
    for (const auto& [text, digits] : cases)
        EXPECT_EQ(SignificantDigits(text), digits) << text;
}

TEST(CellsTest, DatesAndTimesOfTheServersForm)
{
    EXPECT_EQ(CellDate("2024-02-29"), (Ymd{2024, 2, 29}));
    EXPECT_EQ(CellDate("2023-02-29"), std::nullopt);
    EXPECT_EQ(CellDate("10000-01-01"), (Ymd{10000, 1, 1}));
    EXPECT_EQ(CellDate("-0044-03-15"), (Ymd{-44, 3, 15}));
    EXPECT_EQ(CellDate("infinity"), std::nullopt);
    const std::optional<Stamp> stamp = CellStamp("2024-02-29 10:11:12.5");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->date, (Ymd{2024, 2, 29}));
    // 10:11:12 is 36672 seconds; the .5 adds 500 milliseconds.
    EXPECT_EQ(MillisecondsOf(stamp->time), 36672500);
    EXPECT_TRUE(CellStamp("2024-02-29")->time.IsMidnight());
    // A single microsecond must survive parsing, or this stamp would pass for a plain date.
    EXPECT_FALSE(CellStamp("2024-02-29 00:00:00.000001")->time.IsMidnight());
    EXPECT_EQ(CellStamp("2024-02-29 25:00:00"), std::nullopt);
    EXPECT_EQ(MillisecondsOf(*CellTime("23:59:59.9999")), 86399999); // never the next day
    EXPECT_EQ(CellTime("2024-02-29 10:11:12")->hour, 10);
    EXPECT_EQ(CellTime("10:11"), std::nullopt);
}

TEST(CellsTest, IntegersAndFlags)
{
    EXPECT_EQ(CellInteger("-9007199254740993"), -9007199254740993LL);
    // A fraction is accepted only when it is all zeros; 12.5 is refused rather than rounded.
    EXPECT_EQ(CellInteger(" 12.000 "), 12);
    EXPECT_EQ(CellInteger("12.5"), std::nullopt);
    EXPECT_EQ(CellInteger("99999999999999999999"), std::nullopt);
    EXPECT_EQ(CellFlag("t"), true);
    EXPECT_EQ(CellFlag("False"), false);
    EXPECT_EQ(CellFlag("si"), std::nullopt);
}

TEST(CellsTest, Utf8BecomesOneWindowsByteACharacter)
{
    // The literals are split before "d" because a \x escape takes every hex digit that follows,
    // and d is one.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xF0\x9F\x98\x80",
         "?\xF3"
         "d? ?"},                             // "Łódź 😀"
        {"\xC3\xB1\xE2\x82\xAC", "\xF1\x80"}, // "ñ€"
        {"a\tb\r\nc", "a\tb\r\nc"},
        {"roto \xC3", "roto ?"},
    };
    for (const auto& [utf8, ansi] : cases) {
        // A character takes at least one byte in UTF-8 and exactly one in the output, so the
        // input's size is always enough room.
        std::string out(utf8.size(), '\0');
        const AnsiWritten written = Utf8ToAnsi(utf8, out.data());
        out.resize(written.characters);
        EXPECT_EQ(out, ansi);
        // The expected flag is derived from the '?' in the result, so no input here may hold a
        // question mark of its own.
        EXPECT_EQ(written.replaced, ansi.find('?') != std::string::npos) << utf8;
    }
}

TEST(CellsTest, ValuesOfAnyTypeTakeTheSameForm)
{
    QByteArray buffer;
    const auto text = [&](const QVariant& value) {
        // The buffer is shared by all calls, so the text is copied into a std::string before the
        // next call can reuse it.
        const Cell cell = CellOf(value, buffer);
        return cell.null ? std::string("NULL") : std::string(cell.text);
    };
    EXPECT_EQ(text(QVariant()), "NULL");
    EXPECT_EQ(text(QDate()), "NULL");
    EXPECT_EQ(text(QDate(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(text(QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 500))), "2024-02-29 10:11:12.500");
    EXPECT_EQ(text(QTime(7, 8, 9)), "07:08:09");
    EXPECT_EQ(text(0.1), "0.1"); // the digits that give the double back
    // Small doubles are written out in full, since DecimalDigits refuses exponents.
    EXPECT_EQ(text(1e-20), "0.00000000000000000001");
    EXPECT_EQ(text(qlonglong(-9007199254740993LL)), "-9007199254740993");
    EXPECT_EQ(text(true), "t");
    EXPECT_EQ(text(QStringLiteral("Łódź")), "\xC5\x81\xC3\xB3"
                                            "d\xC5\xBA");
}

} // namespace
} // namespace files
