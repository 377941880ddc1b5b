/*
 * Opens one input as a table with its optional memo file and fetches its rows.
 */
#include "Targets.h"

#include "platform/files/Table.h"
#include "platform/vcl/Exception.h"

namespace fuzz
{

Outcome ReadParadoxTable(const QByteArray& input)
{
    const QString path =
        WriteTableFiles(input, QStringLiteral("gn_rmenu.DB"), QStringLiteral("gn_rmenu.MB"));
    try {
        const auto table = files::OpenTable(files::TableFormat::Paradox, path);
        files::Row row;
        // The body is empty because fetching is the test; an Exception midway is still a refusal.
        while (table->Next(row)) {
        }
    } catch (const Exception& e) {
        return {false, e.Message()};
    }
    return {true, {}};
}

} // namespace fuzz
