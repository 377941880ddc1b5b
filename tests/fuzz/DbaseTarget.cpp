/*
 * Feeds one input to the exchange reader as a table with its optional memo file, and turns a
 * thrown Exception into a refusal with its message.
 */
#include "Targets.h"

#include "exchange/Intercambio.h"
#include "platform/vcl/Exception.h"

namespace fuzz
{

Outcome ReadExchangeFile(const QByteArray& input)
{
    const QString path =
        WriteTableFiles(input, QStringLiteral("EXPORTA.DBF"), QStringLiteral("EXPORTA.DBT"));
    try {
        intercambio::FLeerArchivo(path);
    } catch (const Exception& e) {
        return {false, e.Message()};
    }
    return {true, {}};
}

} // namespace fuzz
