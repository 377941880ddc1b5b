/*
 * Turns a text, RTF or plain, into a QTextDocument and that document into lines of positioned
 * runs, one font to a run. ReadRichText picks the way in: plain text is inserted paragraph by
 * paragraph, RTF goes through RtfReader, which writes at a cursor while it scans the text once.
 * RichLayout::Layout reads a temporary document this way, lets Qt break the lines and copies out
 * their geometry, keeping the last result for a repeated call. RichTextToPlain shares the reading
 * but returns just the characters.
 */
#include "platform/report/RichText.h"

#include "platform/vcl/Ansi.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace qr
{

// Tests the prefix alone, after leading white space; the rest may still be malformed, which the
// reader has to tolerate. Empty text counts as plain.
bool IsRtf(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

namespace
{

Qt::Alignment qtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat charFormatOf(const TFont& font)
{
    QTextCharFormat format;
    format.setFont(font.ToQFont());
    format.setForeground(ToQColor(font.Color()));
    return format;
}

// Destinations whose content is not text of the document.
bool isSkippedDestination(const QString& word)
{
    // Matched case-sensitively, and only against the first control word of a group. Nested groups
    // inherit the skipping with the copied state, so a field loses its result text as well as its
    // instruction.
    static const QStringList skipped = {
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("header"),
        QStringLiteral("footer"),
        QStringLiteral("headerl"),
        QStringLiteral("headerr"),
        QStringLiteral("footerl"),
        QStringLiteral("footerr"),
        QStringLiteral("object"),
        QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),
        QStringLiteral("xmlnstbl"),
        QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),
        QStringLiteral("mmathPr"),
        QStringLiteral("field"),
        QStringLiteral("fldinst"),
        QStringLiteral("footnote"),
        QStringLiteral("annotation"),
    };
    return skipped.contains(word);
}

// A stack of states follows the braces, while characters gather in pending_ as long as their
// format stays the same. Whatever changes the font, size or style, or leaves a group, must call
// flush() first, or earlier text would take on the later format.
class RtfReader
{
public:
    RtfReader(QTextDocument& document, const TFont& font, TAlignment alignment)
        : cursor_(&document), defaultFont_(font), defaultAlignment_(alignment)
    {
        // This bottom state holds the caller's defaults and is never popped, so state() has
        // something to return even outside the braces.
        State state;
        state.font = font;
        state.alignment = alignment;
        states_.push_back(state);
    }

    // One reader serves one text: the text and position are reset here, but the state stack and
    // the font and colour tables are not.
    void Read(const QString& rtf)
    {
        text_ = rtf;
        pos_ = 0;
        applyBlock();
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c == u'{') {
                ++pos_;
                // No flush is needed here: the copy has the same format, so pending text may run
                // on into the group.
                states_.push_back(states_.back());
                states_.back().destinationStart = true;
            } else if (c == u'}') {
                ++pos_;
                // Must precede the pop, since flush() takes the format from the top state. A
                // surplus closing brace leaves the bottom state in place.
                flush();
                if (states_.size() > 1) states_.pop_back();
            } else if (c == u'\\') {
                controlWord();
            } else if (c == u'\r' || c == u'\n') {
                // Raw line breaks only wrap the RTF source; paragraphs come from control words.
                ++pos_;
            } else {
                ++pos_;
                addChar(c);
            }
        }
        flush();
        applyBlock();
    }

