/*
 * Both functions first cut the text to kShortTextMax characters, so texts that differ only beyond
 * that point give the same result.
 */
#include "platform/suite/Gnfunci.h"

#include <QCryptographicHash>

namespace suite
{

namespace
{
QString shortText(const QString& text)
{
    return text.left(kShortTextMax);
}
} // namespace

QString FStGn_Encripta(const QString& text)
{
    const QString input = shortText(text);
    // Without this return an empty text would get the 64-digit digest of zero bytes.
    if (input.isEmpty()) return input;
    const QByteArray digest = QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString FstGn_Empaquetar(const QString& text)
{
    const QString input = shortText(text);
    QString packed;
    packed.reserve(input.size());
    // Reading backwards reverses and shifts in one pass: "ab~" gives " cb".
    for (auto it = input.crbegin(); it != input.crend(); ++it) {
        const char16_t c = it->unicode();
        if (c >= u' ' && c <= u'~')
            packed.append(QChar(c == u'~' ? u' ' : char16_t(c + 1)));
        else
            packed.append(*it);
    }
    return packed;
}

} // namespace suite
