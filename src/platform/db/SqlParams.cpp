/*
 * Finds the ":NAME" parameters of an SQL text and writes the text again with the marks a driver
 * expects. The constructor scans once from left to right and records spans: the uses of parameters
 * and the stretches that the prepared form spells differently. Both rewritings then go through
 * replaced, which copies the text between spans and relies on their being in text order without
 * overlap. SqlTokens is a separate scan that keeps no state and shares the helpers that find the
 * end of quotes and comments.
 */
#include "platform/db/SqlParams.h"

#include <algorithm>

namespace db
{

namespace
{

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The end (one past) of a quoted text that starts at `start` with `quote`; a doubled quote stays
// inside, and so does a backslash-escaped one where backslashes escape.
qsizetype quotedEnd(const QString& s, qsizetype start, QChar quote, bool backslashEscapes)
{
    // For 'it''s' from 0 the doubled quote at 3 and 4 is stepped over and the quote at 6 ends the
    // text, giving 7. An unclosed text, or one that ends in an escaping backslash, runs to the end
    // of the string.
    qsizetype i = start + 1;
    while (i < s.size()) {
        const QChar c = s[i];
        if (backslashEscapes && c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// Block comments nest in PostgreSQL.
qsizetype blockCommentEnd(const QString& s, qsizetype start)
{
    int depth = 0;
    qsizetype i = start;
    while (i + 1 < s.size()) {
        if (s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (s[i] == QLatin1Char('*') && s[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

// A dollar quote $tag$ ... $tag$ starting at `start`; -1 when the '$' opens none.
qsizetype dollarQuotedEnd(const QString& s, qsizetype start)
{
    if (start > 0 && isNameChar(s[start - 1])) return -1; // part of a name, or $1
    // With "$q$a$q$" the scan stops at 2, the tag is "$q$", its next match is at 4 and the result
    // is 7. In "$1" the digit cannot start a tag and is no '$', so the answer is -1; "$$" is a
    // valid empty tag.
    qsizetype i = start + 1;
    if (i < s.size() && isNameStart(s[i]))
        while (i < s.size() && isNameChar(s[i]))
            ++i;
    if (i >= s.size() || s[i] != QLatin1Char('$')) return -1;
    const QString tag = s.mid(start, i - start + 1);
    const qsizetype close = s.indexOf(tag, i + 1);
    return close < 0 ? s.size() : close + tag.size();
}

bool startsEscapeString(const QString& s, qsizetype quote)
{
    // The E must stand right before the quote and be a word by itself: in nameE'x' the letter
    // before it is part of a name, so backslashes there are plain characters.
    if (quote == 0 || s[quote - 1].toUpper() != QLatin1Char('E')) return false;
    return quote == 1 || !isNameChar(s[quote - 2]);
}

} // namespace

TSqlParams::TSqlParams(QString text) : text_(std::move(text))
{
    parse();
}

void TSqlParams::parse()
{
    const QString& s = text_;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        qsizetype end = i;
        if (c == QLatin1Char('\'') && startsEscapeString(s, i)) {
            end = quotedEnd(s, i, c, true);
            // The span starts at the quote, leaving the E outside, so the letter is copied as
            // ordinary text. Plain quoted texts below get no span, because both forms copy them
            // unchanged.
            spans_.push_back({i, end - i, TKind::escapeString, -1});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = quotedEnd(s, i, c, false);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
            end = eol < 0 ? s.size() : eol;
            spans_.push_back({i, end - i, TKind::comment, -1});
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = blockCommentEnd(s, i);
            spans_.push_back({i, end - i, TKind::comment, -1});
        } else if (c == QLatin1Char('$') && dollarQuotedEnd(s, i) >= 0) {
            end = dollarQuotedEnd(s, i);
            spans_.push_back({i, end - i, TKind::dollarString, -1});
        }
        // Whatever was recognised above is at least one character long, so an end that has moved
        // means the whole stretch is skipped and nothing in it can be taken for a parameter.
        if (end != i) {
            i = end;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Both colons go at once; stepping by one would leave ":int" of "x::int" looking like
            // a parameter.
            i += 2; // a cast
        } else if (c == QLatin1Char(':') && isNameStart(next)) {
            qsizetype nameEnd = i + 1;
            while (nameEnd < s.size() && isNameChar(s[nameEnd]))
                ++nameEnd;
            addUse(i, nameEnd - i);
            i = nameEnd;
        } else {
            ++i;
        }
    }
}

void TSqlParams::addUse(qsizetype start, qsizetype length)
{
    // The colon is left out of the name. ":Id" and a later ":ID" both get index 0 and the list
    // keeps "Id", the first spelling.
    const QString name = text_.mid(start + 1, length - 1);
    int param = -1;
    for (int k = 0; k < names_.size() && param < 0; ++k)
        if (names_[k].compare(name, Qt::CaseInsensitive) == 0) param = k;
    if (param < 0) {
        param = static_cast<int>(names_.size());
        names_ << name;
    }
    spans_.push_back({start, length, TKind::use, param});
    uses_.push_back(spans_.back());
}

// In the prepared form an E'' string writes its quotes doubled, not backslashed, and a
// dollar-quoted string becomes an E'' string; a comment becomes one blank.
QString TSqlParams::preparedForm(const Span& span) const
{
    const QStringView text = QStringView(text_).mid(span.start, span.length);
    if (span.kind == TKind::comment) return QStringLiteral(" ");
    QString out;
    if (span.kind == TKind::escapeString) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A backslash and the character after it are handled as a pair, so an escaped
            // backslash cannot lend its second half to a following quote. 'a\'b' becomes 'a''b',
            // while pairs such as \n stay as they are.
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
                out += text[i + 1] == QLatin1Char('\'') ? QStringLiteral("''") : text.mid(i, 2).toString();
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // This is the length of the opening tag: for "$q$a$q$" the second '$' is at 2, so tag is 3 and
    // the body has 7 - 6 = 1 character, giving E'a'. The lower bound of 0 covers text shorter than
    // two tags.
    const qsizetype tag = text.indexOf(QLatin1Char('$'), 1) + 1;
    const QStringView body = text.mid(tag, std::max<qsizetype>(0, text.size() - 2 * tag));
    out = QStringLiteral(" E'");
    for (const QChar c : body) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("''");
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

template <typename Marker> QString TSqlParams::replaced(Marker marker, bool prepared) const
{
    QString out;
    out.reserve(text_.size());
    qsizetype from = 0;
    for (const Span& span : spans_) {
        // Skipping without moving `from` leaves the span's own text in the next stretch copied, so
        // the question mark form keeps comments and strings as written.
        if (span.kind != TKind::use && !prepared) continue;
        out += QStringView(text_).mid(from, span.start - from);
        out += span.kind == TKind::use ? marker(span.param) : preparedForm(span);
        from = span.start + span.length;
    }
    out += QStringView(text_).mid(from);
    return out;
}

QString TSqlParams::WithQuestionMarks() const
{
    return replaced([](int) { return QStringLiteral("?"); }, false);
}

QString TSqlParams::WithNumberedMarks() const
{
    // A repeated name repeats its number: ":a, :b, :a" gives "$1, $2, $1", where WithQuestionMarks
    // gives three marks to be filled through ParamOfOccurrence.
    return replaced([](int param) { return QStringLiteral("$%1").arg(param + 1); }, true);
}

std::vector<TSqlToken> SqlTokens(const QString& s)
{
    std::vector<TSqlToken> tokens;
    int depth = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        qsizetype end = i;
        TSqlToken::TKind kind = TSqlToken::symbol;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? s.size() : eol;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = blockCommentEnd(s, i);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = quotedEnd(s, i, c, c == QLatin1Char('\'') && startsEscapeString(s, i));
            kind = TSqlToken::quoted;
        } else if (c == QLatin1Char('$') && dollarQuotedEnd(s, i) >= 0) {
            end = dollarQuotedEnd(s, i);
            kind = TSqlToken::quoted;
        } else if (isNameChar(c) || c == QLatin1Char('$')) {
            end = i + 1;
            while (end < s.size() && (isNameChar(s[end]) || s[end] == QLatin1Char('$')))
                ++end;
            kind = TSqlToken::word;
        } else {
            end = i + 1;
        }
        // An E'' string's letter was read as a word of its own just before.
        if (kind == TSqlToken::quoted && !tokens.empty() &&
            tokens.back().start + tokens.back().length == i && tokens.back().length == 1 &&
            startsEscapeString(s, i)) {
            tokens.back().length = end - tokens.back().start;
            tokens.back().kind = TSqlToken::quoted;
            i = end;
            continue;
        }
        // Closing lowers the depth before the token is stored and opening raises it afterwards, so
        // in "f(a)" both parentheses have depth 0 and the a has 1. A surplus ')' stays at 0.
        if (c == QLatin1Char(')')) depth = std::max(0, depth - 1);
        tokens.push_back({i, end - i, depth, kind});
        if (c == QLatin1Char('(')) ++depth;
        i = end;
    }
    return tokens;
}

} // namespace db