private:
    enum class Destination { Text, Skip, FontTable, ColorTable };

    struct State {
        TFont font;
        double sizePoints = 0; // 0: the default font's
        TAlignment alignment = taLeftJustify;
        Destination destination = Destination::Text;
        // True from the opening brace until the first character or control word: only there can a
        // word name a destination.
        bool destinationStart = false;
        int unicodeSkip = 1;
    };

    State& state() { return states_.back(); }

    void addChar(QChar c)
    {
        State& s = state();
        s.destinationStart = false;
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (s.destination) {
        case Destination::Text:
            pending_ += c;
            break;
        case Destination::FontTable:
            if (c == u';') {
                // A semicolon ends an entry: {\f0 Arial;} stores Arial under 0.
                fonts_[currentFontEntry_] = fontName_.trimmed();
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            break;
        case Destination::ColorTable:
            if (c == u';') {
                // Red is the low byte: \red255\green128\blue0; gives 255 + 128 * 256 = 33023. An
                // entry without components, as the first often is, becomes -1 and stands for the
                // default colour.
                colors_.push_back(colorValid_ ? (red_ | (green_ << 8) | (blue_ << 16)) : -1);
                red_ = green_ = blue_ = 0;
                colorValid_ = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    void flush()
    {
        if (pending_.isEmpty()) return;
        State& s = states_.back();
        TFont font = s.font;
        QTextCharFormat format = charFormatOf(font);
        // The size is set on the QFont because it can be fractional: \fs21 means 10.5 points.
        if (s.sizePoints > 0) {
            QFont f = format.font();
            f.setPointSizeF(s.sizePoints);
            format.setFont(f);
        }
        cursor_.insertText(pending_, format);
        pending_.clear();
    }

    // Alignment belongs to the whole paragraph at the cursor, so the last call before the
    // paragraph ends decides, even for text already inserted.
    void applyBlock()
    {
        QTextBlockFormat block = cursor_.blockFormat();
        block.setAlignment(qtAlignment(state().alignment));
        cursor_.setBlockFormat(block);
    }

    void newParagraph()
    {
        // Without this the pending text would land in the new paragraph.
        flush();
        applyBlock();
        cursor_.insertBlock();
        applyBlock();
    }

    // Reads letters, an optional signed number and one blank. For \fs24 Hi the word is fs, the
    // parameter 24, and reading resumes at H. A backslash at the very end of the text is dropped.
    void controlWord()
    {
        ++pos_; // the backslash
        if (pos_ >= text_.size()) return;
        const QChar c = text_[pos_];
        if (!c.isLetter()) {
            ++pos_;
            symbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_].isLetter())
            ++pos_;
        const QString word = text_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numberStart = pos_;
        if (pos_ < text_.size() && (text_[pos_] == u'-' || text_[pos_].isDigit())) {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_].isDigit())
                ++pos_;
            // A lone minus or a number too large for int is consumed but leaves hasParam false and
            // param 0.
            param = text_.mid(numberStart, pos_ - numberStart).toInt(&hasParam);
        }
        // Just one blank belongs to the word; a second one is text.
        if (pos_ < text_.size() && text_[pos_] == u' ') ++pos_; // the delimiter blank
        apply(word, hasParam, param);
    }

    void symbol(QChar c)
    {
        State& s = state();
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            addChar(c);
            break;
        case '~':
            addChar(QChar(0xA0));
            break;
        case '_':
            addChar(u'-');
            break;
        case '-':
            break;
        case '*':
            // Marks a destination that a reader may ignore. It counts only at the start of a
            // group; elsewhere the asterisk is dropped.
            if (s.destinationStart) s.destination = Destination::Skip;
            break;
        case '\'': {
            // Two hex digits give one ANSI byte: \'41 is 65, the letter A. Invalid digits are
            // consumed without output. A cut-off escape can move pos_ past the end, which the loop
            // in Read tolerates because it tests with less-than.
            const QString hex = text_.mid(pos_, 2);
            pos_ += 2;
            bool ok = false;
            const int code = hex.toInt(&ok, 16);
            if (ok) {
                const QString decoded = vcl::FromAnsi(QByteArray(1, static_cast<char>(code)));
                if (!decoded.isEmpty()) addChar(decoded[0]);
            }
            break;
        }
        case '\r':
        case '\n':
            // An escaped line break equals \par. Of a CR LF pair only the CR is taken here; Read
            // then drops the LF, so one paragraph results.
            if (s.destination == Destination::Text) newParagraph();
            break;
        default:
            break;
        }
    }

    // The order of the tests matters: destinations come first, so that words inside tables and
    // skipped groups never reach the formatting below. Unknown words are ignored, while the text
    // after them is kept.
    void apply(const QString& word, bool hasParam, int param)
    {
        // The reference stays valid throughout, as only Read pushes and pops states.
        State& s = state();
        const bool starting = s.destinationStart;
        s.destinationStart = false;
        if (starting && isSkippedDestination(word)) {
            s.destination = Destination::Skip;
            return;
        }
        if (word == u"fonttbl") {
            flush();
            s.destination = Destination::FontTable;
            return;
        }
        if (word == u"colortbl") {
            flush();
            s.destination = Destination::ColorTable;
            return;
        }
        // Comes after the two table tests, so a font or colour table is read even in a skipped
        // group.
        if (s.destination == Destination::Skip) return;
        if (s.destination == Destination::FontTable) {
            // Other words of an entry, such as the font family, have no effect.
            if (word == u"f") currentFontEntry_ = param;
            return;
        }
        if (s.destination == Destination::ColorTable) {
            if (word == u"red") {
                red_ = param;
                colorValid_ = true;
            } else if (word == u"green") {
                green_ = param;
                colorValid_ = true;
            } else if (word == u"blue") {
                blue_ = param;
                colorValid_ = true;
            }
            return;
        }
        // \b and \b1 switch a style on, \b0 switches it off.
        const bool on = !hasParam || param != 0;
        const auto setStyle = [&](TFontStyle style, bool value) {
            flush();
            s.font.SetStyle(value ? (s.font.Style() | style) : (s.font.Style() & ~style));
        };
        if (word == u"par") {
            newParagraph();
            return;
        }
        if (word == u"line") {
            // Breaks the line within the paragraph; Layout later takes the character out of the
            // runs.
            addChar(QChar::LineSeparator);
            return;
        }
        if (word == u"tab") {
            addChar(u'\t');
            return;
        }
        if (word == u"b") {
            setStyle(fsBold, on);
            return;
        }
        if (word == u"i") {
            setStyle(fsItalic, on);
            return;
        }
        if (word == u"ul") {
            setStyle(fsUnderline, on);
            return;
        }
        if (word == u"ulnone") {
            setStyle(fsUnderline, false);
            return;
        }
        if (word == u"strike") {
            setStyle(fsStrikeOut, on);
            return;
        }
        if (word == u"fs" && hasParam) {
            flush();
            s.sizePoints = param / 2.0;
            return;
        }
        if (word == u"f" && hasParam) {
            flush();
            // A number missing from the font table leaves the current font name.
            if (fonts_.count(param)) s.font.SetName(fonts_[param]);
            return;
        }
        if (word == u"cf" && hasParam) {
            flush();
            // Index 0, an index beyond the table and an entry without components all lead to the
            // default font's colour.
            const TColor color = param > 0 && param < static_cast<int>(colors_.size()) ? colors_[param] : -1;
            s.font.SetColor(color >= 0 ? color : defaultFont_.Color());
            return;
        }
        // Resets the character format and leaves the alignment alone; \pard does the reverse.
        if (word == u"plain") {
            flush();
            s.font = defaultFont_;
            s.sizePoints = 0;
            return;
        }
        if (word == u"pard") {
            s.alignment = defaultAlignment_;
            applyBlock();
            return;
        }
        // Justified text is set left-aligned.
        if (word == u"ql" || word == u"qj") {
            s.alignment = taLeftJustify;
            applyBlock();
            return;
        }
        if (word == u"qr") {
            s.alignment = taRightJustify;
            applyBlock();
            return;
        }
        if (word == u"qc") {
            s.alignment = taCenter;
            applyBlock();
            return;
        }
        if (word == u"uc" && hasParam) {
            s.unicodeSkip = std::max(0, param);
            return;
        }
        if (word == u"u" && hasParam) {
            // RTF writes the code as a signed 16-bit number: -10179 + 65536 = 55357, the first
            // half of a surrogate pair. The skip count is set after addChar, which would otherwise
            // swallow this very character.
            addChar(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
            skipCount_ = s.unicodeSkip;
            return;
        }
    }

    QTextCursor cursor_;
    TFont defaultFont_;
    TAlignment defaultAlignment_;
    std::vector<State> states_;
    QString text_;
    qsizetype pos_ = 0;
    QString pending_;
    std::map<int, QString> fonts_;
    int currentFontEntry_ = 0;
    QString fontName_;
    std::vector<TColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an explicit black, 0 0 0, from an entry without components.
    bool colorValid_ = false;
    int skipCount_ = 0;
};

