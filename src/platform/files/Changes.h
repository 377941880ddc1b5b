#pragma once
// What an export had to change in values that its file could not hold as they were, field by
// field, for the one notice the user gets at the end of the export.

#include <QString>
#include <QStringList>

#include <array>
#include <map>

namespace files
{

enum class Change {
    replacedCharacters, // characters the code page lacks, written as "?"
    nearestDouble,      // a number of more than 15 significant digits, kept as the nearest double
    cutText,            // a text longer than the cell holds, cut
    lostTime,           // a time of day a date field cannot hold
    separatorsAsBlanks, // tabs and line breaks that would break the file's rows, written as blanks
};

class ValueChanges
{
public:
    // One value of field `field` (its position) was changed so.
    void Note(int field, Change change) { ++counts_[field][static_cast<size_t>(change)]; }
    bool IsEmpty() const { return counts_.empty(); }
    int Count(int field, Change change) const;
    void Clear() { counts_.clear(); }

    // The notice, one line a field and change, the fields named as `names` holds them in their
    // order; empty when nothing changed. `file` may be empty (the file is not the user's to name).
    // `cutAt` is the length a cut text keeps.
    QString Notice(const QString& file, const QStringList& names, int cutAt = 0) const;

private:
    std::map<int, std::array<int, 5>> counts_;
};

} // namespace files
