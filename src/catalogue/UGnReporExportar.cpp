// Export of results: the catalogue result to text, dBase and Paradox tables, and either result to
// an Excel workbook.
#include "catalogue/UGnRepor.h"

#include "platform/db/BatchMove.h"
#include "platform/db/DataSet.h"
#include "platform/db/DBControls.h"
#include "platform/suite/CamposExp.h"
#include "platform/suite/ExcelExport.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QScopeGuard>

#include <memory>

namespace
{

// The checks run left to right, so a null or closed dataset counts as having no rows, and IsEmpty
// is asked only of an open one.
bool FConFilas(const db::TDataSet* dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

} // namespace

// Once, at the end of an export, what the file could not hold as it was.
void PAvisarCambios(const QString& aviso)
{
    if (!aviso.isEmpty()) MessageDlg(aviso, mtInformation, mbOK);
}

namespace
{

} // namespace

void TFrmGnRepor::PCrearExportacion()
{
    BtmExportar = new db::TBatchMove(this);
    BtmExportar->setObjectName(QStringLiteral("BtmExportar"));
    Exportar = new vcl::TSaveDialog(this);
    Exportar->setObjectName(QStringLiteral("Exportar"));
    Exportar->Filter = QStringLiteral("Todos los Archivos|*.*|Texto|*.txt|DBase|*.dbf");
    // The Excel actions wait for a state change that finds rows. The text, dBase and Paradox
    // actions are not switched here; PExportarArchivo checks for an open result itself.
    for (QAction* accion : {ActExpExcel1, ActExpExcel2, ActExpExcel3})
        accion->setEnabled(false);

    const auto manejar = [this](QAction* accion, void (TFrmGnRepor::*manejador)()) {
        // PExportarArchivo can throw, and Qt does not support exceptions leaving a slot, so each
        // handler is called through vcl::Guarded.
        connect(accion, &QAction::triggered, this,
                [this, manejador] { vcl::Guarded([&] { (this->*manejador)(); }); });
    };
    manejar(ActExportarTexto, &TFrmGnRepor::Texto1Click);
    manejar(ActExportarDbase, &TFrmGnRepor::Dbase1Click);
    manejar(ActExportarParadox, &TFrmGnRepor::Paradox1Click);
    manejar(ActExpExcel1, &TFrmGnRepor::ActExpExcel1Execute);
    manejar(ActExpExcel2, &TFrmGnRepor::ActExpExcel2Execute);
    dtsFrm->OnStateChange = [this](db::TDataSource*) { dtsFrmStateChange(); };
    DtsSQL->OnStateChange = [this](db::TDataSource*) { DtsSQLStateChange(); };
}

void TFrmGnRepor::Texto1Click()
{
    PExportarArchivo(files::TableFormat::Text);
}

void TFrmGnRepor::Dbase1Click()
{
    PExportarArchivo(files::TableFormat::DBase);
}

void TFrmGnRepor::Paradox1Click()
{
    PExportarArchivo(files::TableFormat::Paradox);
}

// One path for the three table formats, which differ only in DestinationType. Cancelling the
// dialog or leaving the name empty returns before the copy runs, so nothing is exported.
void TFrmGnRepor::PExportarArchivo(files::TableFormat formato)
{
    // A closed result query holds the report's stored statement, without the user's criteria and
    // the company's restriction: copying it would export rows the user never asked for.
    if (!dtsFrm->DataSet() || !dtsFrm->DataSet()->Active())
        throw Exception(QStringLiteral("No Hay Resultado Para Exportar. Ejecute Primero la Consulta."));
    BtmExportar->SetSource(dtsFrm->DataSet());
    BtmExportar->DestinationType = formato;
    if (!Exportar->Execute()) return;
    if (Exportar->FileName.isEmpty()) return;
    BtmExportar->DestinationName = Exportar->FileName;
    {
        // The inner block ends the hourglass before PAvisarCambios can open its message.
        const TWaitCursor espera;
        BtmExportar->Execute();
    }
    PAvisarCambios(BtmExportar->ChangesNotice());
}

void TFrmGnRepor::ActExpExcel1Execute()
{
    PExportarExcel(dtsFrm->DataSet());
}

void TFrmGnRepor::ActExpExcel2Execute()
{
    PExportarExcel(DtsSQL->DataSet());
}

// Serves the catalogue result, the DtsSQL result and the pivot of the export by rows. The fields
// are chosen before the export runs, and when ok comes back false nothing is exported.
void TFrmGnRepor::PExportarExcel(db::TDataSet* dataSet)
{
    QStringList campos;
    const auto exportador = std::make_unique<suite::TvxExcelExport>(this);
    FExcelExport = exportador.get();
    // FExcelExport only borrows the object that exportador owns. Being declared later, this guard
    // runs first on every exit, a throw included, so the member is null before the exporter is
    // destroyed.
    const auto liberar = qScopeGuard([this] { FExcelExport = nullptr; });
    FExcelExport->SetDataset(dataSet);
    FExcelExport->Settings.HeaderColor = 0x0000FFFF;
    FExcelExport->Settings.HeaderFontColor = 0x000000FF;
    FExcelExport->Settings.HeaderFontStyle = 3;
    FExcelExport->MaxColumnWidth = 100;
    FExcelExport->FreezeHeader = 1;
    bool ok = false;
    suite::PStGn_CamposExp(this, dataSet, campos, ok, gTipoUsuario);
    if (!ok) return;
    FExcelExport->ExportFields << campos;
    {
        const TWaitCursor espera;
        FExcelExport->ExportDataset();
        FExcelExport->Disconnect();
    }
    PAvisarCambios(FExcelExport->ChangesNotice());
}

// ActExpExcel3 follows this source as well, because the export by rows is built from the catalogue
// result. A result that opens without rows disables both actions.
void TFrmGnRepor::dtsFrmStateChange()
{
    const bool conFilas = FConFilas(dtsFrm->DataSet());
    ActExpExcel1->setEnabled(conFilas);
    ActExpExcel3->setEnabled(conFilas);
}

void TFrmGnRepor::DtsSQLStateChange()
{
    ActExpExcel2->setEnabled(FConFilas(DtsSQL->DataSet()));
}
