// A list of about N pages (default 1,000) generated into preview pages, with pages per second and
// peak memory, beside QPainter drawing the same texts at the same places into pictures kept in
// memory (QPicture, no PDF), the two taking turns five times (R with --runs); times are medians.
// After the first generation, the preview as a user has it: pages shown, those past the ones kept
// in memory too, and the report saved from it as PDF.
// Goals: generation within 1.5 times the direct drawing, any page shown in under 100 ms, peak
// memory of the whole (generation, preview and PDF save) under 300 MB at any length.
//
//   bench_report [pages] [--runs R]     e.g. bench_report 20000 --runs 1   (without a display it
//                                       draws offscreen)

#include "filters/JxQrPdf.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "support/ListReport.h"
#include "support/Median.h"
#include "support/PeakMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The same texts at the same places, drawn by hand into one picture a page, the pictures kept as a
// preview keeps its pages. Only the drawing is timed, not the reading of the engine's pages.
double drawDirect(const TQRPrinter& pages, std::vector<QPicture>& pictures)
{
    const double scale = qr::MetricDpi / qr::UnitsPerInch;
    const qr::FontTable& table = pages.Page(1).Fonts();
    // The fonts made once, as a careful hand-written program would.
    std::vector<QFont> fonts;
    std::vector<QFontMetricsF> metrics;
    for (int i = 0; i < table.Count(); ++i) {
        fonts.push_back(table.At(i).ToQFont());
        metrics.emplace_back(fonts.back(), qr::MetricDevice());
    }
    QElapsedTimer clock;
    qint64 drawing = 0;
    pictures.reserve(size_t(pages.FinishedPages()));
    for (int n = 1; n <= pages.FinishedPages(); ++n) {
        const qr::PagePicture& page = pages.Page(n);
        clock.start();
        pictures.emplace_back();
        QPainter painter(&pictures.back());
        int current = -1;
        for (const qr::PageItem& item : page.Items()) {
            if (item.kind != qr::ItemKind::Text) continue;
            if (item.font != current) {
                current = item.font;
                painter.setFont(fonts[size_t(current)]);
            }
            const QFontMetricsF& m = metrics[size_t(current)];
            double x = item.rect.left() * scale;
            if (item.alignment == taRightJustify) x -= m.horizontalAdvance(item.text);
            painter.drawText(QPointF(x, item.rect.top() * scale + m.ascent()), item.text);
        }
        painter.end();
        drawing += clock.nsecsElapsed();
    }
    return drawing / 1e9;
}

// The size of the files the process holds open in the temporary folder without a name: the page
// file.
double openTemporaryMegabytes()
{
    std::error_code error;
    double bytes = 0;
    const std::string folder = QDir::tempPath().toStdString() + "/";
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(link, error).string();
        if (target.rfind(folder, 0) == 0 && target.find("(deleted)") != std::string::npos)
            bytes += double(std::filesystem::file_size(link.path(), error));
    }
    return bytes / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int wanted = 1000;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            wanted = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: bench_report [pages] [--runs R]\n");
            return 2;
        }
    }
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_report-XXXXXX"));
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));

    bench::ResetPeak();
    const double startMb = bench::StatusMegabytes("VmRSS");
    auto set = bench::MakeEmployeeRows(wanted);
    TQuickRep report;
    bench::BuildEmployeeList(report, set.get());

    QElapsedTimer timer;
    timer.start();
    if (!report.PreparePrint()) return 1;
    std::vector<double> engineRuns{timer.nsecsElapsed() / 1e9};
    const double enginePeak = bench::PeakMegabytes();
    const double pageFileMb = openTemporaryMegabytes();
    const int pages = report.QRPrinter()->PageCount();

    // The preview: pages shown as the window draws them, the slowest of each kind.
    double slowestShown = 0;
    double slowestFromFile = 0;
    {
        TQRPreviewForm form(report);
        form.resize(900, 1000);
        form.show();
        auto* view = form.findChild<QWidget*>(QStringLiteral("PageView"));
        const int kept = std::min(pages, TQRPrinter::PagesInMemory);
        for (int number : {1, 2, kept, kept + 1, kept + 2, (kept + pages) / 2, pages - 1, pages, 1}) {
            number = std::clamp(number, 1, pages);
            timer.restart();
            form.GoToPage(number);
            view->grab();
            const double ms = timer.nsecsElapsed() / 1e6;
            slowestShown = std::max(slowestShown, ms);
            if (number > kept) slowestFromFile = std::max(slowestFromFile, ms);
        }
        timer.restart();
        form.SaveTo(FilterClass<TJxQRPDFFilter>(), pdf);
    }
    const double saveSeconds = timer.nsecsElapsed() / 1e9;
    const double wholePeak = bench::PeakMegabytes();
    const double pdfMb = QFileInfo(pdf).size() / 1048576.0;
    QFile::remove(pdf);

    // The peer after the preview, since the pictures it keeps would weigh on the figures after it;
    // then the two in turn.
    bench::ResetPeak();
    std::vector<double> directRuns;
    double directPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            report.DonePrint();
            timer.restart();
            if (!report.PreparePrint()) return 1;
            engineRuns.push_back(timer.nsecsElapsed() / 1e9);
        }
        std::vector<QPicture> pictures;
        directRuns.push_back(drawDirect(*report.QRPrinter(), pictures));
        directPeak = std::max(directPeak, bench::PeakMegabytes());
    }
    const double engineSeconds = bench::Median(engineRuns);
    const double directSeconds = bench::Median(directRuns);

    std::printf(
        "bench_report: %d pages (%d rows), %d of them kept in memory and the rest in the page file;\n"
        "%d turns each, medians\n",
        pages, set->RecordCount(), std::min(pages, TQRPrinter::PagesInMemory), rounds);
    std::printf("page file: %.1f MB on disk for %d pages\n", pageFileMb,
                std::max(0, pages - TQRPrinter::PagesInMemory));
    std::printf("engine: generation into preview pages      %7.2f s  %8.0f pages/s  peak %6.0f MB\n",
                engineSeconds, pages / engineSeconds, enginePeak);
    std::printf("peer:   QPainter texts into kept QPictures %7.2f s  %8.0f pages/s  peak %6.0f MB\n",
                directSeconds, pages / directSeconds, directPeak);
    std::printf("ratio engine / peer                        %7.2f   (goal 1.5 or less): %s\n",
                engineSeconds / directSeconds, engineSeconds <= 1.5 * directSeconds ? "met" : "NOT met");
    std::printf("preview: slowest page shown %.1f ms (from the page file %.1f ms), goal under 100 ms: %s\n",
                slowestShown, slowestFromFile, slowestShown < 100 ? "met" : "NOT met");
    std::printf("preview: saved as PDF in %.2f s, %.1f MB\n", saveSeconds, pdfMb);
    std::printf("peak memory of generation, preview and save %.0f MB (%.0f MB at the start), goal under "
                "300 MB: %s\n",
                wholePeak, startMb, wholePeak < 300 ? "met" : "NOT met");
    report.DonePrint();
    return 0;
}
