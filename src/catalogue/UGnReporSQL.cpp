// The free SQL tab: a typed SELECT run into a grid of its own.
#include "catalogue/UGnRepor.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSqlDatabase>

namespace
{

// Session-level advisory locks outlive a rollback, so they are let go after every run. What else a
// statement sets on the session (SET, set_config) the rollback itself takes back; RESET ALL or
// DISCARD ALL would also undo the date style and the prepared statements the driver keeps.
void PSoltarBloqueos(db::TDatabase& base)
{
    if (base.Connection().driverName() != QLatin1String("QPSQL")) return;
    db::TQuery soltar;
    soltar.SetDatabase(&base);
    soltar.SQL() << QStringLiteral("select pg_advisory_unlock_all()");
    soltar.ExecSQL();
}

// Runs the query inside a read-only transaction that is rolled back once its rows are read, so
// that nothing it calls can change data. The layer sends it to the server as one statement.
void PAbrirSoloLectura(db::TQuery& consulta, db::TDatabase& base)
{
    if (base.InTransaction())
        throw Exception(QStringLiteral("Hay una transacción en curso; intente de nuevo."));
    base.StartTransaction();
    try {
        db::TQuery modo;
        modo.SetDatabase(&base);
        modo.SQL() << QStringLiteral("set transaction read only");
        modo.ExecSQL();
        consulta.Open();
    } catch (...) {
        try {
            base.Rollback();
            PSoltarBloqueos(base);
        } catch (const std::exception&) {
            // The statement's own failure is the one to tell.
        }
        throw;
    }
    base.Rollback();
    PSoltarBloqueos(base);
}

} // namespace

void TFrmGnRepor::ActEjecutarSQLExecute()
{
    const QString texto = MemoSQL->toPlainText();
    const QString mayusculas = texto.toUpper();
    for (const char* palabra : {"INSERT", "DELETE", "DROP", "ALTER", "CREATE", "UPDATE"})
        if (mayusculas.contains(QLatin1String(palabra)))
            throw Exception(QStringLiteral("Instrucción No Permitida."));
    PLimpiarTitulos();
    if (texto.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Digite la Instrucción SQL"));
        return;
    }
    QrySQL->SQL().clear();
    QrySQL->SQL() << texto;
    QrySQL->Close();
    QrySQL->SQL().clear();
    QrySQL->SQL() << texto;
    PAbrirSoloLectura(*QrySQL, *Dtbnuvrel);
    DBQbe1->setEnabled(true);
    PHabilitarSentencia();
}

void TFrmGnRepor::ActNuevoSQLExecute()
{
    PLimpiarTitulos();
    MemoSQL->clear();
}
