#pragma once
// The bands the reports built in code share: the title across the page and the page number at the
// foot of each page.

#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"

// The title band: the report's title centred in bold Arial 16 across the page; its control.
inline TQRSysData* AddTitleBand(TQuickRep& report)
{
    auto* title = new TQRBand(&report, rbTitle);
    title->SetLength(120);
    auto* caption = new TQRSysData(title);
    caption->SetData(qrsReportTitle);
    caption->Font() = TFont(QStringLiteral("Arial"), 16, fsBold);
    caption->SetSize(0, 0, 1900, 100);
    caption->SetAlignment(taCenter);
    return caption;
}

// The page footer: "Página N" ending 500 units to the right of left; the band.
inline TQRBand* AddPageNumberFooter(TQuickRep& report, double left = 1400)
{
    auto* footer = new TQRBand(&report, rbPageFooter);
    footer->SetLength(60);
    auto* page = new TQRSysData(footer);
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->SetAlignment(taRightJustify);
    page->SetSize(left, 10, 500, 40);
    return footer;
}
