#pragma once
// The suite's general functions: password forms, the company file, the about box.

#include <QString>
#include <QVector>

class QWidget;

namespace suite
{

// The longest text the suite's functions take or give; a longer one is cut before use.
constexpr int kShortTextMax = 255;

// The suite's password form: the upper-case hexadecimal SHA-256 of the text's UTF-8 bytes.
// It is a one-way encoding, not a cipher, so it needs no key. An empty text stays empty.
QString FStGn_Encripta(const QString& text);

// The suite's packing form: the text reversed, and each printable ASCII character moved one place
// up within the range ' '..'~' ('~' wraps to ' '). Any other character is kept. So '_' packs to '`',
// a backquote that one caller removes.
QString FstGn_Empaquetar(const QString& text);

} // namespace suite
