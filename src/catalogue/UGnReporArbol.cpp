// The data-dictionary tree of the main window: its top level loaded at start-up, folders loaded on
// their first double click, fields chosen into the field list and taken out of it again.
#include "catalogue/UGnRepor.h"

#include "common/Iconos.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/db/Query.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QIcon>
#include <QMetaObject>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

// Shows the rows of gn_relac as a tree and lets the user choose its fields into ListBox1.
// PCrearArbolCampos makes the queries, the in-memory table of loaded children and the signal
// connections, so it has to run before PCargarArbolCampos fills the top level. A double click then
// reaches TVCamposDblClick, which either loads a folder through PExpandirNodo or adds a field to
// the list. CdsNodosAgregados remembers the parent and child codes loaded under each folder and
// must be emptied together with the tree. Captions in ListBox1 pair with ListBox1->Codigos by
// position.
constexpr int kTipoNodoCampo = QTreeWidgetItem::UserType + 1;
constexpr int kImagenCampo = 0;
constexpr int kImagenCampoSeleccionado = 1;
// Folder pictures start here, one per level, in the order PCrearArbolCampos fills
// ImgArbolReportes: a folder at level 3 takes picture 2 + 3 = 5.
constexpr int kImagenCarpeta = 2;
constexpr int kNivelesConImagen = 6;

// A node of the dictionary tree; it owns its record.
class TNodoCampo : public QTreeWidgetItem
{
public:
    explicit TNodoCampo(TCampoGnRelac campo) : QTreeWidgetItem(kTipoNodoCampo), campo_(std::move(campo))
    {
        // A record with code 12 and name "Fecha" reads "12 Fecha" in the tree; the field list
        // later takes the bare name from the record, not this text.
        setText(0, QString::number(campo_.Codigo) + QLatin1Char(' ') + campo_.Nombre);
    }
    const TCampoGnRelac& Campo() const { return campo_; }

private:
    TCampoGnRelac campo_;
};

// A null code counts as 0 (top-level rows may leave cod_ante empty).
int entero(const db::TDataSet& datos, const char* campo)
{
    const db::TField* field = datos.FieldByName(QLatin1String(campo));
    return field->IsNull() ? 0 : static_cast<int>(field->AsInteger());
}

// Depth by counting ancestors: 0 for a top-level node, 1 for its child. The node must already hang
// from its parent, otherwise it counts as top level.
int nivel(const QTreeWidgetItem* nodo)
{
    int n = 0;
    for (const QTreeWidgetItem* p = nodo->parent(); p; p = p->parent())
        ++n;
    return n;
}

void expandirTodo(QTreeWidgetItem* nodo)
{
    nodo->setExpanded(true);
    for (int i = 0; i < nodo->childCount(); ++i)
        expandirTodo(nodo->child(i));
}

void mostrarCampos(TFrmGnRepor& w)
{
    // indexOf gives -1 when ListBox1 is not a page of PgCDatos; then, or when its tab is hidden,
    // the current page stays.
    const int campos = w.PgCDatos->indexOf(w.ListBox1);
    if (campos >= 0 && w.PgCDatos->isTabVisible(campos)) w.PgCDatos->setCurrentIndex(campos);
}

QString texto(const db::TDataSet& datos, const char* campo)
{
    return datos.FieldByName(QLatin1String(campo))->AsString();
}

// The node of the current row of the top-level query.
QTreeWidgetItem* agregarFila(TFrmGnRepor& w)
{
    // Reads whatever row QryGnRelac stands on, so the caller positions the query first. It can be
    // re-entered through FAgregarNodo and FNodoPadre when a parent has to be added before its
    // child.
    const db::TQuery& fila = *w.QryGnRelac;
    return w.FAgregarNodo(entero(fila, "cod_opci"), texto(fila, "nom_opci"), texto(fila, "tip_opci"),
                          entero(fila, "cod_ante"));
}

// The chosen fields no longer match the result: its search, design, chart and wizard wait for a
// new statement.
void deshabilitarResultado(TFrmGnRepor& w)
{
    w.DBQbe1->setEnabled(false);
    for (QAction* accion : {w.ActDesign, w.ActNuevaGrafica, w.ActShazam})
        accion->setEnabled(false);
}

} // namespace

