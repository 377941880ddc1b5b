// Writes the demo layout DEMO.QR2: the current contracts of the demo database, one row each, with
// captions in the page header, a title and page numbers. Run: make_demo_layout <file>.

#include "platform/designer/QRepDesigner.h"
#include "platform/vcl/Forms.h"

#include <cstdio>

using namespace qrd;

// Builds a report design in memory and saves it to the file named by the single argument. One
// table of columns drives the field definitions of the query, the bold captions in the page header
// and the data texts in the detail band, so a column is added or moved in one place. The query
// goes to the designer before any element is made, because the report and the data texts point to
// it. The exit code is 0 after a save, 1 when saving throws and 2 for a wrong argument count.
int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "use: make_demo_layout FILE\n");
        return 2;
    }
    TDesignQuickReport report;
    report.setObjectName(QStringLiteral("QuickReport"));
    report.SetReportTitle(QStringLiteral("Contratos vigentes"));
    report.Page().SetOrientation(poLandscape);
    report.Font().SetHeight(13);
    for (const char* f : {"PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"})
        report.SetFunction(QLatin1String(f));
    // Declared after the report it points to, so it is destroyed first and does not outlive it.
    TQRepDesigner designer;
    designer.RuntimeMessages = SpanishMessages();
    designer.SetQReport(&report);

    const struct {
        const char* field;
        const char* caption;
        int width;
    } columns[] = {{"cod_empr", "Empresa", 70},         {"nro_cont", "Contrato", 70},
                   {"cod_empl", "Identificación", 110}, {"ape_empl", "Apellidos", 200},
                   {"nom_empl", "Nombres", 200},        {"fec_ingr", "Ingreso", 100},
                   {"fec_venc", "Vencimiento", 100},    {"sue_basi", "Salario Básico", 120}};
    auto query = std::make_unique<TLayoutQuery>();
    query->SetName(QStringLiteral("Query1"));
    query->SetDatabaseName(QLatin1String(LayoutConnection));
    query->SQL() << QStringLiteral("select nm_contr.cod_empr, nm_contr.nro_cont, nm_contr.cod_empl,")
                 << QStringLiteral("       bi_emple.ape_empl, bi_emple.nom_empl, nm_contr.fec_ingr,")
                 << QStringLiteral("       nm_contr.fec_venc, nm_contr.sue_basi")
                 << QStringLiteral("from nm_contr, bi_emple")
                 << QStringLiteral("where bi_emple.cod_empr = nm_contr.cod_empr")
                 << QStringLiteral("  and bi_emple.cod_empl = nm_contr.cod_empl")
                 << QStringLiteral("  and nm_contr.ind_acti = 'S'")
                 << QStringLiteral("order by nm_contr.cod_empr, bi_emple.ape_empl");
    // The definitions are filled by hand from the table; nothing here opens the query, so no
    // database connection is needed at this step.
    for (const auto& c : columns)
        query->FieldDefs().push_back({QLatin1String(c.field), QString::fromUtf8(c.caption), true});
    // The move gives the query away, so from here on it is reached only through q.
    TLayoutQuery* q = designer.AddDataSet(std::move(query));
    report.SetDataSet(q);

    auto band = [&](const char* name, TQRBandType type, int height) {
        auto* b = new TQRDesignBand(&report, type);
        b->setObjectName(QLatin1String(name));
        b->SetHeight(height);
        return b;
    };
    auto* title = band("Titulo", rbTitle, 44);
    auto* caption = new TQRDesignSysdata(title);
    caption->setObjectName(QStringLiteral("TituloReporte"));
    caption->SetData(qrsReportTitle);
    caption->Font() = TFont(QStringLiteral("Arial"), 16, fsBold, clMaroon);
    // The box has to keep the full band width, or centring the text in it would not centre the
    // title on the page.
    caption->SetAutoSize(false);
    caption->SetAlignment(taCenter);
    caption->SetBounds(0, 8, title->Width(), 28);
    auto* header = band("TituloPagina", rbPageHeader, 28);
    header->Frame().DrawBottom = true;
    auto* detail = band("BandaDetalle", rbDetail, 22);
    int left = 4;
    int n = 1;
    for (const auto& c : columns) {
        auto* label = new TQRDesignLabel(header);
        label->setObjectName(QStringLiteral("QRDesignLabel%1").arg(n));
        label->SetCaption(QString::fromUtf8(c.caption));
        label->Font().SetStyle(fsBold);
        // The 8 pixels taken off the width are the gap between columns: the first runs from 4 to
        // 66 and the next starts at 74. The widths add up to 970, so the last column ends at 966.
        // The data text below uses the same left and width to stay under its caption.
        label->SetBounds(left, 6, c.width - 8, 17);
        auto* text = new TQRDesignDBText(detail);
        text->setObjectName(QStringLiteral("QRDesignDBText%1").arg(n));
        text->SetDataSet(q);
        text->SetDataField(QLatin1String(c.field));
        text->SetBounds(left, 2, c.width - 8, 17);
        left += c.width;
        ++n;
    }
    auto* footer = band("PiePagina", rbPageFooter, 30);
    footer->Frame().DrawTop = true;
    auto* page = new TQRDesignSysdata(footer);
    page->setObjectName(QStringLiteral("NumeroPagina"));
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->SetAlignment(taRightJustify);
    // 124 is the box width of 120 plus 4 pixels kept free at the right edge of the band.
    page->SetBounds(footer->Width() - 124, 8, 120, 17);
    auto* summary = band("Sumario", rbSummary, 30);
    auto* count = new TQRDesignSysdata(summary);
    count->setObjectName(QStringLiteral("TotalContratos"));
    count->SetData(qrsDetailCount);
    count->SetText(QStringLiteral("Contratos: "));
    count->SetBounds(4, 8, 200, 17);
    try {
        designer.SaveReport(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