// The way back from charFormatOf, for a format taken from the document. The size 10 is
// provisional, as SetHeight replaces it.
TFont fontOf(const QTextCharFormat& format)
{
    const QFont qfont = format.font();
    TFont font(qfont.family(), 10);
    // Qt reports a point size of -1 for a font sized in pixels; at 96 pixels per inch one pixel is
    // 0.75 points.
    const double points = qfont.pointSizeF() > 0 ? qfont.pointSizeF() : qfont.pixelSize() * 0.75;
    font.SetHeight(static_cast<int>(std::lround(points * MetricDpi / 72.0)));
    TFontStyles style = 0;
    if (qfont.bold()) style |= fsBold;
    if (qfont.italic()) style |= fsItalic;
    if (qfont.underline()) style |= fsUnderline;
    if (qfont.strikeOut()) style |= fsStrikeOut;
    font.SetStyle(style);
    // A format without a brush keeps the font's initial colour.
    if (format.foreground().style() != Qt::NoBrush) font.SetColor(FromQColor(format.foreground().color()));
    return font;
}

} // namespace

// Replaces the document's content. The font and alignment apply to plain text throughout, and to
// RTF until its control words change them.
void ReadRichText(QTextDocument& document, const QString& text, const TFont& font, TAlignment alignment)
{
    document.clear();
    document.setDefaultFont(font.ToQFont());
    if (!IsRtf(text)) {
        QTextCursor cursor(&document);
        QTextBlockFormat block;
        block.setAlignment(qtAlignment(alignment));
        cursor.setBlockFormat(block);
        // Empty parts are kept: two line breaks in a row give an empty paragraph, and empty text
        // gives one paragraph.
        const QStringList paragraphs =
            QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) cursor.insertBlock(block);
            cursor.insertText(paragraphs[i], charFormatOf(font));
        }
        return;
    }
    RtfReader reader(document, font, alignment);
    reader.Read(text);
}

