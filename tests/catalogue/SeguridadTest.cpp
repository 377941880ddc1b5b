// The password forms of the two connections, and the permission flags as a user's row gives them.
#include "common/Sesion.h"
#include "platform/suite/Gnfunci.h"
#include "security/DGnSegur.h"

#include <gtest/gtest.h>

namespace
{

// A permission has three states, not two: anything but an exact S or N is neither granted nor
// refused, so Negado is not the opposite of Concedido. Null, empty and default-built values fall
// there too, as does "S " because nothing is trimmed.
TEST(Permiso, OnlyAnUpperCaseSGrantsAndOnlyAnUpperCaseNRefuses)
{
    const struct {
        QString valor;
        bool concedido, negado;
    } casos[] = {
        {QStringLiteral("S"), true, false},  {QStringLiteral("N"), false, true},
        {QString(), false, false},           {QStringLiteral(""), false, false},
        {QStringLiteral("s"), false, false}, {QStringLiteral("n"), false, false},
        {QStringLiteral("X"), false, false}, {QStringLiteral("S "), false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.toStdString());
        const TPermiso permiso = TPermiso::DeValor(c.valor);
        EXPECT_EQ(permiso.Concedido(), c.concedido);
        EXPECT_EQ(permiso.Negado(), c.negado);
    }
    EXPECT_FALSE(TPermiso().Concedido());
    EXPECT_FALSE(TPermiso().Negado());
}

// Removes the first backquote only; later ones stay, and text without one comes back unchanged.
QString sinPrimeraComilla(QString text)
{
    const qsizetype at = text.indexOf(QLatin1Char('`'));
    if (at >= 0) text.remove(at, 1);
    return text;
}

// The driver's name selects the form: C plus the encrypted password, that same text packed and
// without its first backquote, or the password as it is. Case matters, as ORACLE and Oracle
// differ, though PostgreSQL's name is accepted in both spellings listed. A name with no rule gets
// the plain password.
TEST(ClaveInterna, FormPerDriverName)
{
    const QString clave = QStringLiteral("nvS3gur");
    const QString encriptada = TDtmGnSegur::FEncriptarClave(clave);
    const QString empaquetada = sinPrimeraComilla(suite::FstGn_Empaquetar(QStringLiteral("C") + encriptada));
    const struct {
        const char* driver;
        QString esperado;
    } casos[] = {
        {"ORACLE", QStringLiteral("C") + encriptada},
        {"Oracle", clave},
        {"MSSQL", empaquetada},
        {"mssql", clave},
        {"SYBASE", empaquetada},
        {"POSTGRESQL ANSI", empaquetada},
        {"PostgreSQL Ansi", empaquetada},
        {"INFORMIX", clave},
        {"STANDARD", clave},
    };
    for (const auto& c : casos)
        EXPECT_EQ(security::FClaveInternaConexion(QLatin1String(c.driver), clave), c.esperado) << c.driver;
}

// Packing reverses the text and moves each character one code up: a__ reversed is __a, the
// underscore becomes a backquote and a becomes b.
TEST(Empaquetar, UnderscorePacksToABackquote)
{
    EXPECT_EQ(suite::FstGn_Empaquetar(QStringLiteral("a__")), QStringLiteral("``b"));
}

TEST(Transformaciones, CutTo255AndEmptyStaysEmpty)
{
    EXPECT_EQ(suite::FStGn_Encripta(QString()), QString());
    const QString largo(300, QLatin1Char('a'));
    // Only the first 255 characters count. The next check, with 254 against 255, shows that the
    // cut does not come earlier.
    EXPECT_EQ(suite::FStGn_Encripta(largo), suite::FStGn_Encripta(largo.left(255)));
    EXPECT_NE(suite::FStGn_Encripta(largo.left(254)), suite::FStGn_Encripta(largo.left(255)));
    EXPECT_EQ(suite::FstGn_Empaquetar(largo).size(), 255);
    // The tilde is the last printable ASCII character, so moving it up wraps round to a space.
    EXPECT_EQ(suite::FstGn_Empaquetar(QStringLiteral("~ab")), QStringLiteral("cb "));
}

// The flag chooses between the password as typed and the suite's form, the letter C followed by
// the encrypted text.
TEST(ClaveUsuario, TypedOrSuiteForm)
{
    EXPECT_EQ(security::FClaveUsuarioConexion(QStringLiteral("abc"), false), QStringLiteral("abc"));
    EXPECT_EQ(security::FClaveUsuarioConexion(QStringLiteral("abc"), true),
              QStringLiteral("C") + suite::FStGn_Encripta(QStringLiteral("abc")));
}

} // namespace
