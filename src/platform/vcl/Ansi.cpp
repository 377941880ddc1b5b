/*
 * Converts between QString and Windows-1252 bytes through two lookup tables that are built on
 * first use and shared afterwards. ASCII takes a shortcut on the way out; higher characters go
 * through the hash, and incoming bytes index the array directly.
 */
#include "platform/vcl/Ansi.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <iconv.h>

namespace vcl
{

namespace
{

// The code page as a table, read once from iconv. The five codes Windows-1252 leaves undefined
// map to the C1 controls of the same number, as Windows itself does.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;

    CodePage()
    {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int code = 0; code < 256; ++code) {
            char in = static_cast<char>(code);
            char out[4] = {};
            char* inp = &in;
            char* outp = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // The fallback is the code's own number, kept when iconv rejects the byte or could not
            // be opened. Example: 0x80 yields the bytes AC 20, joined to U+20AC, while 0x81 is
            // rejected and stays U+0081.
            char16_t unicode = static_cast<char16_t>(code);
            if (cd != reinterpret_cast<iconv_t>(-1) &&
                iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
                unicode = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                (static_cast<unsigned char>(out[1]) << 8));
            toUnicode[static_cast<size_t>(code)] = unicode;
            if (code >= 0x80) fromUnicode.insert(unicode, static_cast<unsigned char>(code));
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

const CodePage& codePage()
{
    static const CodePage page;
    return page;
}

} // namespace

int AnsiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return u;
    const auto& map = codePage().fromUnicode;
    const auto it = map.constFind(u);
    return it == map.constEnd() ? -1 : *it;
}

QByteArray ToAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.resize(text.size());
    char* out = bytes.data();
    for (const QChar c : text)
        *out++ = AnsiByte(c);
    return bytes;
}

QString FromAnsi(const QByteArray& bytes)
{
    const auto& table = codePage().toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(table[static_cast<unsigned char>(b)]);
    return text;
}

QString DecodeTextFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to QString runs the decoder, so hasError has an answer only after it.
    // Stateless makes a sequence cut off at the end count as an error too.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return FromAnsi(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

} // namespace vcl
