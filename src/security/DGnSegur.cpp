/*
 * Derives the key texts for a connection by chaining suite functions with a "C" prefix, in an
 * order chosen by driver name, and keeps a global pointer to the module built last.
 */
#include "security/DGnSegur.h"

#include "platform/suite/Gnfunci.h"

TDtmGnSegur* DtmGnSegur = nullptr;

TDtmGnSegur::TDtmGnSegur(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnSegur"));
    DtmGnSegur = this;
}

TDtmGnSegur::~TDtmGnSegur()
{
    // A later instance may have taken over the global, so only the one it still points to clears
    // it.
    if (DtmGnSegur == this) DtmGnSegur = nullptr;
}

QString TDtmGnSegur::FEncriptarClave(const QString& text)
{
    return suite::FStGn_Encripta(QStringLiteral("C") + suite::FstGn_Empaquetar(text));
}

namespace security
{

QString FClaveInternaConexion(const QString& driverName, const QString& claveInterna)
{
    if (driverName == QLatin1String("ORACLE"))
        return QStringLiteral("C") + TDtmGnSegur::FEncriptarClave(claveInterna);
    // Only the PostgreSQL name is matched regardless of case; an unmatched driver gets
    // claveInterna unchanged.
    const bool packed = driverName == QLatin1String("MSSQL") || driverName == QLatin1String("SYBASE") ||
                        driverName.toUpper() == QLatin1String("POSTGRESQL ANSI");
    if (!packed) return claveInterna;
    QString form = suite::FstGn_Empaquetar(QStringLiteral("C") + TDtmGnSegur::FEncriptarClave(claveInterna));
    const qsizetype quote = form.indexOf(QLatin1Char('`'));
    if (quote >= 0) form.remove(quote, 1);
    return form;
}

QString FClaveUsuarioConexion(const QString& typed, bool encriptar)
{
    if (!encriptar) return typed;
    return QStringLiteral("C") + suite::FStGn_Encripta(typed);
}

} // namespace security
