#pragma once
// The in-memory table (the client data set): fields defined before it opens, rows kept as typed
// values. The rows belong to the set: they survive Close and Open and go with EmptyDataSet or
// with a change of the field definitions.

#include "platform/db/DataSet.h"

namespace db
{

class TMemoryDataSet : public TDataSet
{
public:
    TMemoryDataSet() = default;
    ~TMemoryDataSet() override;

    // Field definitions; only while the set is closed (EDatabaseError otherwise).
    void AddFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false,
                     int precision = 0);
    void ClearFieldDefs();
    int FieldDefCount() const { return static_cast<int>(defs_.size()); }

    // Opens the set without rows.
    void CreateDataSet();
    // Removes every row; the set stays open.
    void EmptyDataSet();
    // Append, the values by field position (fewer values leave the last fields null), Post.
    void AppendRecord(const QVariantList& values);

protected:
    void openData() override;
    void closeData() override {}
    int recordCount() const override { return static_cast<int>(rows_.size()); }
    QVariant valueAt(int row, int column) const override;
    bool canModify() const override { return true; }
    void insertRow(int row, std::vector<QVariant> values) override;
    void updateRow(int row, std::vector<QVariant> values) override;
    void deleteRow(int row) override;

private:
    struct FieldDef {
        QString name;
        TFieldType type;
        int size;
        int precision;
        bool required;
    };
    void checkInactive() const;

    std::vector<FieldDef> defs_;
    std::vector<std::vector<QVariant>> rows_;
};

} // namespace db
