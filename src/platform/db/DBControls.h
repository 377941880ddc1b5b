#pragma once
// Data-aware controls: the data source between a data set and its controls, and the grid.

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

namespace db
{

class TDataSource : public QObject, public TDataLink
{
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit = true;
    TDataSetState State() const;

    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*)> OnDataChange;

    void DataEvent(TDataSet* dataSet, TDataEvent event) override;
    void DataSetDestroyed(TDataSet* dataSet) override;

signals:
    void dataEvent(db::TDataEvent event);

private:
    TDataSet* dataSet_ = nullptr;
};

// The rows of a data set as a table model. Values are read from the data set only as they are
// painted, so that a large result shows at once.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);

    // Column headers show field names rather than display labels.
    void SetShowFieldNames(bool show);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text a grid cell shows for a value of a field.
    static QString DisplayText(const TField* field, const QVariant& value);

private:
    void reset();
    // A cell whose rows could not be read shows nothing; the failure is reported once, after the
    // painting that met it, rather than again on every repaint.
    void reportReadFailure() const;
    TDataSource* source_;
    int rows_ = 0;
    bool showFieldNames_ = false;
    mutable bool readFailed_ = false;
};

// A read-only grid over a data source; its current row follows the data set's and back.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSetModel* Model() const { return model_; }
    // The field of the selected column, or null.
    TField* SelectedField() const;

private:
    void followDataSet();
    // Widens each column to show its whole caption.
    void fitCaptions();
    TDataSource* source_ = nullptr;
    TDataSetModel* model_ = nullptr;
    bool syncing_ = false;
};

} // namespace db
