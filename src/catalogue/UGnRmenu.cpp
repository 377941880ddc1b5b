/*
 * Lets the user browse and edit the rows of GN_RMENU through one live query, QrMenu, seen either
 * as a grid or as a form stacked over it. The constructor builds the query and its data source
 * first, then the controls bound to them, and hooks up the events last, because the handlers touch
 * those controls. From then on the query's events drive the window: a new row gets default values,
 * scrolling adapts the file group, and posting stamps the user and the server's time. On Oracle an
 * insert or edit also opens a transaction, which the post commits and the cancel rolls back.
 * Closing the window reopens the report window's own catalogue query, so that it reads the
 * changes.
 */
#include "catalogue/UGnRmenu.h"

#include "catalogue/UGnRepor.h"
#include "common/Iconos.h"
#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/DBEdits.h"
#include "platform/db/Errors.h"
#include "platform/db/LiveQuery.h"
#include "platform/suite/NvDBQbe.h"
#include "platform/suite/NvNavegador.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the form constructed last; it is null before the first one and again once that one is
// destroyed.
TFrmLocal* FrmLocal = nullptr;

namespace
{

const QString kTituloWord = QStringLiteral("  Configuración Word  ");
// Shared by crearArchivos, which creates the label, and mostrarArchivos, which sets its text
// again.
const QString kPlantilla = QStringLiteral("Plantilla :");

// The grid's order of the fields, with their labels.
struct TCampoMenu {
    // Looked up with FindField, so a column the result lacks is skipped instead of raising an
    // error.
    const char* nombre;
    // Null leaves the field's label as it is. The text is read back as UTF-8, which the accented
    // labels depend on.
    const char* etiqueta;
};
// A field's place here is its place in the grid, counting only the fields found: COD_MENU is
// fourth and lands at position 3, or at 2 if one of the three before it is absent.
const TCampoMenu kCampos[] = {
    {"ACT_USUA", nullptr},   {"ACT_ESTA", nullptr},  {"ACT_HORA", nullptr},
    {"COD_MENU", "Código"},  {"TIP_OPCI", "Opción"}, {"NOM_MENU", "Nombre"},
    {"ACU_MENU", "Acumula"}, {"SQL_DATO", "SQL"},    {"NOM_CAMP", "Nombres de Campos"},
    {"NOM_CODI", nullptr},   {"PLA_WORD", nullptr},  {"PLA_EXCE", nullptr},
};

// Both states count as editing, since a new row is as open to changes as an existing one. The
// memos, the file pickers and the stamping depend on this test.
bool editando(const db::TDataSet& dataSet)
{
    return dataSet.State() == db::TDataSetState::dsEdit || dataSet.State() == db::TDataSetState::dsInsert;
}

// The parent owns the button. The hint serves as tooltip and as status text; the two file pickers
// pass an empty one.
QToolButton* boton(QWidget* parent, const char* nombre, const QIcon& icono, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setIcon(icono);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

// Binds a new control to one column and hands it back with its own type, so that creation, binding
// and assignment to the member fit in one expression. Any type with these three setters will do.
template <typename Control>
Control* enlazado(Control* control, const char* nombre, db::TDataSource* fuente, const char* campo)
{
    control->setObjectName(QLatin1String(nombre));
    control->SetDataSource(fuente);
    control->SetDataField(QLatin1String(campo));
    return control;
}

} // namespace

// The order matters: DsMenu must exist before crearBarra and crearForma bind controls to it, and
// FormCreate comes last because it uses both the query and the finished controls.
TFrmLocal::TFrmLocal(QWidget* parent) : TForm(parent), QrMenu(std::make_unique<db::TLiveQuery>())
{
    FrmLocal = this;
    setObjectName(QStringLiteral("FrmLocal"));
    setWindowTitle(QStringLiteral("Reportes Locales"));
    // Borrowed from the report window, not owned. Without that window it stays null: esOracle then
    // answers false, and FechaServidor throws because no driver name means no date statement.
    Dtbnuvrel = FrmGnRepor ? FrmGnRepor->Dtbnuvrel.get() : nullptr;
    QrMenu->SetName(QStringLiteral("QrMenu"));
    QrMenu->SetDatabaseName(QStringLiteral("DBNuvrel"));
    QrMenu->SQL() << QStringLiteral("SELECT * FROM GN_RMENU") << QStringLiteral(" ");
    DsMenu = new db::TDataSource(this);
    DsMenu->setObjectName(QStringLiteral("DsMenu"));
    DsMenu->SetDataSet(QrMenu.get());
    ODFile = new vcl::TOpenDialog(this);
    ODFile->setObjectName(QStringLiteral("ODFile"));
    ODFile->DefaultExt = QStringLiteral("Doc");

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    crearBarra();
    principal->addWidget(DBNavigator->parentWidget());
    auto* vistas = new QWidget(this);
    auto* apiladas = new QGridLayout(vistas);
    apiladas->setContentsMargins(0, 0, 0, 0);
    DBGFrm = new db::TDBGrid(vistas);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->SetDataSource(DsMenu);
    // The grid starts hidden behind the form, so it must not take the keyboard focus;
    // SpeedButton1Click gives it back when the form goes away.
    DBGFrm->setFocusPolicy(Qt::NoFocus);
    // Every new set of rows resets the columns to the table's order.
    connect(DBGFrm->Model(), &QAbstractItemModel::modelReset, this, [this] { ordenarColumnas(); });
    ScbFrm = new QScrollArea(vistas);
    ScbFrm->setObjectName(QStringLiteral("ScbFrm"));
    ScbFrm->setWidgetResizable(true);
    ScbFrm->setWidget(crearForma());
    apiladas->addWidget(DBGFrm, 0, 0);
    apiladas->addWidget(ScbFrm, 0, 0);
    // Grid and form share cell (0, 0) of the layout, so the stacking order decides which one is
    // seen; the form starts on top.
    ScbFrm->raise();
    principal->addWidget(vistas, 1);
    resize(640, 480);
    // Subtracting the window's own centre turns the screen's centre into a top-left corner. With a
    // free area of 1920 by 1040 at the origin, (959, 519) minus (319, 239) puts a 640 by 480
    // window at (640, 280).
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());

