/*
 * Shows a flat data set as a tree, one node per row, hung under the row whose CampoLlave equals
 * its own CampoBusqueda. A change of source, or its data set opening or closing, makes Reconstruir
 * discard the nodes and build them again from the parents that padres works out. Nodes carry their
 * zero-based row under kFilaRole, which leads a click back to the record. The data set is moved
 * there before OnClick or OnDblClick runs, so handlers read the chosen row.
 */
#include "platform/suite/NvDBTree.h"

#include <QHash>
#include <QStandardItemModel>

#include <algorithm>

namespace
{

constexpr int kFilaRole = Qt::UserRole + 1;

// A key as text, so that 1, 1.0 and "1" name the same node; null names none.
QString clave(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

} // namespace

TNVDBTree::TNVDBTree(QWidget* parent) : QTreeView(parent), model_(new QStandardItemModel(this))
{
    setModel(model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& node) {
        // The release that ends a double click emits clicked again; without this test OnClick
        // would run after OnDblClick.
        if (soltandoDobleClic_) return;
        hacerActual(node);
        if (OnClick) OnClick();
    });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
        hacerActual(node);
        if (OnDblClick) OnDblClick();
    });
}

void TNVDBTree::mousePressEvent(QMouseEvent* event)
{
    // Clears a mark left when the release went elsewhere, as to a dialog opened by OnDblClick;
    // otherwise the next click would be ignored.
    soltandoDobleClic_ = false;
    QTreeView::mousePressEvent(event);
}

void TNVDBTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    soltandoDobleClic_ = true;
}

void TNVDBTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    // Cleared only after the base handler, which is what emits clicked.
    soltandoDobleClic_ = false;
}

void TNVDBTree::SetDataSource(db::TDataSource* source)
{
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &db::TDataSource::dataEvent, this, [this](db::TDataEvent event) {
            if (event == db::TDataEvent::deOpened || event == db::TDataEvent::deClosed) Reconstruir();
        });
    Reconstruir();
}

// Gives each row its parent's row, or -1 for the top level. Needs an open data set, which
// Reconstruir checks first. Keys 1, 2, 3 with searches null, 1, 9 give -1, 0, -1.
std::vector<int> TNVDBTree::padres() const
{
    const db::TDataSet* ds = source_->DataSet();
    const int llave = ds->FieldByName(CampoLlave)->Index();
    const int busqueda = ds->FieldByName(CampoBusqueda)->Index();
    const int filas = ds->RecordCount();
    QHash<QString, int> filaDeClave;
    for (int fila = 0; fila < filas; ++fila) {
        const QString k = clave(ds->ValueAt(fila, llave));
        // With duplicate keys the first row takes the children.
        if (!k.isNull() && !filaDeClave.contains(k)) filaDeClave.insert(k, fila);
    }
    std::vector<int> padre(static_cast<size_t>(filas), -1);
    for (int fila = 0; fila < filas; ++fila) {
        const QString k = clave(ds->ValueAt(fila, busqueda));
        if (!k.isNull()) padre[static_cast<size_t>(fila)] = filaDeClave.value(k, -1);
    }
    // Rows on a loop of parents (a row its own parent included) go to the top level; rows that
    // only lead into a loop keep their parent.
    enum { nueva, enCamino, hecha };
    std::vector<int> estado(padre.size(), nueva);
    for (size_t inicio = 0; inicio < padre.size(); ++inicio) {
        std::vector<int> camino;
        int fila = static_cast<int>(inicio);
        while (fila >= 0 && estado[static_cast<size_t>(fila)] == nueva) {
            estado[static_cast<size_t>(fila)] = enCamino;
            camino.push_back(fila);
            fila = padre[static_cast<size_t>(fila)];
        }
        // Meeting a row of this same walk means a loop; meeting a finished one does not. Parents
        // {1, 2, 1} walk 0, 1, 2 and return to 1, so rows 1 and 2 become -1 and row 0 stays under
        // 1.
        if (fila >= 0 && estado[static_cast<size_t>(fila)] == enCamino) {
            for (auto it = std::find(camino.begin(), camino.end(), fila); it != camino.end(); ++it)
                padre[static_cast<size_t>(*it)] = -1;
        }
        for (int visitada : camino)
            estado[static_cast<size_t>(visitada)] = hecha;
    }
    return padre;
}

void TNVDBTree::Reconstruir()
{
    model_->clear();
    const db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    const std::vector<int> padre = padres();
    const int despliegue = ds->FieldByName(CampoDespliegue)->Index();
    std::vector<QStandardItem*> nodos;
    for (size_t fila = 0; fila < padre.size(); ++fila) {
        auto* nodo = new QStandardItem(ds->ValueAt(static_cast<int>(fila), despliegue).toString().trimmed());
        nodo->setData(static_cast<int>(fila), kFilaRole);
        // A long name is cut by the tree's width; its hint holds it whole.
        nodo->setToolTip(nodo->text());
        nodo->setEditable(false);
        nodos.push_back(nodo);
    }
    // Linking waits until all nodes exist, since a parent's row may come after its child's.
    for (size_t fila = 0; fila < padre.size(); ++fila) {
        QStandardItem* arriba =
            padre[fila] < 0 ? model_->invisibleRootItem() : nodos[static_cast<size_t>(padre[fila])];
        arriba->appendRow(nodos[fila]);
    }
    // Icons depend on the finished links.
    for (QStandardItem* nodo : nodos)
        nodo->setIcon(nodo->hasChildren() ? ImagenRama : ImagenHoja);
    expandAll();
}

QModelIndex TNVDBTree::NodoDeFila(int row) const
{
    const QModelIndexList found =
        model_->match(model_->index(0, 0), kFilaRole, row, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

int TNVDBTree::FilaDeNodo(const QModelIndex& node) const
{
    return node.isValid() ? node.data(kFilaRole).toInt() : -1;
}

void TNVDBTree::hacerActual(const QModelIndex& node)
{
    db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    const int fila = FilaDeNodo(node);
    if (!ds || !ds->Active() || fila < 0) return;
    // Record numbers start at 1, rows at 0.
    ds->SetRecNo(fila + 1);
}