void TFrmGnRepor::PCrearArbolCampos()
{
    using iconos::Glifo;
    // The order must match the kImagen constants: two field pictures first, then six folder
    // levels, giving indexes 0 to 7.
    for (Glifo glifo :
         {Glifo::Campo, Glifo::CampoElegido, Glifo::CarpetaNivel0, Glifo::CarpetaNivel1,
          Glifo::CarpetaNivel2, Glifo::CarpetaNivel3, Glifo::CarpetaNivel4, Glifo::CarpetaNivel5})
        ImgArbolReportes << iconos::Icono(glifo).pixmap(32, 32);

    QryGnRelac =
        NuevaConsulta("QryGnRelac", {QStringLiteral("select * from gn_relac"),
                                     QStringLiteral("where (tip_rela = 'G' or tip_rela is null) AND"),
                                     QStringLiteral("(cod_ante = 0 or cod_ante is null)"),
                                     QStringLiteral("order by cod_ante, cod_opci")});
    QryGnRelacDetall = NuevaConsulta("QryGnRelacDetall",
                                     {QStringLiteral("select * from gn_relac"),
                                      QStringLiteral("where (tip_rela = 'G' or tip_rela is null) AND"),
                                      QStringLiteral("(cod_ante = :P_COD_ANTE)"),
                                      QStringLiteral("order by cod_ante, cod_opci"), QStringLiteral(" ")});
    // The type is declared once here; PExpandirNodo supplies the value before each open.
    QryGnRelacDetall->ParamByName(QStringLiteral("P_COD_ANTE")).SetDataType(db::TFieldType::ftInteger);
    QryTemporal = NuevaConsulta("QryTemporal", {});
    CdsNodosAgregados = std::make_unique<db::TMemoryDataSet>();
    CdsNodosAgregados->SetName(QStringLiteral("CdsNodosAgregados"));
    CdsNodosAgregados->AddFieldDef(QStringLiteral("COD_ANTE"), db::TFieldType::ftInteger);
    CdsNodosAgregados->AddFieldDef(QStringLiteral("COD_OPCI"), db::TFieldType::ftInteger);
    CdsNodosAgregados->CreateDataSet();

    connect(TVCampos, &QTreeWidget::itemClicked, this,
            [this] { vcl::Guarded([this] { TVCamposClick(); }); });
    // The view toggles a folder that already has children on a double click; the handler runs after
    // it, so that a folder loaded now stays expanded and a loaded one just opens or closes.
    connect(TVCampos, &QTreeWidget::itemDoubleClicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { vcl::Guarded([this] { TVCamposDblClick(); }); }, Qt::QueuedConnection);
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { vcl::Guarded([this] { ListBox1DblClick(); }); });
}

// The methods that add nodes use these pointers without a null check, so none of them may run
// after this.
void TFrmGnRepor::PLiberarArbolCampos()
{
    QryGnRelac.reset();
    QryGnRelacDetall.reset();
    QryTemporal.reset();
    CdsNodosAgregados.reset();
}

const TCampoGnRelac* TFrmGnRepor::FCampoNodo(const QTreeWidgetItem* nodo)
{
    // The type mark makes the cast below valid: it is set by TNodoCampo's constructor alone, and
    // an item of another type gives null, as a null pointer does.
    if (!nodo || nodo->type() != kTipoNodoCampo) return nullptr;
    return &static_cast<const TNodoCampo*>(nodo)->Campo();
}

void TFrmGnRepor::PCargarArbolCampos()
{
    // Closing first makes the open read the table again instead of keeping the rows of an earlier
    // load.
    QryGnRelac->Close();
    QryGnRelac->Open();
    TVCampos->clear();
    // Pairs left from the previous tree would make PExpandirNodo take a folder as loaded and leave
    // it without children.
    CdsNodosAgregados->EmptyDataSet();
    // Adding a row may move this same query to look for the parent; FNodoPadre puts the position
    // back, so Next goes on from the right row.
    for (QryGnRelac->First(); !QryGnRelac->Eof(); QryGnRelac->Next()) {
        try {
            agregarFila(*this);
        } catch (const std::exception&) {
            // One entry that cannot be shown does not keep the rest of the dictionary from the user.
        }
    }
}

QTreeWidgetItem* TFrmGnRepor::FAgregarNodo(int codigo, const QString& nombre, const QString& tipo,
                                           int codigoPadre)
{
    // A code already in the tree is not added twice; null tells the caller so. This also covers a
    // parent that FNodoPadre added ahead of its own turn in the loop.
    if (FBuscarNodo(codigo)) return nullptr;
    // A row that names itself as parent, such as code 0 with an empty cod_ante read as 0, goes to
    // the top level. Looking for its parent would find the same row again and recurse without end.
    QTreeWidgetItem* padre = codigo == codigoPadre ? nullptr : FNodoPadre(codigoPadre);
    auto* nodo = new TNodoCampo({codigo, nombre, tipo});
    nodo->setToolTip(0, nodo->text(0));
    if (padre)
        padre->addChild(nodo);
    else
        TVCampos->addTopLevelItem(nodo);
    // Comes after the insertion because the folder picture depends on the node's level, which is
    // counted through its parents.
    PImagenesNodo(nodo, codigo);
    return nodo;
}

// Finds the parent among the rows of QryGnRelac and adds its node if the tree lacks it. Null means
// no row has that code, and the caller then places the child at the top level.
QTreeWidgetItem* TFrmGnRepor::FNodoPadre(int codigoPadre)
{
    // Locate moves the cursor that PCargarArbolCampos is looping on, so the position is restored
    // on the normal path and on an exception alike.
    const int marca = QryGnRelac->RecNo();
    QTreeWidgetItem* padre = nullptr;
    try {
        if (QryGnRelac->Locate(QStringLiteral("cod_opci"), codigoPadre)) {
            padre = FBuscarNodo(codigoPadre);
            if (!padre) padre = agregarFila(*this);
        }
    } catch (...) {
        QryGnRelac->SetRecNo(marca);
        throw;
    }
    QryGnRelac->SetRecNo(marca);
    return padre;
}

