#pragma once
// Named parameters (":NAME") of an SQL text. A name starts with a letter or '_' and goes on with
// letters, digits and '_'. Nothing inside quoted strings (also E'' strings with backslash escapes),
// quoted identifiers, dollar-quoted strings or comments is a parameter, nor the "::" of a cast.
// One name used twice (in any letter case) is one parameter.

#include <QString>
#include <QStringList>

#include <vector>

namespace db
{

class TSqlParams
{
public:
    explicit TSqlParams(QString text = QString());

    const QString& Text() const { return text_; }
    // The distinct names, in the order of their first use, as first written.
    const QStringList& Names() const { return names_; }
    int OccurrenceCount() const { return static_cast<int>(uses_.size()); }
    // The parameter (index into Names) of each use, in text order.
    int ParamOfOccurrence(int occurrence) const { return uses_[static_cast<size_t>(occurrence)].param; }

    // The text with every use written as "?".
    QString WithQuestionMarks() const;
    // The text to prepare on PostgreSQL: every use written as "$n", n the 1-based index of its name;
    // comments dropped, and dollar-quoted and E'' strings written so that the driver's own scan
    // for placeholders (which knows only plain quotes) cannot take anything inside them.
    QString WithNumberedMarks() const;

private:
    // A stretch of the text that is a parameter's use, or that the prepared form writes otherwise.
    enum class TKind { use, comment, dollarString, escapeString };
    struct Span {
        qsizetype start;
        qsizetype length;
        TKind kind;
        int param; // of a use
    };
    void parse();
    void addUse(qsizetype start, qsizetype length);
    template <typename Marker> QString replaced(Marker marker, bool prepared) const;
    QString preparedForm(const Span& span) const;

    QString text_;
    QStringList names_;
    std::vector<Span> spans_;
    std::vector<Span> uses_;
};

// The tokens of an SQL text, comments left out, each with its depth of parentheses (a parenthesis
// itself at the depth outside it): words (letters, digits, '_' and '$'), quoted texts and quoted
// names whole, and every other character on its own.
struct TSqlToken {
    enum TKind { word, quoted, symbol };
    qsizetype start;
    qsizetype length;
    int depth;
    TKind kind;
};
std::vector<TSqlToken> SqlTokens(const QString& text);

} // namespace db
