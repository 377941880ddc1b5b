// Companies and permissions of the signed-in user.
#include "catalogue/UGnRepor.h"

#include "common/AbrirQuery.h"
#include "platform/db/DBControls.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/suite/Empresas.h"
#include "platform/suite/NvControls.h"
#include "platform/suite/NvNavegador.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>

// Decides what the signed-in user can reach: which companies the combo offers and which controls
// the form keeps. PCargarEmpresa reads the configured companies and keeps those whose codes
// PEmpresasUsuario finds for gUsuario, so gUsuario has to be set beforehand. PgnVerificarPermisos
// turns the user's rows into gPermisos and hands them to PEjePerm, which only takes controls away.
// Choosing a company passes its code to DBQbe1 and gEmpresa, and its number to the application's
// tag.
void TFrmGnRepor::PAbrirEmpresasUsuario(const QString& usuario)
{
    QryGnUempr->Close();
    QryGnUempr->ParamByName(QStringLiteral("P_COD_USUA")).SetAsString(usuario);
    QryGnUempr->Open();
}

void TFrmGnRepor::PEmpresasUsuario(QStringList& codigos)
{
    PAbrirEmpresasUsuario(gUsuario);
    const db::TField* empresa = QryGnUempr->FieldByName(QStringLiteral("cod_empr"));
    for (QryGnUempr->First(); !QryGnUempr->Eof(); QryGnUempr->Next())
        codigos << QString::number(empresa->AsInteger());
}

void TFrmGnRepor::PCargarEmpresa()
{
    const QVector<suite::Empresa> empresas =
        suite::Pgn_LeerEmpresa(QStringLiteral("c:\\Nuvrel\\Version\\drivers.ini"));
    if (empresas.isEmpty()) {
        ShowMessage(QStringLiteral("No Encontro El Archivo Del Sistema De Empresas. Verifique!!!"));
        return;
    }
    QStringList delUsuario;
    PEmpresasUsuario(delUsuario);
    for (const suite::Empresa& empresa : empresas) {
        // The user's codes were rebuilt from integers, so company 7 is compared as "7" and a
        // codigo of "07" would not match it.
        const bool suya = std::any_of(delUsuario.cbegin(), delUsuario.cend(), [&](const QString& codigo) {
            return codigo.compare(empresa.codigo, Qt::CaseInsensitive) == 0;
        });
        if (!suya) continue;
        cmbEmpresa->Codigos << empresa.codigo;
        cmbEmpresa->addItem(empresa.nombre);
    }
}

void TFrmGnRepor::PgnVerificarPermisos()
{
    // Every flag starts at N. With an empty gUsuario nothing is looked up, and the access check
    // further down ends the program.
    QString modi = QStringLiteral("N"), adic = modi, cons = modi, borr = modi, repo = modi, acceso = modi;
    const QString si = QStringLiteral("S");
    if (!gUsuario.isEmpty()) {
        PAbrirQuery(*QryGnUsuar, {gUsuario});
        // A user without a state is not active either.
        if (QryGnUsuar->IsEmpty() ||
            QryGnUsuar->FieldByName(QStringLiteral("est_usua"))->AsString() != QLatin1String("A")) {
            ShowMessage(QStringLiteral("El Usuario Se Eecuentra Inactivo"));
            Application->Terminate();
        }
        if (gTipoUsuario == QLatin1String("D")) {
            modi = adic = cons = borr = repo = acceso = si;
        } else {
            PAbrirQuery(*QryPermiso, {gUsuario, gPrograma});
            if (QryPermiso->IsEmpty()) {
                modi = adic = cons = borr = repo = acceso = si;
            } else {
                acceso = si;
                // A null column leaves its flag at N: a row with per_cons S and per_modi null
                // gives cons S and modi N.
                const auto copiar = [this](const char* columna, QString& bandera) {
                    const db::TField* campo = QryPermiso->FieldByName(QLatin1String(columna));
                    if (!campo->IsNull()) bandera = campo->AsString();
                };
                copiar("per_cons", cons);
                copiar("per_modi", modi);
                copiar("per_adic", adic);
                copiar("per_borr", borr);
                copiar("per_repo", repo);
            }
        }
    }
    if (acceso == QLatin1String("N")) {
        ShowMessage(QStringLiteral("El Usuario No Tiene Permiso Para Acceder al Programa"));
        Application->Terminate();
        return;
    }
    // The values are positional, and their order differs from the one the columns are read in;
    // moving one would hand its flag to another permission.
    gPermisos = {TPermiso::DeValor(borr), TPermiso::DeValor(modi), TPermiso::DeValor(adic),
                 TPermiso::DeValor(cons), TPermiso::DeValor(repo)};
    PEjePerm(gPermisos);
}

void TFrmGnRepor::PEjePerm(const TPermisos& permisos)
{
    // Only a denied Modificar restricts the form; without it, a denied Consultar or Reportes
    // changes nothing here.
    if (!permisos.Modificar.Negado()) return;
    dtsFrm->AutoEdit = false;
    for (auto boton : {TNNavegador::nbInsert, TNNavegador::nbDelete, TNNavegador::nbEdit,
                       TNNavegador::nbPost, TNNavegador::nbCancel})
        DBNFrm->SetVisibleButton(boton, false);
    ActDesign->setEnabled(false);
    ActShazam->setEnabled(false);
    const bool reportesDado = permisos.Reportes.Concedido() || permisos.Reportes.Negado();
    if (permisos.Consultar.Negado() && reportesDado) {
        ActGenerarReport->setEnabled(false);
        for (int i = PgCDatos->count() - 1; i >= 0; --i)
            PgCDatos->setTabVisible(i, false);
    }
}

void TFrmGnRepor::cmbEmpresaChange()
{
    const QString codigo = cmbEmpresa->CodigoActual();
    DBQbe1->Empresa = codigo;
    bool entero = false;
    const int tag = codigo.toInt(&entero);
    // An empty or non-numeric code stops here, before gEmpresa and the tag change. A code "007"
    // would keep its zeros in gEmpresa and give tag 7.
    if (!entero) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(codigo));
    gEmpresa = codigo;
    Application->SetTag(tag);
    // The result shows no rows of the former company until the user asks again.
    if (!primeraVezEmpresa_ && !Query1->SQL().isEmpty()) DBQbe1->Nquery(QStringLiteral("AND 1=0"));
    primeraVezEmpresa_ = false;
}
