/*
 * Runs a modal window with two pages that share one set of columns but keep separate data. On the
 * export page the query by example reads the local table into QryMenuR, and SBExportarClick writes
 * those rows to a file. On the import page SpeedButton2Click must come first: it reads a file into
 * TblExportar for the grid and into filasArchivo_ for the write, and then enables
 * SpeedButton1Click, which appends the rows to the local table. Handlers refuse by throwing
 * Exception, which the click connections run inside vcl::Guarded. PExportar and PImportar choose
 * the page and block until the window closes.
 */
#include "exchange/UGExpImp.h"

#include "common/TablasLocales.h"
#include "exchange/Intercambio.h"
#include "exchange/QbeLocal.h"
#include "platform/db/DBControls.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/files/Table.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

QString gArchivoImportar;
// Set by the constructor and cleared by the destructor, so it is null while no window exists.
TFrmExport* FrmExport = nullptr;

namespace
{

// The values are indexes into NtBkExportar, so they must follow the order in which the constructor
// adds the pages.
enum Pagina { kExportar = 0, kImportar = 1 };

// Matched to the table's columns by position alone: a column added or moved in FCamposTablaRMenu
// needs the same change here. The texts are UTF-8 because of their accents.
const char* const kEtiquetas[] = {"Código",
                                  "Tipo",
                                  "Nombre",
                                  "Acumula",
                                  "Sql",
                                  "Nombre Campos",
                                  "Códigos Campos",
                                  "Plantilla de Word",
                                  "Archivo Datos Word"};

QStringList etiquetas()
{
    QStringList lista;
    for (const char* etiqueta : kEtiquetas)
        lista << QString::fromUtf8(etiqueta);
    return lista;
}

// Kinds other than Float and Memo are held as strings.
db::TFieldType tipoDe(files::Kind kind)
{
    switch (kind) {
    case files::Kind::Float:
        return db::TFieldType::ftFloat;
    case files::Kind::Memo:
        return db::TFieldType::ftMemo;
    default:
        return db::TFieldType::ftString;
    }
}

QToolButton* boton(QWidget* parent, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolTip(ayuda);
    return b;
}

db::TDBGrid* rejilla(QWidget* parent, const char* nombre, db::TDataSource* fuente)
{
    auto* grid = new db::TDBGrid(parent);
    grid->setObjectName(QLatin1String(nombre));
    grid->SetDataSource(fuente);
    return grid;
}

// The save dialog's default extension.
QString conExtension(const QString& archivo)
{
    return QFileInfo(archivo).suffix().isEmpty() ? archivo + QStringLiteral(".dbf") : archivo;
}

// Reads the set by row and column number, so the values come out in field order, as the file
// writer receives them.
QList<files::Row> filasDe(const db::TDataSet& dataSet)
{
    QList<files::Row> filas;
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        files::Row fila;
        for (int c = 0; c < dataSet.FieldCount(); ++c)
            fila << dataSet.ValueAt(r, c);
        filas << fila;
    }
    return filas;
}

// Active is tested first, so a set that was not opened yet, or was closed after an import, counts
// as having no rows.
bool conFilas(const db::TDataSet& dataSet)
{
    return dataSet.Active() && !dataSet.IsEmpty();
}

} // namespace

