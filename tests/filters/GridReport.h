/*
 * Fills an in-memory data set and lays out a titled report over it, all in the constructor, so the
 * object can be saved as soon as it exists. The data set is loaded and rewound before the report
 * is bound to it, and header and detail columns take the same left offsets so that captions stand
 * over their values. NameOf and SalaryOf derive a row's contents from its code alone, so an
 * expected cell can be computed without reading the table.
 */
#pragma once
// A report of several pages over an in-memory table of employees (code, name with Spanish letters,
// salary printed with thousands), as the grid writers' whole-file tests save it through the preview.

#include "platform/db/MemoryDataSet.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"

#include <memory>

class EmployeeReport
{
public:
    static constexpr int Rows = 130;
    static QString NameOf(int code) { return QStringLiteral("Núñez Peña %1").arg(code); }
    // Code 1 gives 1012.5 and code 130 gives 2625, so each salary is long enough to show the
    // thousands separator of the mask.
    static double SalaryOf(int code) { return 1000 + code * 12.5; }

    EmployeeReport()
    {
        set.SetName(QStringLiteral("Emple"));
        set.AddFieldDef(QStringLiteral("codigo"), db::TFieldType::ftInteger);
        set.AddFieldDef(QStringLiteral("nombre"), db::TFieldType::ftString, 40);
        set.AddFieldDef(QStringLiteral("sueldo"), db::TFieldType::ftFloat);
        set.CreateDataSet();
        for (int code = 1; code <= Rows; ++code)
            set.AppendRecord({code, NameOf(code), SalaryOf(code)});
        set.First();
        report.SetDataSet(&set);
        report.SetReportTitle(QStringLiteral("Sueldos"));

        auto* header = new TQRBand(&report, rbPageHeader);
        header->SetLength(60);
        column(header, new TQRLabel(header), 0, taLeftJustify)->SetCaption(QStringLiteral("Código"));
        column(header, new TQRLabel(header), 300, taLeftJustify)->SetCaption(QStringLiteral("Nombre"));
        column(header, new TQRLabel(header), 1200, taLeftJustify)->SetCaption(QStringLiteral("Sueldo"));

        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(45);
        field(detail, 0, QStringLiteral("codigo"), QString());
        field(detail, 300, QStringLiteral("nombre"), QString());
        field(detail, 1200, QStringLiteral("sueldo"), QStringLiteral("#,##0.00"));
    }

    // Declared before the report, which is given its address: members are destroyed in reverse
    // order, so the report goes first.
    db::TMemoryDataSet set;
    TQuickRep report;

private:
    template <class T> static T* column(TQRBand*, T* control, double left, TAlignment alignment)
    {
        control->SetAlignment(alignment);
        control->SetSize(left, 0, 600, 40);
        return control;
    }
    void field(TQRBand* band, double left, const QString& name, const QString& mask)
    {
        auto* text = column(band, new TQRDBText(band), left, taLeftJustify);
        text->SetDataSet(&set);
        text->SetDataField(name);
        text->SetMask(mask);
    }
};
