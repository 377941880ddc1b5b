// A 50,000-row list (about 1,000 pages) generated into preview pages, with pages per second and
// peak memory, beside QPainter drawing the same texts at the same places straight into a
// QPdfWriter, in the same run. Goal: generation within 1.5 times the direct drawing, peak memory
// under 300 MB.
//
//   bench_report [rows]       (QT_QPA_PLATFORM=offscreen when there is no display)

#include "platform/db/MemoryDataSet.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// Peak resident memory of the process in MB since the last reset.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Starts the peak over from the memory in use now (Linux: clear_refs 5).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

const char* const departments[] = {"Contabilidad", "Nómina",     "Sistemas",
                                   "Ventas",       "Producción", "Logística"};

std::unique_ptr<db::TMemoryDataSet> makeRows(int rows)
{
    auto set = std::make_unique<db::TMemoryDataSet>();
    set->SetName(QStringLiteral("Emple"));
    set->AddFieldDef(QStringLiteral("cod_empl"), db::TFieldType::ftInteger);
    set->AddFieldDef(QStringLiteral("ape_empl"), db::TFieldType::ftString, 40);
    set->AddFieldDef(QStringLiteral("nom_empl"), db::TFieldType::ftString, 40);
    set->AddFieldDef(QStringLiteral("dep_empl"), db::TFieldType::ftString, 30);
    set->AddFieldDef(QStringLiteral("fec_ingr"), db::TFieldType::ftDate);
    set->AddFieldDef(QStringLiteral("sal_basi"), db::TFieldType::ftFloat);
    set->CreateDataSet();
    for (int i = 0; i < rows; ++i)
        set->AppendRecord({10000000 + i, QStringLiteral("Apellido%1 Pérez").arg(i % 977),
                           QStringLiteral("Nombre%1").arg(i % 311), QString::fromUtf8(departments[i % 6]),
                           QDate(1990, 1, 1).addDays(i % 9000), 1000000.0 + (i * 7919 % 5000000) / 100.0});
    return set;
}

struct Column {
    const char* field;
    double left;
    double width;
    TAlignment alignment;
    const char* mask;
};

const Column columns[] = {
    {"cod_empl", 0, 220, taLeftJustify, ""},    {"ape_empl", 230, 500, taLeftJustify, ""},
    {"nom_empl", 740, 330, taLeftJustify, ""},  {"dep_empl", 1080, 330, taLeftJustify, ""},
    {"fec_ingr", 1420, 220, taLeftJustify, ""}, {"sal_basi", 1650, 250, taRightJustify, "#,##0.00"},
};

void buildReport(TQuickRep& report, db::TDataSet* set)
{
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

// The same texts at the same places, drawn by hand into a PDF. Returns the pages drawn.
int drawDirect(const TQRPrinter& pages, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double scale = writer.resolution() / 254.0;
    // The fonts made once, as a careful hand-written program would.
    std::vector<QFont> fonts;
    std::vector<double> ascents;
    for (int i = 0; i < pages.Page(1).Fonts().Count(); ++i) {
        QFont font = pages.Page(1).Fonts().At(i).ToQFont();
        fonts.push_back(font);
        ascents.push_back(QFontMetricsF(font, &writer).ascent());
    }
    QFontMetricsF metrics(fonts[0], &writer);
    int current = -1;
    for (int n = 1; n <= pages.FinishedPages(); ++n) {
        if (n > 1) writer.newPage();
        for (const qr::PageItem& item : pages.Page(n).Items()) {
            if (item.kind != qr::ItemKind::Text) continue;
            if (item.font != current) {
                current = item.font;
                painter.setFont(fonts[current]);
                metrics = QFontMetricsF(fonts[current], &writer);
            }
            double x = item.rect.left() * scale;
            if (item.alignment == taRightJustify) x -= metrics.horizontalAdvance(item.text);
            painter.drawText(QPointF(x, item.rect.top() * scale + ascents[current]), item.text);
        }
    }
    painter.end();
    return pages.FinishedPages();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    const QString folder = QDir::tempPath();

    auto set = makeRows(rows);
    TQuickRep report;
    buildReport(report, set.get());

    resetPeak();
    QElapsedTimer timer;
    timer.start();
    if (!report.PreparePrint()) return 1;
    const double engineSeconds = timer.nsecsElapsed() / 1e9;
    const double enginePeak = peakMegabytes();
    const int pages = report.QRPrinter()->PageCount();

    resetPeak();
    timer.restart();
    const QString directFile = folder + QStringLiteral("/bench_report_direct.pdf");
    drawDirect(*report.QRPrinter(), directFile);
    const double directSeconds = timer.nsecsElapsed() / 1e9;
    const double directPeak = peakMegabytes();

    // For reference: the prepared pages printed through Qt's PDF printer.
    timer.restart();
    const QString printedFile = folder + QStringLiteral("/bench_report_printed.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printedFile);
        report.PrintPages(printer);
    }
    const double printSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("engine: generation into preview pages   %7.2f s  %8.0f pages/s  peak %6.0f MB\n",
                engineSeconds, pages / engineSeconds, enginePeak);
    std::printf("peer:   QPainter texts into QPdfWriter  %7.2f s  %8.0f pages/s  peak %6.0f MB\n",
                directSeconds, pages / directSeconds, directPeak);
    std::printf("ratio engine / peer                     %7.2f   (goal 1.5 or less)\n",
                engineSeconds / directSeconds);
    std::printf("engine pages printed to PDF (reference) %7.2f s  %8.0f pages/s\n", printSeconds,
                pages / printSeconds);
    std::printf("peak memory goal: under 300 MB: %s\n", enginePeak < 300 ? "met" : "NOT met");
    QFile::remove(directFile);
    QFile::remove(printedFile);
    report.DonePrint();
    return 0;
}
