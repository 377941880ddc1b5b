#pragma once
// The suite's data-bound tree: one node per row of a data set, placed under the node of the row
// whose key (CampoLlave) equals the row's parent value (CampoBusqueda), with the text of
// CampoDespliegue. Rows keep the data set's order among their siblings. A row whose parent is
// missing, or whose parent chain comes back to itself, is shown at the top level. The nodes are
// built anew whenever the data set opens.

#include "platform/db/DBControls.h"

#include <QIcon>
#include <QTreeView>

#include <functional>
#include <vector>

class QStandardItemModel;

class TNVDBTree : public QTreeView
{
    Q_OBJECT
public:
    explicit TNVDBTree(QWidget* parent = nullptr);

    db::TDataSource* DataSource() const { return source_; }
    void SetDataSource(db::TDataSource* source);

    QString CampoLlave;
    QString CampoBusqueda;
    QString CampoDespliegue;
    // Pictures: the first for a node with children, the second for one without.
    QIcon ImagenRama;
    QIcon ImagenHoja;

    // A click or double click makes the node's row the data set's current row, then runs these.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    // The node of the data set's row (0-based); invalid when the row has none.
    QModelIndex NodoDeFila(int row) const;
    // The row of a node; -1 for none.
    int FilaDeNodo(const QModelIndex& node) const;
    // Rebuilds the nodes from the data set's rows (done by itself on every open).
    void Reconstruir();

protected:
    // A double click ends with a release that Qt reports as one more click; the suite's tree does not.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool soltandoDobleClic_ = false;
    void hacerActual(const QModelIndex& node);
    std::vector<int> padres() const;

    db::TDataSource* source_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};