    QrMenu->AfterOpen = [this](db::TDataSet*) { QrMenuAfterOpen(); };
    QrMenu->OnNewRecord = [this](db::TDataSet*) { QrMenuNewRecord(); };
    QrMenu->AfterScroll = [this](db::TDataSet*) { QrMenuAfterScroll(); };
    QrMenu->BeforePost = [this](db::TDataSet*) { QrMenuBeforePost(); };
    QrMenu->BeforeInsert = [this](db::TDataSet*) { QrMenuBeforeInsert(); };
    QrMenu->BeforeEdit = [this](db::TDataSet*) { QrMenuBeforeEdit(); };
    QrMenu->AfterPost = [this](db::TDataSet*) { QrMenuAfterPost(); };
    QrMenu->AfterCancel = [this](db::TDataSet*) { QrMenuAfterCancel(); };
    QrMenu->OnPostError = [this](db::TDataSet*, const EDatabaseError& error) { QrMenuWriteError(error); };
    // A refused delete goes through the same handler as a refused post, and so gets the same
    // message.
    QrMenu->OnDeleteError = QrMenu->OnPostError;
    DsMenu->OnStateChange = [this](db::TDataSource*) { DsMenuStateChange(); };
    FormCreate();
}

// QrMenu is a member and dies right after this body, while the child widgets and DsMenu live on
// until the base class destructor. Without the detachment they would still refer to a destroyed
// query in between.
TFrmLocal::~TFrmLocal()
{
    // The controls go before the query they show.
    DsMenu->SetDataSet(nullptr);
    // Another form built later has taken over the pointer, and it must not be cleared for that
    // one.
    if (FrmLocal == this) FrmLocal = nullptr;
}

// Leaves the panel without a member of its own; the constructor reaches it as the parent of
// DBNavigator to place it in the window.
void TFrmLocal::crearBarra()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* fila = new QHBoxLayout(panel);
    fila->setContentsMargins(2, 2, 2, 2);
    DBNavigator = new TNNavegador(panel);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->SetDataSource(DsMenu);
    NVDBQbe1 = new TNVDBQbe(panel);
    NVDBQbe1->setObjectName(QStringLiteral("NVDBQbe1"));
    iconos::PVestirBotonQbe(NVDBQbe1);
    SpeedButton1 = boton(panel, "SpeedButton1", style()->standardIcon(QStyle::SP_FileDialogListView),
                         QStringLiteral("Forma / Tabla"));
    SpeedButton6 =
        boton(panel, "SpeedButton6", iconos::Icono(iconos::Glifo::Ayuda), QStringLiteral("Ayuda"));
    fila->addWidget(DBNavigator);
    fila->addWidget(NVDBQbe1);
    fila->addWidget(SpeedButton1);
    fila->addWidget(SpeedButton6);
    fila->addStretch(1);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
}

