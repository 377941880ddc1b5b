#pragma once
// The security data module: the suite's password transforms as the sign-in uses them.

#include <QObject>
#include <QString>

class TDtmGnSegur : public QObject
{
    Q_OBJECT
public:
    explicit TDtmGnSegur(QObject* owner = nullptr);
    ~TDtmGnSegur() override;

    // FStGn_Encripta of "C" + FstGn_Empaquetar of the text.
    static QString FEncriptarClave(const QString& text);
};

extern TDtmGnSegur* DtmGnSegur;

namespace security
{

// The password the sign-in connection sends for the internal account, in the form the
// alias's driver name asks for.
QString FClaveInternaConexion(const QString& driverName, const QString& claveInterna);

// The password the main connection sends for a user: the typed text, or "C" + its suite form
// when the suite's security asks for encrypted passwords.
QString FClaveUsuarioConexion(const QString& typed, bool encriptar);

} // namespace security
