#pragma once
// The list report of the engine's benchmark (bench/report): a page header with a title and the page
// number, one detail band of six fields a record and a page footer with a count, over rows made as
// they are read (50 a page).

#include "platform/db/DataSet.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"

#include <QDate>

#include <memory>

namespace bench
{

// The rows of the list, made when they are read rather than stored, so that the memory a benchmark
// shows is the report's whatever its length.
class EmployeeRows : public db::TDataSet
{
public:
    explicit EmployeeRows(int rows) : rows_(rows) { SetName(QStringLiteral("Emple")); }

protected:
    void openData() override
    {
        AddField(QStringLiteral("cod_empl"), db::TFieldType::ftInteger, 0);
        AddField(QStringLiteral("ape_empl"), db::TFieldType::ftString, 40);
        AddField(QStringLiteral("nom_empl"), db::TFieldType::ftString, 40);
        AddField(QStringLiteral("dep_empl"), db::TFieldType::ftString, 30);
        AddField(QStringLiteral("fec_ingr"), db::TFieldType::ftDate, 0);
        AddField(QStringLiteral("sal_basi"), db::TFieldType::ftFloat, 0);
    }
    void closeData() override {}
    int recordCount() const override { return rows_; }
    QVariant valueAt(int i, int column) const override
    {
        static const char* const departments[] = {"Contabilidad", "Nómina",     "Sistemas",
                                                  "Ventas",       "Producción", "Logística"};
        switch (column) {
        case 0:
            return 10000000 + i;
        case 1:
            return QStringLiteral("Apellido%1 Pérez").arg(i % 977);
        case 2:
            return QStringLiteral("Nombre%1").arg(i % 311);
        case 3:
            return QString::fromUtf8(departments[i % 6]);
        case 4:
            return QDate(1990, 1, 1).addDays(i % 9000);
        default:
            return 1000000.0 + double(qint64(i) * 7919 % 5000000) / 100.0;
        }
    }

private:
    int rows_;
};

// The rows of the list that fill about `pages` pages (50 a page).
inline std::unique_ptr<db::TDataSet> MakeEmployeeRows(int pages)
{
    auto set = std::make_unique<EmployeeRows>(pages * 50);
    set->Open();
    return set;
}

inline void BuildEmployeeList(TQuickRep& report, db::TDataSet* set)
{
    struct Column {
        const char* field;
        double left;
        double width;
        TAlignment alignment;
        const char* mask;
    };
    static const Column columns[] = {
        {"cod_empl", 0, 220, taLeftJustify, ""},    {"ape_empl", 230, 500, taLeftJustify, ""},
        {"nom_empl", 740, 330, taLeftJustify, ""},  {"dep_empl", 1080, 330, taLeftJustify, ""},
        {"fec_ingr", 1420, 220, taLeftJustify, ""}, {"sal_basi", 1650, 250, taRightJustify, "#,##0.00"},
    };
    report.SetDataSet(set);
    report.SetReportTitle(QStringLiteral("Empleados"));
    auto* header = new TQRBand(&report, rbPageHeader);
    header->SetLength(100);
    auto* title = new TQRLabel(header);
    title->SetCaption(QStringLiteral("Listado de empleados"));
    title->Font() = TFont(QStringLiteral("Arial"), 12, fsBold);
    title->SetSize(0, 0, 1200, 60);
    auto* page = new TQRSysData(header);
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->SetAlignment(taRightJustify);
    page->SetSize(1500, 0, 400, 60);
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(52);
    for (const Column& c : columns) {
        auto* text = new TQRDBText(detail);
        text->SetDataSet(set);
        text->SetDataField(QString::fromLatin1(c.field));
        text->SetAlignment(c.alignment);
        text->SetMask(QString::fromLatin1(c.mask));
        text->SetAutoSize(false);
        text->SetSize(c.left, 0, c.width, 45);
    }
    auto* footer = new TQRBand(&report, rbPageFooter);
    footer->SetLength(60);
    auto* total = new TQRExpr(footer);
    total->SetExpression(QStringLiteral("'Registros: ' + STR(COUNT)"));
    total->SetSize(0, 0, 800, 45);
}

} // namespace bench