QString RichTextToPlain(const QString& text)
{
    QTextDocument document;
    ReadRichText(document, text, TFont(), taLeftJustify);
    return document.toPlainText();
}

// The reference is to the cached lines, so a later call with other arguments changes what it
// shows.
const QVector<RichLine>& RichLayout::Layout(const QString& text, const TFont& font, TAlignment alignment,
                                            double width)
{
    if (text == text_ && font == font_ && alignment == alignment_ && width == width_) return lines_;
    text_ = text;
    font_ = font;
    alignment_ = alignment;
    width_ = width;
    lines_.clear();

    QTextDocument document;
    // Set before the layout, so that lines break by the metric device's measures rather than the
    // screen's.
    document.documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(MetricDevice()));
    // Qt's default margin would shift the lines and narrow the text.
    document.setDocumentMargin(0);
    ReadRichText(document, text, font, alignment);
    // Kept at 1 or more, because Qt takes a negative width as no wrapping.
    document.setTextWidth(std::max(1.0, width));
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        const QTextLayout* textLayout = block.layout();
        const QString blockText = block.text();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            RichLine out;
            out.top = bounds.top() + line.y();
            out.height = line.height();
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Line positions count from the block, fragment positions from the document. With
                // a block at 100, a line over 10 to 20 and a fragment at 105 of length 10, the run
                // covers 10 to 15.
                const int start = std::max(lineStart, fragment.position() - block.position());
                const int end =
                    std::min(lineEnd, fragment.position() - block.position() + fragment.length());
                if (start >= end) continue;
                QString piece = blockText.mid(start, end - start);
                piece.remove(QChar::LineSeparator);
                // A run of blanks only is kept: it is what parts the words of two formats.
                if (piece.isEmpty()) continue;
                RichRun run;
                run.font = fontOf(fragment.charFormat());
                // The position already includes the shift from centring or right alignment.
                run.x = bounds.left() + line.cursorToX(start);
                // Puts runs of different sizes on one baseline: with a line ascent of 20 and a run
                // ascent of 12, the run starts 8 below the line's top.
                run.top = out.top + line.ascent() - Ascent(run.font);
                run.text = piece;
                out.runs.push_back(std::move(run));
            }
            // A line without runs is kept too, so empty paragraphs retain their height.
            lines_.push_back(std::move(out));
        }
    }
    return lines_;
}

} // namespace qr
