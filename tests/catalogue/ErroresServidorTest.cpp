// Real server failures through the database layer into the exception handler's texts.
#include "catalogue/ManejoErrores.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Constraint name to user text. A foreign key's text holds two messages parted by a semicolon; the
// code change tested below gets the first of them.
const std::map<QString, QString> kTextos = {
    {QStringLiteral("gn_rmenu_pkey"), QStringLiteral("Ya existe una opción del menú con ese código")},
    {QStringLiteral("ck_rmenu_tipo"), QStringLiteral("El tipo de opción debe ser M o C")},
    {QStringLiteral("fk_pmrep_rmenu"),
     QStringLiteral("La opción no existe en el menú; La opción tiene permisos de usuarios")},
};

// The lookup handed to FMensajeExcepcion; a name without a text gives nullopt, not an empty
// string.
std::optional<QString> buscar(const QString& nombre)
{
    const auto it = kTextos.find(nombre);
    return it == kTextos.end() ? std::nullopt : std::optional<QString>(it->second);
}

class ErroresServidor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_FAIL returns from SetUp, and googletest then skips the test body, so no statement
        // runs without a server. TearDown still runs.
        if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
            GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
        database_.SetDatabaseName(QStringLiteral("ErroresServidor"));
        database_.SetAliasName(QStringLiteral("nuvrel7"));
        database_.LoginPrompt = false;
        // ANA may insert into and update the catalogue; every change is rolled back.
        database_.Params() << QStringLiteral("USER NAME=ANA") << QStringLiteral("PASSWORD=ana2024");
        database_.StartTransaction();
    }
    void TearDown() override
    {
        // SetUp may have stopped before the transaction began, so there may be nothing to roll
        // back.
        if (database_.InTransaction()) database_.Rollback();
    }

    // The box text of the failure that the statement raises.
    QString fallo(const QString& sql)
    {
        db::TQuery query;
        query.SetDatabase(&database_);
        query.SQL() << sql;
        try {
            query.ExecSQL();
        } catch (const EDBEngineError& error) {
            // PostgreSQL refuses further statements in a transaction once one has failed. Rolling
            // back and starting afresh lets a test call fallo several times and keeps a
            // transaction open for TearDown to undo.
            database_.Rollback();
            database_.StartTransaction();
            return FMensajeExcepcion(error, buscar).texto;
        }
        // Reached when the statement succeeded. The test is marked as failed, and the change stays
        // in the open transaction, which TearDown rolls back.
        ADD_FAILURE() << "no failure: " << sql.toStdString();
        return {};
    }

    db::TDatabase database_;
};

// Parts the heading from the constraint's own text. A check constraint has no heading, so its
// whole message starts with these two characters.
const QString CR2 = QStringLiteral("\r\r");

TEST_F(ErroresServidor, EachConstraintKindGetsItsSpanishText)
{
    // Copying the code of an existing row makes a duplicate key whatever the demo data holds.
    EXPECT_EQ(fallo(QStringLiteral("insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu) "
                                   "select cod_menu, 'C', 'Copia', 0 from gn_rmenu limit 1")),
              QStringLiteral("Registro duplicado") + CR2 +
                  QStringLiteral("Ya existe una opción del menú con ese código"));
    EXPECT_EQ(fallo(QStringLiteral("insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu) "
                                   "values (99901, 'X', 'Mal tipo', 0)")),
              CR2 + QStringLiteral("El tipo de opción debe ser M o C"));
    // A not-null failure names no constraint listed in kTextos, so just the fixed heading is
    // compared and the rest is left open.
    EXPECT_TRUE(fallo(QStringLiteral("insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu) "
                                     "values (99902, 'C', null, 0)"))
                    .startsWith(QStringLiteral("No se permiten Valores Nulos ") + CR2));
    // A catalogue entry that users hold permissions on cannot change its code.
    EXPECT_EQ(fallo(QStringLiteral("update gn_rmenu set cod_menu = 99903 "
                                   "where cod_menu = (select min(cod_menu) from gn_pmrep)")),
              QStringLiteral("El registro es Utilizado en otra tabla") + CR2 +
                  QStringLiteral("La opción no existe en el menú"));
}

} // namespace