// The widget is returned without a parent; the scroll area takes ownership of it in setWidget.
QWidget* TFrmLocal::crearForma()
{
    auto* forma = new QWidget;
    auto* rejilla = new QGridLayout(forma);
    const auto etiqueta = [forma](const QString& texto) { return new QLabel(texto, forma); };
    DBECodMenu = enlazado(new db::TDBEdit(forma), "DBECodMenu", DsMenu, "COD_MENU");
    DBENomMenu = enlazado(new db::TDBEdit(forma), "DBENomMenu", DsMenu, "NOM_MENU");
    DBEAcuMenu = enlazado(new db::TDBEdit(forma), "DBEAcuMenu", DsMenu, "ACU_MENU");
    rejilla->addWidget(etiqueta(QStringLiteral("Código")), 0, 0);
    rejilla->addWidget(DBECodMenu, 0, 1);
    rejilla->addWidget(etiqueta(QStringLiteral("Nombre ")), 1, 0);
    rejilla->addWidget(DBENomMenu, 1, 1);
    rejilla->addWidget(etiqueta(QStringLiteral("Acumula")), 2, 0);
    rejilla->addWidget(DBEAcuMenu, 2, 1);
    DBRTipOpci = new db::TDBRadioGroup(QStringLiteral(" Tipo de Menu "), forma);
    // The captions are paired by position with the stored values: "Menu" writes M and "Reporte"
    // writes C, the value QrMenuNewRecord starts with.
    DBRTipOpci->SetItems({QStringLiteral("Menu"), QStringLiteral("Reporte")},
                         {QStringLiteral("M"), QStringLiteral("C")}, 2);
    enlazado(DBRTipOpci, "DBRTipOpci", DsMenu, "TIP_OPCI");
    rejilla->addWidget(DBRTipOpci, 0, 2, 3, 1);

    PageControl1 = new QTabWidget(forma);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* hoja = new QWidget(PageControl1);
    auto* memos = new QGridLayout(hoja);
    DBMCampos = enlazado(new db::TDBMemo(hoja), "DBMCampos", DsMenu, "NOM_CAMP");
    DBMCodigos = enlazado(new db::TDBMemo(hoja), "DBMCodigos", DsMenu, "NOM_CODI");
    DBMSql = enlazado(new db::TDBMemo(hoja), "DBMSql", DsMenu, "SQL_DATO");
    memos->addWidget(new QLabel(QStringLiteral("Campos"), hoja), 0, 0);
    memos->addWidget(new QLabel(QStringLiteral("Códigos"), hoja), 0, 1);
    memos->addWidget(DBMCampos, 1, 0);
    memos->addWidget(DBMCodigos, 1, 1);
    memos->addWidget(new QLabel(QStringLiteral("SQL"), hoja), 2, 0, 1, 2);
    memos->addWidget(DBMSql, 3, 0, 1, 2);
    PageControl1->addTab(hoja, QStringLiteral("SQL"));
    rejilla->addWidget(PageControl1, 3, 0, 1, 3);
    rejilla->addWidget(crearArchivos(), 4, 0, 1, 3);
    // Spare width goes to the edits' column and spare height to the row of the memos, so that
    // enlarging the window enlarges the SQL text and not the gaps.
    rejilla->setColumnStretch(1, 1);
    rejilla->setRowStretch(3, 1);
    return forma;
}

