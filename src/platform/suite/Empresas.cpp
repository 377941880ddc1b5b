/*
 * Turns the lines of an INI section into code and name pairs, in file order.
 */
#include "platform/suite/Empresas.h"

#include "platform/suite/Gnfunci.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/IniFiles.h"

namespace suite
{

QVector<Empresa> Pgn_LeerEmpresa(const QString& path)
{
    const TIniFile ini(vcl::LocalPath(path));
    QVector<Empresa> empresas;
    if (!ini.Exists()) return empresas;
    const QStringList lines = ini.ReadSectionValues(QStringLiteral("EMPRESAS"));
    for (const QString& line : lines) {
        if (empresas.size() == kMaxEmpresas) break;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits: "7=Norte=Sur" gives "7" and "Norte=Sur". Without one, eq is
        // -1 and the whole line becomes both code and name.
        const QString codigo = line.left(eq).left(kShortTextMax);
        if (codigo.isEmpty()) continue;
        empresas.append({codigo, line.mid(eq + 1).left(kShortTextMax)});
    }
    return empresas;
}

} // namespace suite
