/*
 * Runs a modal form in which the user checks and orders the fields of an open data set, then hands
 * the field names back to the caller. The list widget holds the whole choice: row order is export
 * order, the check state is inclusion, and each item carries its field name as data. Edits to the
 * list refresh the buttons, so the accept button stays disabled while no field is checked. The
 * list is read once, after the form closes with mrOk.
 */
#include "platform/suite/CamposExp.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace suite
{

namespace
{

// The row shows the display label, so the field name travels beside it under this role, where
// Chosen reads it back.
constexpr int kFieldNameRole = Qt::UserRole;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // A button with auto-default on would take the Enter key while focused; with it off, Enter
    // goes to the one default button, "&Aceptar".
    button->setAutoDefault(false);
    return button;
}

class TFrmCamposExp : public TForm
{
public:
    TFrmCamposExp(QWidget* parent, const db::TDataSet& dataSet) : TForm(parent)
    {
        setObjectName(QStringLiteral("FrmCamposExp"));
        setWindowTitle(QStringLiteral("Campos a Exportar"));
        // The order matters: fill adds to the list made here, and selecting its first row already
        // calls updateButtons, which needs the buttons to exist.
        buildControls();
        fill(dataSet);
        updateButtons();
    }

    // Walks the rows from top to bottom, so the names come out in the order the user left them.
    QStringList Chosen() const
    {
        QStringList names;
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->checkState() == Qt::Checked)
                names << list_->item(i)->data(kFieldNameRole).toString();
        return names;
    }

private:
    void buildControls()
    {
        auto* label = new QLabel(QStringLiteral("Marque los campos a exportar y ordénelos:"), this);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("LstCampos"));
        list_->setDragDropMode(QAbstractItemView::InternalMove);
        label->setBuddy(list_);

        up_ = makeButton(this, "BtnSubir", QStringLiteral("&Subir"));
        down_ = makeButton(this, "BtnBajar", QStringLiteral("&Bajar"));
        auto* all = makeButton(this, "BtnTodos", QStringLiteral("&Todos"));
        auto* none = makeButton(this, "BtnNinguno", QStringLiteral("&Ninguno"));
        ok_ = makeButton(this, "BtnAceptar", QStringLiteral("&Aceptar"));
        ok_->setDefault(true);
        auto* cancel = makeButton(this, "BtnCancelar", QStringLiteral("Cancelar"));

        auto* side = new QVBoxLayout;
        for (QPushButton* button : {up_, down_, all, none})
            side->addWidget(button);
        side->addStretch();
        auto* middle = new QHBoxLayout;
        middle->addWidget(list_, 1);
        middle->addLayout(side);
        auto* bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(ok_);
        bottom->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addLayout(middle, 1);
        layout->addLayout(bottom);
        resize(420, 460);

        connect(up_, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
        connect(down_, &QPushButton::clicked, this, [this] { moveCurrent(1); });
        connect(all, &QPushButton::clicked, this, [this] { checkAll(Qt::Checked); });
        connect(none, &QPushButton::clicked, this, [this] { checkAll(Qt::Unchecked); });
        connect(ok_, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
        connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
        connect(list_, &QListWidget::itemChanged, this, [this] { updateButtons(); });
        connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
        // A drag can change the place of the current row, on which the up and down buttons depend.
        connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this] { updateButtons(); });
    }

    void fill(const db::TDataSet& dataSet)
    {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const db::TField* field = dataSet.Fields(i);
            if (!field->Visible()) continue;
            auto* item = new QListWidgetItem(field->DisplayLabel());
            item->setData(kFieldNameRole, field->FieldName());
            item->setToolTip(field->FieldName());
            // Without the drop flag an item cannot be a drop target itself, so a drag lands
            // between rows and does not overwrite one.
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsDropEnabled);
            item->setCheckState(Qt::Checked);
            list_->addItem(item);
        }
        if (list_->count() > 0) list_->setCurrentRow(0);
    }

    void moveCurrent(int step)
    {
        // With three rows, moving row 2 down gives target 3, which equals the count, so nothing
        // happens; with no current row (-1) it returns as well.
        const int row = list_->currentRow();
        const int target = row + step;
        if (row < 0 || target < 0 || target >= list_->count()) return;
        // takeItem gives up ownership without deleting the item, so the same item goes back in
        // with its check state and field name.
        QListWidgetItem* item = list_->takeItem(row);
        list_->insertItem(target, item);
        list_->setCurrentRow(target);
    }

    void checkAll(Qt::CheckState state)
    {
        {
            // Keeps itemChanged from running updateButtons, which scans the whole list, once for
            // each row; the single call after the block replaces them.
            const QSignalBlocker quiet(list_);
            for (int i = 0; i < list_->count(); ++i)
                list_->item(i)->setCheckState(state);
        }
        updateButtons();
    }

    void updateButtons()
    {
        const int row = list_->currentRow();
        up_->setEnabled(row > 0);
        down_->setEnabled(row >= 0 && row + 1 < list_->count());
        // An empty choice would export every field, which is not what the user asked for.
        ok_->setEnabled(!Chosen().isEmpty());
    }

    QListWidget* list_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace

void PStGn_CamposExp(QWidget* parent, db::TDataSet* dataSet, QStringList& campos, bool& ok,
                     const QString& tipoUsuario)
{
    Q_UNUSED(tipoUsuario);
    // Both results are reset first, so an exception or a cancelled form leaves an empty list and
    // false.
    campos.clear();
    ok = false;
    if (!dataSet || !dataSet->Active())
        throw Exception(
            QStringLiteral("No hay un conjunto de datos abierto para elegir los campos a exportar."));
    TFrmCamposExp form(parent, *dataSet);
    if (form.ShowModal() != mrOk) return;
    campos = form.Chosen();
    ok = true;
}

} // namespace suite