// The group box is created without a parent and gets one when crearForma adds it to its layout.
QWidget* TFrmLocal::crearArchivos()
{
    GBFiles = new QGroupBox(kTituloWord);
    GBFiles->setObjectName(QStringLiteral("GBFiles"));
    auto* filas = new QGridLayout(GBFiles);
    LblPlan_word = new QLabel(kPlantilla, GBFiles);
    LblPlan_word->setObjectName(QStringLiteral("LblPlan_word"));
    DBEPlaWord = enlazado(new db::TDBEdit(GBFiles), "DBEPlaWord", DsMenu, "PLA_WORD");
    SBPlantilla = boton(GBFiles, "SBPlantilla", style()->standardIcon(QStyle::SP_DirOpenIcon), QString());
    LblPlan_exce = new QLabel(QStringLiteral("Datos :"), GBFiles);
    LblPlan_exce->setObjectName(QStringLiteral("LblPlan_exce"));
    DBEPlaExce = enlazado(new db::TDBEdit(GBFiles), "DBEPlaExce", DsMenu, "PLA_EXCE");
    SBDatos = boton(GBFiles, "SBDatos", style()->standardIcon(QStyle::SP_DirOpenIcon), QString());
    filas->addWidget(LblPlan_word, 0, 0);
    filas->addWidget(DBEPlaWord, 0, 1);
    filas->addWidget(SBPlantilla, 0, 2);
    filas->addWidget(LblPlan_exce, 1, 0);
    filas->addWidget(DBEPlaExce, 1, 1);
    filas->addWidget(SBDatos, 1, 2);
    connect(SBPlantilla, &QToolButton::clicked, this, [this] { SBPlantillaClick(); });
    connect(SBDatos, &QToolButton::clicked, this, [this] { SBDatosClick(); });
    return GBFiles;
}

// The two memos start disabled; DsMenuStateChange enables them while a row is being edited or
// inserted.
void TFrmLocal::FormCreate()
{
    NVDBQbe1->SetDataset(QrMenu.get());
    NVDBQbe1->Inicializar(false);
    DBMCodigos->setEnabled(false);
    DBMCampos->setEnabled(false);
}

// The base class closes the dialog first, and the refresh follows whatever the result was.
void TFrmLocal::done(int result)
{
    TForm::done(result);
    FormClose();
}

// Reopening makes QryRmenu read the table again. The Word merge takes its template and data file
// names from that query, so without this it would go on using the old ones.
void TFrmLocal::FormClose()
{
    if (!FrmGnRepor) return;
    FrmGnRepor->QryRmenu->Close();
    FrmGnRepor->QryRmenu->Open();
}

void TFrmLocal::SpeedButton1Click()
{
    // Flipped on each click together with the form's visibility, which keeps the two in step: the
    // grid accepts focus just while the form is hidden.
    DBGFrm->setFocusPolicy(DBGFrm->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : Qt::NoFocus);
    if (ScbFrm->isVisible()) {
        ScbFrm->hide();
        return;
    }
    ScbFrm->show();
    ScbFrm->setFocus();
}

void TFrmLocal::SpeedButton6Click()
{
    TFrmGnRepor::PAyudaModulo();
}

void TFrmLocal::DsMenuStateChange()
{
    const bool editable = editando(*QrMenu);
    DBMCodigos->setEnabled(editable);
    DBMCampos->setEnabled(editable);
}

// Sets the labels on each opening, before the columns are arranged. Both steps tolerate a result
// that lacks some of the columns.
void TFrmLocal::QrMenuAfterOpen()
{
    for (const TCampoMenu& campo : kCampos)
        if (db::TField* field = QrMenu->FindField(QLatin1String(campo.nombre)); field && campo.etiqueta)
            field->SetDisplayLabel(QString::fromUtf8(campo.etiqueta));
    ordenarColumnas();
}

// Places the columns from left to right, so a move never disturbs those already placed. If
// COD_MENU is field 0 and ACT_USUA field 1, the first step moves ACT_USUA from 1 to 0 and pushes
// COD_MENU to 1. Fields that kCampos does not name end up to the right.
void TFrmLocal::ordenarColumnas()
{
    // The model's reset signal calls this without checking that the query is open.
    if (!QrMenu->Active()) return;
    QHeaderView* cabecera = DBGFrm->horizontalHeader();
    int posicion = 0;
    // moveSection takes visual positions while a field knows its logical index, so the current
    // visual place is looked up afresh after each move.
    for (const TCampoMenu& campo : kCampos)
        if (const db::TField* field = QrMenu->FindField(QLatin1String(campo.nombre)))
            cabecera->moveSection(cabecera->visualIndex(field->Index()), posicion++);
}