QTreeWidgetItem* TFrmGnRepor::FBuscarNodo(int codigo) const
{
    // Walks the whole tree, loaded subfolders included, and stops at the first node with the code.
    for (QTreeWidgetItemIterator it(TVCampos); *it; ++it) {
        const TCampoGnRelac* campo = FCampoNodo(*it);
        if (campo && campo->Codigo == codigo) return *it;
    }
    return nullptr;
}

bool TFrmGnRepor::FTieneHijos(int codigo)
{
    // The code is an int of our own, written in decimal: nothing from outside reaches the text.
    QryTemporal->Close();
    QryTemporal->SQL() = {QStringLiteral("select * from gn_relac"),
                          QStringLiteral("where cod_ante = ") + QString::number(codigo)};
    QryTemporal->Open();
    const bool hijos = QryTemporal->RecordCount() >= 1;
    QryTemporal->Close();
    return hijos;
}

void TFrmGnRepor::PImagenesNodo(QTreeWidgetItem* nodo, int codigo)
{
    const auto imagen = [this](int normal, int seleccionada) {
        QIcon icono;
        icono.addPixmap(ImgArbolReportes.at(normal), QIcon::Normal);
        icono.addPixmap(ImgArbolReportes.at(seleccionada), QIcon::Selected);
        return icono;
    };
    // A node without children in the table gets the field picture whatever its tipo says; each
    // call costs one query.
    if (!FTieneHijos(codigo)) {
        nodo->setIcon(0, imagen(kImagenCampo, kImagenCampoSeleccionado));
        return;
    }
    const int n = nivel(nodo);
    // A folder at level 6 or deeper gets no icon, as there is no picture for it and the index
    // would pass the end of the list.
    if (n < kNivelesConImagen) nodo->setIcon(0, imagen(kImagenCarpeta + n, kImagenCarpeta + n));
}

// Loads the direct children of a folder once. When the folder was loaded before, the return inside
// the loop also skips expandirTodo, so the open or closed state the view has just set is kept.
void TFrmGnRepor::PExpandirNodo(QTreeWidgetItem* nodo, int codigo)
{
    QryGnRelacDetall->Close();
    QryGnRelacDetall->ParamByName(QStringLiteral("P_COD_ANTE")).SetAsInteger(codigo);
    QryGnRelacDetall->Open();
    for (QryGnRelacDetall->First(); !QryGnRelacDetall->Eof(); QryGnRelacDetall->Next()) {
        const int ante = entero(*QryGnRelacDetall, "cod_ante");
        const int opci = entero(*QryGnRelacDetall, "cod_opci");
        // The first child already recorded means this folder was loaded before.
        if (CdsNodosAgregados->Locate(QStringLiteral("COD_ANTE;COD_OPCI"), QVariantList{ante, opci})) return;
        CdsNodosAgregados->AppendRecord({ante, opci});
        // Children are added directly, without FAgregarNodo's look-up for the same code elsewhere
        // in the tree.
        auto* hijo = new TNodoCampo(
            {opci, texto(*QryGnRelacDetall, "nom_opci"), texto(*QryGnRelacDetall, "tip_opci")});
        nodo->addChild(hijo);
        PImagenesNodo(hijo, opci);
    }
    expandirTodo(nodo);
}

void TFrmGnRepor::TVCamposClick()
{
    mostrarCampos(*this);
}

void TFrmGnRepor::TVCamposDblClick()
{
    const QList<QTreeWidgetItem*> seleccion = TVCampos->selectedItems();
    // The handler is queued, so it works on the node selected when it runs and leaves if there is
    // none.
    QTreeWidgetItem* nodo = seleccion.isEmpty() ? nullptr : seleccion.first();
    const TCampoGnRelac* campo = FCampoNodo(nodo);
    if (!campo) return;
    // Only "C" marks a field that can be chosen; any other value, an empty one included, is
    // handled as a folder.
    if (campo->Tipo != QLatin1String("C")) {
        PExpandirNodo(nodo, campo->Codigo);
        return;
    }
    deshabilitarResultado(*this);
    mostrarCampos(*this);
    const QString codigo = QString::number(campo->Codigo);
    // Duplicates are told by code, so two fields with the same name can both be listed. The
    // result's actions are already disabled by then, even when nothing is added.
    if (ListBox1->Codigos.contains(codigo)) return;
    ListBox1->Codigos.append(codigo);
    ListBox1->addItem(campo->Nombre);
}

void TFrmGnRepor::ListBox1DblClick()
{
    const QList<QListWidgetItem*> seleccion = ListBox1->selectedItems();
    if (seleccion.isEmpty()) return;
    const int indice = ListBox1->row(seleccion.first());
    // A report whose codes are fewer than its captions leaves Codigos short; the caption still goes.
    if (indice < ListBox1->Codigos.size()) ListBox1->Codigos.removeAt(indice);
    // takeItem only detaches the item and hands over its ownership, so it has to be deleted here.
    delete ListBox1->takeItem(indice);
    deshabilitarResultado(*this);
}
