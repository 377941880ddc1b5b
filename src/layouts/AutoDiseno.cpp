// The automatic layout of the statement the main window last ran.
#include "layouts/AutoDiseno.h"

#include "layouts/Reportdb.h"
#include "platform/db/DBControls.h"
#include "platform/db/SqlParams.h"
#include "platform/designer/DesignDialogs.h"
#include "platform/designer/LayoutFile.h"
#include "platform/vcl/Exception.h"

#include <memory>
#include <vector>

namespace layouts
{

namespace
{

// The first "QueryN" that names nothing of the window yet.
QString FNombreConsulta(const TRepFormDB& ventana)
{
    // Tries 1, 2, 3 and so on until a name is free: with Query1 and Query2 taken, the result is
    // Query3.
    for (int n = 1;; ++n) {
        const QString nombre = QStringLiteral("Query%1").arg(n);
        // The window's object names are matched exactly and at any depth, the designer's data set
        // names without regard to case, so "QUERY1" in the designer also rules out Query1.
        bool usado = ventana.findChild<QObject*>(nombre) != nullptr;
        for (const qrd::TLayoutQuery* consulta : ventana.QRepDesigner1->DataSets())
            usado = usado || consulta->Name().compare(nombre, Qt::CaseInsensitive) == 0;
        if (!usado) return nombre;
    }
}

// The query is freed by the caller's pointer when it does not open.
std::unique_ptr<qrd::TLayoutQuery> FAbrirConsulta(const TRepFormDB& ventana, const QString& sentencia)
{
    auto consulta = std::make_unique<qrd::TLayoutQuery>();
    consulta->SQL() = QStringList{sentencia};
    consulta->SetDatabaseName(QString::fromLatin1(qrd::LayoutConnection));
    // Named before the designer takes the query, so the search for a free name does not meet the
    // query itself.
    consulta->SetName(FNombreConsulta(ventana));
    consulta->Open();
    return consulta;
}

// The band is created with the report as its owner; the caller gets a plain pointer to work with
// and must not delete it.
TQRDesignBand* FCrearBanda(TCustomQuickRep& reporte, const char* nombre, TQRBandType tipo, int alto)
{
    auto* banda = new TQRDesignBand(&reporte, tipo);
    banda->setObjectName(QString::fromLatin1(nombre));
    banda->SetHeight(alto);
    return banda;
}

QString FTituloColumna(const db::TDataSet& resultado, const QString& campo)
{
    const db::TField* field = resultado.FindField(campo);
    if (!field)
        throw Exception(QStringLiteral("La columna \"%1\" no está en el resultado de la última consulta; "
                                       "ejecute de nuevo la sentencia SQL.")
                            .arg(campo));
    return field->DisplayLabel();
}

} // namespace

void PVerificarSinParametros(const QString& sentencia)
{
    // Named parameters come from the parsed list; "?" marks are looked for among the tokens of
    // kind symbol, so a "?" inside a token of another kind does not count.
    const db::TSqlParams parametros(sentencia);
    bool marcas = false;
    for (const db::TSqlToken& token : db::SqlTokens(sentencia))
        marcas = marcas || (token.kind == db::TSqlToken::symbol && sentencia.at(token.start) == u'?');
    if (parametros.Names().isEmpty() && !marcas) return;
    // Names desde and hasta are shown as ":desde, :hasta"; a statement with only unnamed marks
    // shows "?".
    throw Exception(QStringLiteral("La sentencia SQL tiene parámetros (%1); el reporte necesita una "
                                   "sentencia sin parámetros.")
                        .arg(marcas && parametros.Names().isEmpty()
                                 ? QStringLiteral("?")
                                 : QLatin1Char(':') + parametros.Names().join(QStringLiteral(", :"))));
}

void FormarDisenoAutomatico(TRepFormDB& ventana, const QString& sentencia, const db::TDataSet& resultado)
{
    // The order matters: parameters are refused and the new query is opened before the sample page
    // is cleared, so a statement that fails there leaves the page as it was.
    PVerificarSinParametros(sentencia);
    // Ownership passes to the designer here; the plain pointer stays in use below.
    qrd::TLayoutQuery* consulta = ventana.QRepDesigner1->AddDataSet(FAbrirConsulta(ventana, sentencia));
    auto* fuente = new db::TDataSource(&ventana);
    fuente->SetDataSet(consulta);
    consulta->CreateFields();
    const QStringList campos = consulta->FieldNames();

    qrd::ClearReportForm(&ventana, false);
    TDesignQuickReport& reporte = *ventana.QuickReport;
    reporte.Page().SetOrientation(poLandscape);
    try {
        reporte.Page().SetColumns(1);
        reporte.Page().SetColumnSpace(0);
    } catch (const std::exception&) {
        // The layout prints in one column whatever these say.
    }
    reporte.SetDataSet(consulta);

    TQRDesignBand* detalle = FCrearBanda(reporte, "BandaDetalle", rbDetail, kAltoDetalle);
    detalle->SetForceNewPage(false);
    const int n = static_cast<int>(campos.size());
    // The guard avoids dividing by zero when there are no columns. Division drops the remainder: a
    // width of 718 over 4 columns gives 179 each and leaves 2 pixels unused at the right.
    const int ancho = n > 0 ? detalle->Width() / n : 0;
    std::vector<TQRDesignDBText*> textos;
    for (int i = 0; i < n; ++i) {
        auto* texto = new TQRDesignDBText(detalle);
        texto->setObjectName(qrd::UniqueName(reporte, qrd::NamePrefix(qrd::TDesignState::DBText)));
        texto->SetAutoSize(false);
        // With columns 179 wide, the third field starts at 363 and is 174 wide, ending at 537
        // where the fourth column begins. Vertically (26 - 17) / 2 puts it 4 pixels down.
        texto->SetBounds(ancho * i + kMargenCampo, (kAltoDetalle - kAltoCampo) / 2, ancho - kMargenCampo,
                         kAltoCampo);
        texto->SetDataSet(consulta);
        texto->SetDataField(campos[i]);
        textos.push_back(texto);
    }

    TQRDesignBand* titulo = FCrearBanda(reporte, "TituloPagina", rbPageHeader, kAltoTitulo);
    // Each caption copies left and width from its detail field, so both stay in line.
    for (const TQRDesignDBText* texto : textos) {
        auto* etiqueta = new TQRDesignLabel(titulo);
        etiqueta->setObjectName(qrd::UniqueName(reporte, qrd::NamePrefix(qrd::TDesignState::Label)));
        etiqueta->SetAutoSize(false);
        etiqueta->SetBounds(texto->Left(), kTopeTitulo, texto->Width(), etiqueta->Height());
        // The caption comes from the result already run, not from the new query; a column missing
        // there raises and ends the layout.
        etiqueta->SetCaption(FTituloColumna(resultado, texto->DataField()));
    }

    FCrearBanda(reporte, "PiePagina", rbPageFooter, kAltoPie);
    FCrearBanda(reporte, "Sumario", rbSummary, kAltoSumario);
    reporte.SetDataSet(consulta);
    // The layout is handed over with its query open.
    if (!consulta->Active()) consulta->Open();
    ventana.QRepDesigner1->RedrawSelection();
}

} // namespace layouts