// The template row is shown only when `plantilla` is true; the data row is always shown, and just
// its label changes.
void TFrmLocal::mostrarArchivos(const QString& titulo, bool plantilla, const QString& etiquetaDatos)
{
    GBFiles->setTitle(titulo);
    for (QWidget* control : {static_cast<QWidget*>(LblPlan_word), static_cast<QWidget*>(DBEPlaWord),
                             static_cast<QWidget*>(SBPlantilla)})
        control->setVisible(plantilla);
    LblPlan_word->setText(kPlantilla);
    LblPlan_exce->setText(etiquetaDatos);
    for (QWidget* control : {static_cast<QWidget*>(LblPlan_exce), static_cast<QWidget*>(DBEPlaExce),
                             static_cast<QWidget*>(SBDatos)})
        control->setVisible(true);
}

// Starts the row from the codes, titles and statement held in the global variables, as a report
// (C). Both file rows are shown because the new entry may use either kind of file.
void TFrmLocal::QrMenuNewRecord()
{
    QrMenu->FieldByName(QStringLiteral("NOM_CODI"))->SetAsString(gCodigosMenu);
    QrMenu->FieldByName(QStringLiteral("NOM_CAMP"))->SetAsString(gTitulosMenu);
    QrMenu->FieldByName(QStringLiteral("SQL_DATO"))->SetAsString(gSqlMenu);
    QrMenu->FieldByName(QStringLiteral("TIP_OPCI"))->SetAsString(QStringLiteral("C"));
    mostrarArchivos(QStringLiteral("  Detalle  "), true, QStringLiteral("Datos ó Diseño:"));
}

void TFrmLocal::QrMenuAfterScroll()
{
    // While inserting, the group keeps the look QrMenuNewRecord gave it; the file columns of a new
    // row would say nothing useful yet.
    if (QrMenu->IsEmpty() || QrMenu->State() == db::TDataSetState::dsInsert) return;
    // PLA_WORD is tested first because a Word report may fill both columns. PLA_EXCE means a
    // report design only when there is no template, and then the template row is hidden.
    if (!QrMenu->FieldByName(QStringLiteral("PLA_WORD"))->IsNull()) {
        mostrarArchivos(kTituloWord, true, QStringLiteral("Datos :"));
        return;
    }
    if (!QrMenu->FieldByName(QStringLiteral("PLA_EXCE"))->IsNull())
        mostrarArchivos(QStringLiteral("  Configuración del Reporte  "), false, QStringLiteral("Diseño:"));
}

// Nothing changes if the dialog is cancelled. Otherwise the row is put into edit first, or a new
// one inserted when there are none, which runs the usual handlers for defaults and transactions.
// The name goes into the field only; storing it still takes a post.
void TFrmLocal::elegirArchivo(const QString& titulo, const QString& filtro, const QString& campo)
{
    ODFile->Title = titulo;
    ODFile->Filter = filtro;
    if (!ODFile->Execute()) return;
    if (!editando(*QrMenu)) {
        if (QrMenu->IsEmpty())
            QrMenu->Insert();
        else
            QrMenu->Edit();
    }
    QrMenu->FieldByName(campo)->SetAsString(ODFile->FileName);
}

void TFrmLocal::SBPlantillaClick()
{
    elegirArchivo(QStringLiteral("Plantilla de Word"), QStringLiteral("Archivos de Word|*.doc"),
                  QStringLiteral("PLA_WORD"));
}

// PLA_EXCE serves two purposes, the data file of a Word merge or a QuickReport design, hence the
// two filters.
void TFrmLocal::SBDatosClick()
{
    elegirArchivo(QStringLiteral("Archivo de Datos de Word ó Archivo de QuickReport"),
                  QStringLiteral("Archivos de Word|*.doc|QuickReport|*.qr2"), QStringLiteral("PLA_EXCE"));
}

// Marks an inserted row with A and an edited one with M. The date comes from a query of its own,
// so posting a row costs an extra trip to the server and fails if that query does.
void TFrmLocal::QrMenuBeforePost()
{
    if (!editando(*QrMenu)) return;
    const bool insertando = QrMenu->State() == db::TDataSetState::dsInsert;
    QrMenu->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(FUsuario);
    QrMenu->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
    QrMenu->FieldByName(QStringLiteral("ACT_ESTA"))
        ->SetAsString(insertando ? QStringLiteral("A") : QStringLiteral("M"));
}

