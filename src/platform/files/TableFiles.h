#pragma once
// Finding table files by name the way Windows does, without regard to case.

#include <QString>

namespace files
{

// The path of the file `fileName` in `folder`, matched without regard to case (the exact name
// first); empty when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& fileName);

// The companion of a table file with the given extension ("DBT", "MB", "SCH"): an existing file of
// that base name and extension in any case, else the name with the extension in the case of the
// table file's own extension.
QString CompanionFile(const QString& tableFile, const QString& extension);

// The path of the Paradox table `tableName` (with or without ".DB") in `folder`, the name and the
// extension compared without regard to case; empty when the folder holds no such table. Used for
// the local tables gn_rmenu and gn_error.
QString FindParadoxTable(const QString& folder, const QString& tableName);
bool ParadoxTableExists(const QString& folder, const QString& tableName);

} // namespace files
