// A 50,000-row list (about 1,000 pages) generated into preview pages, with pages per second and
// peak memory, beside QPainter drawing the same texts at the same places straight into a
// QPdfWriter, in the same run. Goal: generation within 1.5 times the direct drawing, peak memory
// under 300 MB.
//
//   bench_report [rows]       (QT_QPA_PLATFORM=offscreen when there is no display)

#include "support/ListReport.h"
#include "support/PeakMemory.h"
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

    auto set = bench::MakeEmployeeRows(rows);
    TQuickRep report;
    bench::BuildEmployeeList(report, set.get());

    bench::ResetPeak();
    QElapsedTimer timer;
    timer.start();
    if (!report.PreparePrint()) return 1;
    const double engineSeconds = timer.nsecsElapsed() / 1e9;
    const double enginePeak = bench::PeakMegabytes();
    const int pages = report.QRPrinter()->PageCount();

    bench::ResetPeak();
    timer.restart();
    const QString directFile = folder + QStringLiteral("/bench_report_direct.pdf");
    drawDirect(*report.QRPrinter(), directFile);
    const double directSeconds = timer.nsecsElapsed() / 1e9;
    const double directPeak = bench::PeakMegabytes();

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