TFrmExport::TFrmExport(QWidget* owner) : TForm(owner, Qt::Tool)
{
    FrmExport = this;
    setObjectName(QStringLiteral("FrmExport"));
    QryMenuR = std::make_unique<db::TMemoryDataSet>();
    QryMenuR->SetName(QStringLiteral("QryMenuR"));
    TblExportar = std::make_unique<db::TMemoryDataSet>();
    TblExportar->SetName(QStringLiteral("TblExportar"));
    PDefinirCampos(QryMenuR.get());
    PDefinirCampos(TblExportar.get());
    DtsMenuRExport = new db::TDataSource(this);
    DtsMenuRExport->setObjectName(QStringLiteral("DtsMenuRExport"));
    DtsMenuRImport = new db::TDataSource(this);
    DtsMenuRImport->setObjectName(QStringLiteral("DtsMenuRImport"));
    // The import grid stays bound to this set for the window's life, while DtsMenuRExport is bound
    // again each time a page is shown.
    DtsMenuRImport->SetDataSet(TblExportar.get());
    Exportar = new vcl::TSaveDialog(this);
    Exportar->setObjectName(QStringLiteral("Exportar"));
    Importar = new vcl::TOpenDialog(this);
    Importar->setObjectName(QStringLiteral("Importar"));

    auto* layout = new QVBoxLayout(this);
    NtBkExportar = new QStackedWidget(this);
    NtBkExportar->setObjectName(QStringLiteral("NtBkExportar"));
    layout->addWidget(NtBkExportar);

    auto* exportar = new QWidget(NtBkExportar);
    exportar->setAccessibleName(QStringLiteral("Exportar"));
    auto* columnaE = new QVBoxLayout(exportar);
    auto* botonesE = new QHBoxLayout;
    NVDBQbe1 = new TQbeLocal(exportar);
    NVDBQbe1->setObjectName(QStringLiteral("NVDBQbe1"));
    SBExportar =
        boton(exportar, "SBExportar", QStringLiteral("Exportar"), QStringLiteral("Exportar Reportes"));
    botonesE->addWidget(NVDBQbe1);
    botonesE->addWidget(SBExportar);
    botonesE->addStretch(1);
    columnaE->addLayout(botonesE);
    DBGrid1 = rejilla(exportar, "DBGrid1", DtsMenuRExport);
    columnaE->addWidget(DBGrid1, 1);
    NtBkExportar->addWidget(exportar);

    auto* importar = new QWidget(NtBkExportar);
    importar->setAccessibleName(QStringLiteral("Importar"));
    auto* columnaI = new QVBoxLayout(importar);
    auto* botonesI = new QHBoxLayout;
    SpeedButton2 =
        boton(importar, "SpeedButton2", QStringLiteral("Archivo"), QStringLiteral("Archivo a Importar"));
    SpeedButton1 =
        boton(importar, "SpeedButton1", QStringLiteral("Importar"), QStringLiteral("Importar Reportes"));
    // Stays disabled until a file has been read completely.
    SpeedButton1->setEnabled(false);
    botonesI->addWidget(SpeedButton2);
    botonesI->addWidget(SpeedButton1);
    botonesI->addStretch(1);
    columnaI->addLayout(botonesI);
    DBGrid2 = rejilla(importar, "DBGrid2", DtsMenuRImport);
    columnaI->addWidget(DBGrid2, 1);
    NtBkExportar->addWidget(importar);

    // A plain pointer: the window owns the set, and the button fills and opens it at each run.
    NVDBQbe1->Dataset = QryMenuR.get();
    NVDBQbe1->Columnas = FCamposTablaRMenu();
    NVDBQbe1->Etiquetas = etiquetas();
    NVDBQbe1->ExcluirCampos = {QStringLiteral("Sql_dato"), QStringLiteral("Nom_camp"),
                               QStringLiteral("Nom_codi")};
    // Carpeta is read when a query runs, not here, so it does not matter that FormCreate sets it
    // further down. Each run also reads the table afresh and so sees rows imported meanwhile.
    NVDBQbe1->Filas = [this] { return intercambio::FLeerTablaLocal(Carpeta); };

    // Qt does not support exceptions that leave a slot, and these handlers throw to refuse an
    // action, so each call goes through vcl::Guarded.
    const auto manejar = [this](QToolButton* b, void (TFrmExport::*manejador)()) {
        connect(b, &QToolButton::clicked, this,
                [this, manejador] { vcl::Guarded([&] { (this->*manejador)(); }); });
    };
    manejar(SBExportar, &TFrmExport::SBExportarClick);
    manejar(SpeedButton2, &TFrmExport::SpeedButton2Click);
    manejar(SpeedButton1, &TFrmExport::SpeedButton1Click);
    // The hidden columns and their order are applied again at each data event, as the header has
    // its full number of sections only once the set's fields are known to the grid.
    for (db::TDBGrid* grid : {DBGrid1, DBGrid2})
        connect(grid->DataSource(), &db::TDataSource::dataEvent, this,
                [this, grid] { PColumnasRejilla(grid); });
    resize(560, 360);
    FormCreate();
}

TFrmExport::~TFrmExport()
{
    // A newer window may have taken the pointer over; only the window it still names clears it.
    if (FrmExport == this) FrmExport = nullptr;
    // The data sources are children of the window and are deleted by its base class, after the
    // members QryMenuR and TblExportar are gone. Detaching them here keeps them from holding
    // pointers to destroyed sets.
    DtsMenuRExport->SetDataSet(nullptr);
    DtsMenuRImport->SetDataSet(nullptr);
}

void TFrmExport::PDefinirCampos(db::TMemoryDataSet* dataSet)
{
    for (const files::FieldDef& campo : FCamposTablaRMenu())
        dataSet->AddFieldDef(campo.name, tipoDe(campo.kind), campo.size);
    // Labels are given at each opening, once the fields exist. The loop stops at the shorter of
    // the two lists, so a difference in length cannot index past either.
    dataSet->AfterOpen = [](db::TDataSet* ds) {
        const QStringList lista = etiquetas();
        for (int i = 0; i < ds->FieldCount() && i < lista.size(); ++i)
            ds->Fields(i)->SetDisplayLabel(lista.at(i));
    };
}

// The grids show Cod_menu, Nom_menu, Tip_opci, Acu_menu, Plan_word and Plan_exce.
void TFrmExport::PColumnasRejilla(db::TDBGrid* grid)
{
    QHeaderView* cabecera = grid->horizontalHeader();
    // With another number of sections the fixed indexes below could name columns that do not
    // exist, so nothing is touched until the header is complete.
    if (cabecera->count() != FCamposTablaRMenu().size()) return;
    // Logical positions of the long texts labelled Sql, Nombre Campos and Códigos Campos.
    for (int memo : {4, 5, 6})
        grid->setColumnHidden(memo, true);
    // Puts Nombre straight after Código: the visual order 0, 1, 2, 3 becomes 0, 2, 1, 3. Logical
    // indexes do not change, and the test makes repeated calls harmless, since a second move is
    // not made.
    if (cabecera->visualIndex(2) != 1) cabecera->moveSection(cabecera->visualIndex(2), 1);
}