// Each statement names its column ServerDate, the name FechaServidor reads. The table only
// supplies rows: with three rows in gn_empre the Distinct forms fold three equal dates into one,
// while NOW() gives three equal values of which the first is read.
QString TFrmLocal::FSentenciaFecha(const QString& driverName)
{
    if (driverName == QLatin1String("MSSQL") || driverName == QLatin1String("SYBASE"))
        return QStringLiteral("select Distinct(getDate()) ServerDate from gn_empre");
    if (driverName == QLatin1String("ORACLE"))
        return QStringLiteral("select Distinct(sysdate) ServerDate from gn_empre");
    if (driverName == QLatin1String("INFORMIX"))
        return QStringLiteral("select Distinct(current year to second) ServerDate from gn_empre");
    if (driverName.toUpper() == QLatin1String("POSTGRESQL ANSI"))
        return QStringLiteral("select NOW() AS ServerDate from gn_empre");
    return QString();
}

// Takes the time from the server so that stamps from different workstations share one clock.
// Throws, instead of returning an invalid date, when the driver has no statement or the table is
// empty.
QDateTime TFrmLocal::FechaServidor()
{
    const QString sentencia = FSentenciaFecha(Dtbnuvrel ? Dtbnuvrel->DriverName() : QString());
    if (sentencia.isEmpty()) throw EDatabaseError(QStringLiteral("No SQL statement available"));
    db::TQuery fecha;
    fecha.SetDatabaseName(QrMenu->DatabaseName());
    fecha.SQL() << sentencia;
    fecha.Open();
    // Without a company row the server gives no date, and an unstamped row is not stored.
    if (fecha.IsEmpty())
        throw EDatabaseError(
            QStringLiteral("No se pudo leer la fecha del servidor: la tabla gn_empre está vacía."));
    return fecha.FieldByName(QStringLiteral("ServerDate"))->AsDateTime();
}

// False without a connection, so callers may use Dtbnuvrel freely once this has answered true.
bool TFrmLocal::esOracle() const
{
    return Dtbnuvrel && Dtbnuvrel->DriverName().toUpper() == QLatin1String("ORACLE");
}

void TFrmLocal::QrMenuBeforeInsert()
{
    // A transaction already under way is joined, not nested; the commit or rollback that follows
    // then ends that one.
    if (esOracle() && !Dtbnuvrel->InTransaction()) Dtbnuvrel->StartTransaction();
}

void TFrmLocal::QrMenuBeforeEdit()
{
    QrMenuBeforeInsert();
}

void TFrmLocal::QrMenuAfterPost()
{
    // Other drivers leave here, as does a post with no transaction open.
    if (!esOracle() || !Dtbnuvrel->InTransaction()) return;
    try {
        Dtbnuvrel->Commit();
    } catch (...) {
        // The row is not stored after all: show what the table holds, then the failure.
        QrMenu->Close();
        QrMenu->Open();
        // Passes on the commit's own exception, unless closing or reopening the query throws
        // first.
        throw;
    }
}

// Ends the transaction that QrMenuBeforeInsert or QrMenuBeforeEdit opened, so that a cancelled
// change does not leave it open.
void TFrmLocal::QrMenuAfterCancel()
{
    if (esOracle() && Dtbnuvrel->InTransaction()) Dtbnuvrel->Rollback();
}

void TFrmLocal::QrMenuWriteError(const EDatabaseError& error)
{
    const auto* servidor = dynamic_cast<const EDBEngineError*>(&error);
    // 42501 is the standard SQLSTATE for insufficient privilege. Any other error, or one that does
    // not come from the engine, returns without throwing and is left to the caller.
    if (!servidor || servidor->SqlState() != QLatin1String("42501")) return;
    // The server's own message is kept after the readable sentence, so the detail of what was
    // refused is not lost.
    throw Exception(QStringLiteral("El Usuario ") + FUsuario +
                    QStringLiteral(" No Tiene Permiso Para Modificar el Catálogo de Reportes.\r") +
                    error.Message());
}
