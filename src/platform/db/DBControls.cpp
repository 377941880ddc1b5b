/*
 * Carries data set events to controls and shows the rows in a Qt table. TDataSource attaches
 * itself to a data set as a link and re-emits what it hears as a signal, which the model and the
 * grid both listen to. TDataSetModel keeps only a row count and fetches each value when the view
 * asks for it. TDBGrid ties its current row to the data set's record in both directions, with a
 * flag that stops one direction from setting off the other.
 */
#include "platform/db/DBControls.h"

#include "platform/vcl/Forms.h"

#include <QHeaderView>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTimer>

namespace db
{

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

// Detaching keeps the data set from calling a link that no longer exists. If the data set went
// first, DataSetDestroyed has already cleared the pointer.
TDataSource::~TDataSource()
{
    if (dataSet_) dataSet_->DetachLink(this);
}

// Leaves the old data set before joining the new one, so events come from one data set at a time.
// Setting the same pointer again does nothing and sends no event.
void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->DetachLink(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AttachLink(this);
    // Sent even for a null or closed data set, so that listeners read their state again. It goes
    // out as the signal alone; OnStateChange and OnDataChange are not called.
    emit dataEvent(TDataEvent::deOpened);
}

void TDataSource::DataSetDestroyed(TDataSet* dataSet)
{
    // Only forgets the pointer: the data set is on its way out, so it is neither detached from nor
    // called.
    if (dataSet_ == dataSet) dataSet_ = nullptr;
}

TDataSetState TDataSource::State() const
{
    return dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::DataEvent(TDataSet*, TDataEvent event)
{
    // The signal goes first, so directly connected controls are up to date when the callbacks
    // below run.
    emit dataEvent(event);
    if (event == TDataEvent::deStateChanged && OnStateChange) OnStateChange(this);
    if ((event == TDataEvent::deScrolled || event == TDataEvent::deDataChanged) && OnDataChange)
        OnDataChange(this);
}

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source)
{
    // A changed row count needs a reset; otherwise a repaint is enough and keeps selection and
    // scroll position. With 10 rows shown, an edit that leaves 10 emits dataChanged for all cells,
    // while an insert making 11 resets the model.
    connect(source_, &TDataSource::dataEvent, this, [this](TDataEvent event) {
        const TDataSet* ds = source_->DataSet();
        const bool sameRows = ds && ds->Active() && ds->RecordCount() == rows_;
        if (event == TDataEvent::deOpened || event == TDataEvent::deClosed)
            reset();
        else if (event == TDataEvent::deDataChanged && !sameRows)
            reset();
        else if (event == TDataEvent::deDataChanged && rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    });
    reset();
}

void TDataSetModel::SetShowFieldNames(bool show)
{
    showFieldNames_ = show;
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TDataSetModel::reset()
{
    // The count changes between the begin and end calls, as Qt requires of a model. A reset also
    // clears the read failure, so cells are tried again.
    beginResetModel();
    const TDataSet* ds = source_->DataSet();
    rows_ = ds && ds->Active() ? ds->RecordCount() : 0;
    readFailed_ = false;
    endResetModel();
}

void TDataSetModel::reportReadFailure() const
{
    if (readFailed_) return;
    readFailed_ = true;
    // Has to be called from inside a catch block, since it captures the exception in flight. The
    // zero timer delivers it from the event loop, after painting, and the lambda holds only the
    // exception, so it does not depend on the model still existing.
    QTimer::singleShot(0, [failure = std::current_exception()] {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            vcl::HandleFailure(e);
        }
    });
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    const TDataSet* ds = source_->DataSet();
    if (parent.isValid() || !ds || !ds->Active()) return 0;
    return ds->FieldCount();
}

QString TDataSetModel::DisplayText(const TField* field, const QVariant& value)
{
    // Nulls are settled before the type, so a null blob shows an empty cell and not "(Blob)".
    if (value.isNull()) return QString();
    switch (field->DataType()) {
    case TFieldType::ftDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::ftDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is left out: 05/03/2024 00:00:00 shows as 05/03/2024, while
        // 08:30 on that day shows in full.
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case TFieldType::ftTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        // Precision is the number of decimals, with negatives taken as 0: 2.5 with precision 2
        // shows as 2.50.
        return QString::number(value.toDouble(), 'f', std::max(field->Precision(), 0));
    case TFieldType::ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftMemo:
        // Cuts to 255 characters before replacing line feeds, so a long memo costs little and
        // stays on one line.
        return value.toString().left(255).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return QStringLiteral("(Blob)");
    default:
        return value.toString();
    }
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    const TDataSet* ds = source_->DataSet();
    if (!index.isValid() || !ds || !ds->Active()) return {};
    const TField* field = ds->Fields(index.column());
    if (role == Qt::TextAlignmentRole)
        return isNumericType(field->DataType()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    // After one failed read, cells stay blank without asking the data set again until the next
    // reset.
    if (role != Qt::DisplayRole || readFailed_) return {};
    try {
        return DisplayText(field, ds->ValueAt(index.row(), index.column()));
    } catch (const std::exception&) {
        reportReadFailure();
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const TDataSet* ds = source_->DataSet();
    if (role != Qt::DisplayRole || !ds || !ds->Active()) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= ds->FieldCount()) return {};
    const TField* field = ds->Fields(section);
    return showFieldNames_ ? field->FieldName() : field->DisplayLabel();
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setDefaultSectionSize(110);
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    source_ = source;
    // The model must be set before the connections below, because setModel gives the view a new
    // selection model.
    model_ = new TDataSetModel(source, this);
    setModel(model_);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                TDataSet* ds = source_->DataSet();
                if (syncing_ || !current.isValid() || !ds || !ds->Active()) return;
                // A refused post of the record being left raises here; the grid must keep following.
                const QScopedValueRollback<bool> syncing(syncing_, true);
                // Rows count from 0 and records from 1, so row 0 moves to record 1.
                ds->SetRecNo(current.row() + 1);
            });
    connect(source, &TDataSource::dataEvent, this, [this](TDataEvent event) {
        if (event == TDataEvent::deScrolled) followDataSet();
    });
    // Captions are given after the open's own events, so the widths follow once those have run.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { QTimer::singleShot(0, this, [this] { fitCaptions(); }); });
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] { fitCaptions(); });
}

void TDBGrid::fitCaptions()
{
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < model_->columnCount(); ++i) {
        const int caption = header->sectionSizeHint(i);
        // Only widens: a 110 pixel column whose caption needs 140 becomes 140, and one the user
        // dragged to 200 stays.
        if (header->sectionSize(i) < caption) header->resizeSection(i, caption);
    }
}

void TDBGrid::followDataSet()
{
    TDataSet* ds = source_->DataSet();
    if (syncing_ || !ds || !ds->Active() || ds->IsEmpty()) return;
    const int row = ds->RecNo() - 1;
    // Raised while the current cell is set, so the row change is not sent back to the data set as
    // a move.
    syncing_ = true;
    // Keeps the user's column; with no current cell the column is -1 and becomes 0.
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

TField* TDBGrid::SelectedField() const
{
    TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    const QModelIndex current = currentIndex();
    if (!ds || !ds->Active() || !current.isValid()) return nullptr;
    return ds->Fields(current.column());
}

} // namespace db