QString TFrmExport::PaginaActual() const
{
    // The page names are the accessible names set in the constructor, so changing those changes
    // this result.
    return NtBkExportar->currentWidget()->accessibleName();
}

void TFrmExport::FormCreate()
{
    Exportar->Title = QStringLiteral("Guardar Archivo Exportacion Como");
    Exportar->Filter = QStringLiteral("Tablas Dbase|*.dbf");
    const QString inicial = vcl::LocalPath(QStringLiteral("c:\\nuvrel\\gr\\bin"));
    // The dialog gets this starting folder only where it exists.
    if (QFileInfo(inicial).isDir()) Exportar->FileName = QDir(inicial).filePath(QString());
    Importar->Filter = QStringLiteral("Tablas Dbase|*.dbf");
    Importar->DefaultExt = QStringLiteral("dbf");
    Carpeta = FCarpetaLocal();
}

void TFrmExport::PMostrar(int pagina, const QString& titulo)
{
    // Everything is prepared before ShowModal, which returns only when the window closes.
    gArchivoImportar.clear();
    NtBkExportar->setCurrentIndex(pagina);
    setWindowTitle(titulo);
    ShowModal();
}

void TFrmExport::PExportar()
{
    DtsMenuRExport->SetDataSet(QryMenuR.get());
    PMostrar(kExportar, QStringLiteral("NUVREL Report - Exportar"));
}

void TFrmExport::PImportar()
{
    // Both sources show the file's rows in this mode. Rows of an earlier file may still be in the
    // set, but the disabled button makes the user choose a file again before importing.
    DtsMenuRExport->SetDataSet(TblExportar.get());
    SpeedButton1->setEnabled(false);
    PMostrar(kImportar, QStringLiteral("NUVREL Report - Importar"));
}

void TFrmExport::SBExportarClick()
{
    if (!conFilas(*QryMenuR)) throw Exception(QStringLiteral("No Hay Registro Para Exportar."));
    if (!Exportar->Execute() || Exportar->FileName.isEmpty()) return;
    const QString archivo = conExtension(Exportar->FileName);
    // The test uses the completed name: for a typed "datos" it looks for "datos.dbf", the file
    // that would be overwritten. An answer other than Yes leaves that file alone.
    if (QFileInfo::exists(archivo) && MessageDlg(archivo + QStringLiteral("Ya Existe. Desea Reemplazarlo."),
                                                 mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    {
        // The block ends the wait cursor before the message appears.
        const TWaitCursor espera;
        intercambio::PEscribirArchivo(archivo, filasDe(*QryMenuR));
    }
    ShowMessage(QStringLiteral("     Reportes Exportados !     "));
}

void TFrmExport::SpeedButton2Click()
{
    // Cancelling keeps the rows on view but blocks their import.
    if (!Importar->Execute()) {
        SpeedButton1->setEnabled(false);
        return;
    }
    if (Importar->FileName.isEmpty()) {
        gArchivoImportar.clear();
        SpeedButton1->setEnabled(false);
        throw Exception(QStringLiteral("Archivo No Válido."));
    }
    gArchivoImportar = Importar->FileName;
    // The old rows are dropped and the button disabled before the file is read. If FLeerArchivo
    // throws, nothing of the earlier file can be imported under the new name.
    TblExportar->Close();
    filasArchivo_.clear();
    SpeedButton1->setEnabled(false);
    const QList<files::Row> filas = intercambio::FLeerArchivo(gArchivoImportar);
    TblExportar->CreateDataSet();
    for (const files::Row& fila : filas)
        TblExportar->AppendRecord(fila);
    TblExportar->First();
    // Kept, and the button enabled, only after the whole file has reached the grid.
    filasArchivo_ = filas;
    SpeedButton1->setEnabled(true);
}

void TFrmExport::SpeedButton1Click()
{
    if (!conFilas(*TblExportar)) throw Exception(QStringLiteral("No Hay Registro Para Importar."));
    // The local table is read again at this moment, so codes added since the file was chosen are
    // also compared. One repeated code stops the import before a row is written.
    const std::optional<QVariant> repetido =
        intercambio::FCodigoRepetido(intercambio::FLeerTablaLocal(Carpeta), filasArchivo_);
    if (repetido) throw Exception(intercambio::FMensajeCodigoRepetido(*repetido));
    {
        const TWaitCursor espera;
        intercambio::PAgregarTablaLocal(Carpeta, filasArchivo_);
    }
    // Closing the set makes a second click end at the check for rows above instead of adding the
    // same rows again.
    TblExportar->Close();
    filasArchivo_.clear();
    ShowMessage(QStringLiteral("     Reportes Importados !     "));
}
