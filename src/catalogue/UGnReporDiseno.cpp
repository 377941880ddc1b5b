// Layout design with the automatic layout of the current statement, the preview of the catalogue
// entry's stored layout, and the report wizard.
#include "catalogue/UGnRepor.h"

#include "layouts/AutoDiseno.h"
#include "layouts/Reportdb.h"
#include "layouts/UReporte.h"
#include "platform/db/Query.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"
#include "platform/wizard/SRW.h"

#include <QAction>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <memory>

namespace
{

// Opens the layout designer, previews a stored layout and starts the report wizard, each from its
// own action. PCrearDiseno makes SRW1 and connects the actions, so it has to run before any of
// them. The automatic design and the preview take their statement from the SQL box, and the design
// also needs Query1 open.
const QString kSinSentencia = QStringLiteral("Sentencia SQL No Definida.");

} // namespace

void TFrmGnRepor::PCrearDiseno()
{
    SRW1 = new TSRW(this);
    SRW1->SetDatabaseName(QStringLiteral("DBNuvrel"));
    const auto conectar = [this](QAction* accion, void (TFrmGnRepor::*manejador)()) {
        connect(accion, &QAction::triggered, this,
                [this, manejador] { vcl::Guarded([&] { (this->*manejador)(); }); });
    };
    conectar(ActDesign, &TFrmGnRepor::ActDesignExecute);
    conectar(ActOpenDiseno, &TFrmGnRepor::ActOpenDisenoExecute);
    conectar(ActShazam, &TFrmGnRepor::ActShazamExecute);
}

void TFrmGnRepor::ActDesignExecute()
{
    // "No" still opens the designer, just without the automatic layout; any other answer goes on
    // to generate one.
    if (MessageDlg(QStringLiteral("Desea Generar El Diseño Con La Sentencia SQL Actual ?"), mtConfirmation,
                   mbYes | mbNo) == mrNo) {
        const std::unique_ptr<TRepFormDB> ventana = std::make_unique<TRepFormDB>(this);
        ventana->ShowModal();
        return;
    }
    if (!Query1->Active()) {
        MessageDlg(kSinSentencia, mtInformation, mbOK);
        return;
    }
    if (FUnirLineas(FLineasMemo()).trimmed().isEmpty()) throw Exception(kSinSentencia);
    FormaQuickDesigner();
    // FormaQuickDesigner leaves the window in RepFormDB without an owner, so this takes it over
    // and frees it once the dialog closes.
    const std::unique_ptr<TRepFormDB> ventana(RepFormDB);
    ventana->ShowModal();
}

void TFrmGnRepor::FormaQuickDesigner()
{
    auto ventana = std::make_unique<TRepFormDB>();
    layouts::FormarDisenoAutomatico(*ventana, FUnirLineas(FLineasMemo()), *Query1);
    // The global changes only after the layout is complete: if building it throws, the unique_ptr
    // frees the window and RepFormDB keeps its former value.
    RepFormDB = ventana.release();
}

void TFrmGnRepor::ActOpenDisenoExecute()
{
    if (!QryRmenu->Active() || QryRmenu->IsEmpty()) return;
    const db::TField* plaExce = QryRmenu->FieldByName(QStringLiteral("PLa_exce"));
    if (plaExce->IsNull()) return;
    // The raw value is kept for the error message, while the path is built from the trimmed one.
    const QString valor = plaExce->AsString();
    if (valor.trimmed().isEmpty()) return;
    // The column is blank-padded and may hold the suite's Windows path: the file checked is the
    // file loaded.
    const QString archivo = vcl::LocalPath(valor.trimmed());
    if (!QFileInfo(archivo).isFile())
        throw Exception(QStringLiteral("No Existe Archivo del Reporte. [") + valor + QLatin1Char(']'));
    // An empty SQL box passes no statement at all rather than an empty one.
    std::optional<QString> sentencia;
    if (!MemoSQL->toPlainText().isEmpty()) sentencia = FUnirLineas(FLineasMemo());
    // One host per preview: its queries close with it.
    const auto host = std::make_unique<TFrmReporte>(this);
    host->PPresentarDiseno(archivo, sentencia);
}

void TFrmGnRepor::ActShazamExecute()
{
    // Triggering the action again while the wizard is active does nothing.
    if (SRW1->Active()) return;
    SRW1->SetActive(true);
    SRW1->Execute();
}
