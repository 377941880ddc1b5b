// The report catalogue, opening a report, the result query's every open and the result grid.
#include "catalogue/UGnRepor.h"

#include "common/Iconos.h"
#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/Query.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace
{

// Opens catalogue entries and presents their statement, captions and result. A double click in the
// tree reaches NVDBTree2DblClick, which copies the entry from QryRmenu into the SQL box and the
// field list, opens Query1 once with a false condition to learn its fields, and sets up DBQbe1
// with that statement. PCrearCatalogo connects Query1's AfterOpen to Query1AfterOpen, which labels
// the columns and refreshes the SQL box and the row count. The captions in gTitulos match result
// columns by position, so those beyond the current report's are cleared.
enum Pestana { kCampos = 0, kDatos = 1, kSql = 2 };

// Text without the blanks, line breaks and other control characters at its ends.
QString sinControlesEnLosExtremos(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    // Anything up to the blank's code counts, so "\r\n select 1 \t" becomes "select 1"; a text of
    // nothing else ends with both indexes equal and gives an empty result.
    while (inicio < fin && texto[inicio].unicode() <= ' ')
        ++inicio;
    while (fin > inicio && texto[fin - 1].unicode() <= ' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

// The pieces between commas, empty ones included; nothing for an empty text.
QStringList piezas(const QString& texto)
{
    // Empty pieces keep later ones in place: "a,,b" gives three, so the third caption still meets
    // the third column.
    return texto.isEmpty() ? QStringList() : texto.split(QLatin1Char(','));
}

QString campoDe(const db::TDataSet& ds, const char* nombre)
{
    // A closed or empty set gives an empty text, so callers can read the current entry without
    // checking first.
    if (!ds.Active() || ds.IsEmpty()) return QString();
    return ds.FieldByName(QLatin1String(nombre))->AsString();
}

} // namespace

// Captions left past the current report's would name another report's columns.
void TFrmGnRepor::PLimpiarTitulos(qsizetype desde)
{
    // With desde at 2 the first two captions stay; with the default every one is cleared.
    for (auto i = static_cast<size_t>(desde); i < gTitulos.size(); ++i)
        gTitulos[i].clear();
}

void TFrmGnRepor::PCrearCatalogo()
{
    NVDBTree2->CampoLlave = QStringLiteral("cod_menu");
    NVDBTree2->CampoBusqueda = QStringLiteral("acu_menu");
    NVDBTree2->CampoDespliegue = QStringLiteral("nom_menu");
    NVDBTree2->ImagenRama = iconos::Icono(iconos::Glifo::Carpeta);
    NVDBTree2->ImagenHoja = iconos::Icono(iconos::Glifo::Reporte);
    NVDBTree2->SetDataSource(DataSource3);
    NVDBTree2->OnClick = [this] { NVDBTree2Click(); };
    NVDBTree2->OnDblClick = [this] { NVDBTree2DblClick(); };
    DBQbe1->SetDataset(Query1.get());
    DBQbe1->Tag = 1;
    Query1->AfterOpen = [this](db::TDataSet*) { Query1AfterOpen(); };
    connect(DBGFrm, &QAbstractItemView::doubleClicked, this, [this] { DBGFrmDblClick(); });
    const std::pair<QAction*, void (TFrmGnRepor::*)()> acciones[] = {
        {ActReportNuevo, &TFrmGnRepor::ActReportNuevoExecute},
        {ActQBE, &TFrmGnRepor::ActQBEExecute},
        {ActTabla, &TFrmGnRepor::ActTablaExecute},
        {ActEjecutarSQL, &TFrmGnRepor::ActEjecutarSQLExecute},
        {ActNuevoSQL, &TFrmGnRepor::ActNuevoSQLExecute}};
    // The method pointer is copied into the lambda because the local table is gone by the time an
    // action fires.
    for (const auto& [accion, manejador] : acciones)
        connect(accion, &QAction::triggered, this, [this, manejador = manejador] { (this->*manejador)(); });
}

void TFrmGnRepor::PMostrarPestana(int indice)
{
    if (PgCDatos->isTabVisible(indice)) PgCDatos->setCurrentIndex(indice);
}

QStringList TFrmGnRepor::FLineasMemo() const
{
    const QString texto = MemoSQL->toPlainText();
    // Splitting an empty text would give one empty line; no lines at all lets NVDBTree2DblClick
    // tell that there is no statement.
    return texto.isEmpty() ? QStringList() : texto.split(QLatin1Char('\n'));
}

QString TFrmGnRepor::FUnirLineas(const QStringList& lineas)
{
    QString unidas;
    for (const QString& linea : lineas)
        unidas += QLatin1Char(' ') + linea;
    return unidas;
}

void TFrmGnRepor::NVDBTree2Click()
{
    PMostrarPestana(kCampos);
}

void TFrmGnRepor::NVDBTree2DblClick()
{
    // These stay off while the entry loads. DBQbe1 is enabled again at the end, and
    // PHabilitarPlantillas enables at most one of the two template actions.
    DBQbe1->setEnabled(false);
    ActCombiWord->setEnabled(false);
    ActOpenDiseno->setEnabled(false);
    PMostrarPestana(kCampos);
    const QString nomCamp = campoDe(*QryRmenu, "nom_camp");
    // Only an entry of type "C" replaces the SQL box and the captions; for another type, the text
    // already in the box goes through the steps below.
    if (campoDe(*QryRmenu, "tip_opci") == QLatin1String("C")) {
        MemoSQL->clear();
        MemoSQL->setPlainText(sinControlesEnLosExtremos(campoDe(*QryRmenu, "sql_dato")));
        ListBox1->Clear();
        const QStringList titulos = piezas(nomCamp);
        for (qsizetype k = 0; k < titulos.size(); ++k) {
            ListBox1->addItem(titulos[k]);
            // Captions beyond the size of gTitulos are still listed but label no column.
            if (k < static_cast<qsizetype>(gTitulos.size())) gTitulos[static_cast<size_t>(k)] = titulos[k];
        }
        PLimpiarTitulos(titulos.size());
        if (!titulos.isEmpty()) ListBox1->Codigos = piezas(campoDe(*QryRmenu, "nom_codi"));
    }
    PHabilitarPlantillas();
    const QString unidas = FUnirLineas(FLineasMemo());
    if (!unidas.isEmpty()) {
        // Kept in a local because the open below fires Query1AfterOpen, which rewrites the SQL
        // box.
        const QString sentencia = MemoSQL->toPlainText();
        Query1->Close();
        Query1->SQL().clear();
        Query1->SQL() << sentencia;
        // The word is searched anywhere in the statement, in either case. "select * from gn_relac"
        // gives Tag 0 and, with Application's Tag at 0, the condition "where 1=0"; a statement
        // that already has a WHERE gets "and 1=0".
        DBQbe1->Tag = unidas.toUpper().contains(QLatin1String("WHERE")) ? 1 : 0;
        const QString falsa = Application->Tag() != 0 || DBQbe1->Tag == 1 ? QStringLiteral("and 1=0")
                                                                          : QStringLiteral("where 1=0");
        // Before a trailing ORDER BY (or GROUP BY ...), where a condition still belongs to the WHERE.
        Query1->SQL() = QStringList{qbe::ConLinea(sentencia, falsa)};
        Query1->Open();
        for (int i = 0; i < Query1->FieldCount() && i < static_cast<int>(gTitulos.size()); ++i)
            Query1->Fields(i)->SetDisplayLabel(gTitulos[static_cast<size_t>(i)]);
        Query1->Close();
        // The statement without the false condition goes back into the query, so its next open can
        // return rows.
        Query1->SQL() = QStringList{sentencia};
        DBQbe1->Inicializar(false);
        PFormatoFechaQbe();
        DBQbe1->Nquery(falsa);
        // An entry without captions has nothing to show in the field list, so its SQL page is
        // brought forward instead.
        PMostrarPestana(nomCamp.isEmpty() ? kSql : kCampos);
    }
    DBQbe1->setEnabled(true);
    PHabilitarSentencia();
}

// The actions that work on the current statement, once one is opened, generated or run.
void TFrmGnRepor::PHabilitarSentencia()
{
    // Design and wizard need the permission to modify; the chart needs none.
    const bool modifica = gPermisos.Modificar.Concedido();
    ActDesign->setEnabled(modifica);
    ActShazam->setEnabled(modifica);
    ActNuevaGrafica->setEnabled(true);
}

void TFrmGnRepor::Query1AfterOpen()
{
    // Columns past the end of gTitulos get an empty label, which replaces one left from before.
    for (int i = 0; i < Query1->FieldCount(); ++i)
        Query1->Fields(i)->SetDisplayLabel(
            i < static_cast<int>(gTitulos.size()) ? gTitulos[static_cast<size_t>(i)] : QString());
    MemoSQL->setPlainText(Query1->StatementText());
    Panel4->setText(QString::number(Query1->RecordCount()));
}

void TFrmGnRepor::PFormatoFechaQbe()
{
    // The default format, kept when textos.ini is missing or its FechaQBE section has no value for
    // the connection's driver name.
    DBQbe1->FormatoFecha = QStringLiteral("yyyy/mm/dd");
    const TIniFile textos(vcl::LocalPath(QStringLiteral("c:\\Nuvrel\\Version\\textos.ini")));
    if (!textos.Exists()) return;
    const QString formato =
        ValueOfName(textos.ReadSectionValues(QStringLiteral("FechaQBE")), Dtbnuvrel->DriverName());
    if (!formato.isEmpty()) DBQbe1->FormatoFecha = formato;
}

void TFrmGnRepor::PHabilitarPlantillas()
{
    // A Word template takes precedence: an entry with both columns filled enables only
    // ActCombiWord. Nothing is disabled here, so the caller must have turned both actions off.
    if (!campoDe(*QryRmenu, "pla_word").trimmed().isEmpty()) {
        ActCombiWord->setEnabled(true);
        return;
    }
    if (!campoDe(*QryRmenu, "pla_exce").trimmed().isEmpty()) ActOpenDiseno->setEnabled(true);
}

void TFrmGnRepor::ActReportNuevoExecute()
{
    for (QAction* accion : {ActDesign, ActNuevaGrafica, ActShazam, ActCombiWord, ActOpenDiseno})
        accion->setEnabled(false);
    DBQbe1->setEnabled(false);
    PMostrarPestana(kCampos);
    ListBox1->Clear();
    MemoSQL->clear();
    PLimpiarTitulos();
    Query1->Close();
}

void TFrmGnRepor::DBGFrmDblClick()
{
    if (ActGenerarReport->isEnabled()) ActGenerarReport->trigger();
}

void TFrmGnRepor::ActQBEExecute()
{
    DBQbe1->Click();
}

void TFrmGnRepor::ActTablaExecute()
{
    // isHidden tells whether the panel itself was hidden, even while its window is not on screen;
    // isVisible would depend on the parents too.
    ScBFrm->setHidden(!ScBFrm->isHidden());
}
