/*
 * Checks how FMensajeExcepcion turns an exception into the text of a message box. For the table of
 * cases, falla builds an exception of the chosen class, buscar stands in for the table of
 * constraint texts, and the result is compared whole: an optional title, two carriage returns,
 * then the body. The later tests look at the flag that keeps a message from being shown, and
 * replace buscar with a lookup that throws or one that records the name it is given. No database
 * is needed, since the lookup is a callback.
 */
#include "catalogue/ManejoErrores.h"

#include "platform/db/Errors.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{

enum class Clase { Exception, Database, Engine, Convert, Std };

// The object keeps its dynamic type behind the base pointer, and the expected texts depend on it:
// a message with PRIMARY KEY gets the duplicate title as EDBEngineError but stays as it is as
// EDatabaseError.
std::unique_ptr<std::exception> falla(Clase clase, const QString& mensaje)
{
    switch (clase) {
    case Clase::Exception:
        return std::make_unique<Exception>(mensaje);
    case Clase::Database:
        return std::make_unique<EDatabaseError>(mensaje);
    case Clase::Engine:
        return std::make_unique<EDBEngineError>(mensaje);
    case Clase::Convert:
        return std::make_unique<EConvertError>(mensaje);
    case Clase::Std:
        break;
    }
    // Clase::Std leaves the switch and ends here, giving an exception that is none of the four
    // classes above.
    return std::make_unique<std::runtime_error>(mensaje.toStdString());
}

// A value may hold two texts split by a semicolon. For fk_contr_emple the part before it is
// expected when the message is about an INSERT, and the part after it, without its leading space,
// when the message has DELETE.
const std::map<QString, QString> kRestricciones = {
    {QStringLiteral("gn_rmenu_pkey"), QStringLiteral("Ya existe una opción con ese código")},
    {QStringLiteral("fk_contr_emple"),
     QStringLiteral("El empleado del contrato no existe; El empleado tiene contratos")},
};

// The match is exact and case-sensitive. An unknown name gives nullopt, which is how
// PrimaryKeyNotFound ends with the title and an empty body.
std::optional<QString> buscar(const QString& nombre)
{
    const auto it = kRestricciones.find(nombre);
    if (it == kRestricciones.end()) return std::nullopt;
    return it->second;
}

struct Caso {
    const char* nombre;
    Clase clase;
    QString mensaje;
    QString esperado;
};

class AppExceptionTexts : public testing::TestWithParam<Caso>
{
};

TEST_P(AppExceptionTexts, BoxText)
{
    const Caso& c = GetParam();
    // The exception is a temporary destroyed at the end of this statement, so the result has to
    // own its text.
    const TMensajeError m = FMensajeExcepcion(*falla(c.clase, c.mensaje), buscar);
    EXPECT_TRUE(m.mostrar);
    EXPECT_EQ(m.texto.toStdString(), c.esperado.toStdString());
}

const QString CR2 = QStringLiteral("\r\r");

