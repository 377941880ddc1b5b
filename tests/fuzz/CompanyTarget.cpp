#include "Targets.h"

#include "platform/suite/Empresas.h"

namespace fuzz
{

// The company file is never refused: a file without companies gives none.
Outcome ReadCompanyFile(const QByteArray& input)
{
    suite::Pgn_LeerEmpresa(WriteScratch(QStringLiteral("drivers.ini"), input));
    return {true, {}};
}

} // namespace fuzz