// A constraint name counts only when it is not empty and its closing quote is followed by a stop;
// otherwise the message is kept whole, as in ConstraintWithoutStop and ConstraintNameEmpty. The
// trailing spaces in some expected titles and bodies are part of the comparison. In Range, value,
// field and limits are carried into the translation: 150, EDAD, 18 and 99.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppExceptionTexts,
    testing::Values(
        Caso{"NoRuleMatched", Clase::Exception, QStringLiteral("Instrucción No Permitida."),
             CR2 + QStringLiteral("Instrucción No Permitida.")},
        Caso{"PlainStdException", Clase::Std, QStringLiteral("disk full"),
             CR2 + QStringLiteral("disk full")},
        Caso{"EngineNoRule", Clase::Engine, QStringLiteral("relation \"x\" does not exist"),
             CR2 + QStringLiteral("relation \"x\" does not exist")},
        Caso{"PrimaryKeyFound", Clase::Engine,
             QStringLiteral("Violation of PRIMARY KEY constraint 'gn_rmenu_pkey'. Key (cod_menu)=(5)"),
             QStringLiteral("Registro duplicado") + CR2 +
                 QStringLiteral("Ya existe una opción con ese código")},
        Caso{"PrimaryKeyNotFound", Clase::Engine,
             QStringLiteral("Violation of PRIMARY KEY constraint 'otra_pkey'. Key (x)=(1)"),
             QStringLiteral("Registro duplicado") + CR2},
        Caso{"SplitWithoutDelete", Clase::Engine,
             QStringLiteral("INSERT: Unable to bind foreign key constraint 'fk_contr_emple'."),
             QStringLiteral("Actualización ") + CR2 + QStringLiteral("El empleado del contrato no existe")},
        Caso{"SplitWithDelete", Clase::Engine,
             QStringLiteral("DELETE: TABLE REFERENCES violate constraint 'fk_contr_emple'."),
             QStringLiteral("El registro es Utilizado en otra tabla") + CR2 +
                 QStringLiteral("El empleado tiene contratos")},
        Caso{"ValueRequired", Clase::Engine, QStringLiteral("Field value required. null value in column"),
             QStringLiteral("No se permiten Valores Nulos ") + CR2},
        Caso{"ConstraintWithoutStop", Clase::Engine,
             QStringLiteral("violates constraint 'abc' without stop"),
             CR2 + QStringLiteral("violates constraint 'abc' without stop")},
        Caso{"ConstraintNameEmpty", Clase::Engine, QStringLiteral("constraint ''. x"),
             CR2 + QStringLiteral("constraint ''. x")},
        Caso{"Range", Clase::Database,
             QStringLiteral("150 is not a valid value for field 'EDAD'. The allowed range is 18 to 99"),
             CR2 + QStringLiteral(
                       "150 No es un valor valido para el campo EDAD.\rEl rango permitido es de 18 a 99")},
        Caso{"Required", Clase::Database, QStringLiteral("Field 'NOM_MENU' must have a value"),
             CR2 + QStringLiteral("El campo 'NOM_MENU'  debe tener un valor  ")},
        Caso{"DatabaseNotEngineKeepsPrimaryKeyText", Clase::Database, QStringLiteral("PRIMARY KEY x"),
             CR2 + QStringLiteral("PRIMARY KEY x")},
        Caso{"Date", Clase::Convert, QStringLiteral("'31/02/2026' is not a valid date and time"),
             CR2 + QStringLiteral("'31/02/2026'  No es una fecha válida")},
        Caso{"Number", Clase::Convert, QStringLiteral("'12a' is not a valid integer value"),
             CR2 + QStringLiteral(" No es un valor válido")},
        Caso{"ConvertOther", Clase::Convert, QStringLiteral("Invalid argument"),
             CR2 + QStringLiteral("Invalid argument")}),
    [](const testing::TestParamInfo<Caso>& info) { return std::string(info.param.nombre); });

// Here only the flag matters, not the text. Conversion errors and plain std exceptions are not
// tried, so this test settles nothing for them.
TEST(AppException, BeginningOfTableIsSilent)
{
    for (Clase clase : {Clase::Exception, Clase::Database, Clase::Engine}) {
        const TMensajeError m =
            FMensajeExcepcion(*falla(clase, QStringLiteral("At beginning of table")), buscar);
        EXPECT_FALSE(m.mostrar);
    }
}

// A lookup that fails must not hide the first error. The title stays, and the body becomes the
// full original message, a carriage return and the lookup's own error.
TEST(AppException, UnreadableConstraintTableStillShowsTheFailure)
{
    const auto roto = [](const QString&) -> std::optional<QString> {
        throw EDatabaseError(QStringLiteral("Table does not exist: gn_error"));
    };
    const QString mensaje =
        QStringLiteral("Violation of PRIMARY KEY constraint 'gn_rmenu_pkey'. Key (cod_menu)=(5)");
    const TMensajeError m = FMensajeExcepcion(EDBEngineError(mensaje), roto);
    EXPECT_EQ(m.texto, QStringLiteral("Registro duplicado") + CR2 + mensaje + QStringLiteral("\r") +
                           QStringLiteral("Table does not exist: gn_error"));
}

// The name reaches the lookup exactly as it stands in the message, doubled quotes included. It
// ends at the quote followed by a stop, so the inner quotes do not cut it short at x.
TEST(AppException, ConstraintNameIsPassedAsValue)
{
    QString visto;
    const auto espia = [&](const QString& nombre) -> std::optional<QString> {
        visto = nombre;
        return std::nullopt;
    };
    FMensajeExcepcion(EDBEngineError(QStringLiteral("check constraint 'x'' or ''1''=''1'. row")), espia);
    EXPECT_EQ(visto, QStringLiteral("x'' or ''1''=''1"));
}

} // namespace
