// Two works that must grow in step with their size: a memo of 50,000 lines that stretches its
// band over about 900 pages, generated into preview pages; and 10,000 labels copied and pasted
// in the designer (each pasted element gets a new name). Each is run at a tenth of its size first:
// a linear work takes about ten times as long at the full size. Goal: each in a few seconds.
//
//   bench_designer [memo lines] [elements]   (QT_QPA_PLATFORM=offscreen when there is no display)

#include "platform/designer/QRepDesigner.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace
{

// Seconds to generate a memo of the lines in a detail band that stretches with it; the pages.
double generateMemo(int lines, int& pages)
{
    TQuickRep report;
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(60);
    auto* memo = new TQRMemo(detail);
    memo->SetAutoStretch(true);
    memo->SetSize(0, 0, 1800, 50);
    QStringList text;
    text.reserve(lines);
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Línea %1 del memo, con algunas palabras para medir y partir.").arg(i);
    memo->SetLines(text);
    QElapsedTimer timer;
    timer.start();
    report.Prepare();
    pages = report.QRPrinter()->PageCount();
    return timer.nsecsElapsed() / 1e9;
}

// Seconds to copy the labels of a band and paste them; the elements on the report afterwards.
double copyAndPaste(int elements, int& total)
{
    TDesignQuickReport report;
    qrd::TQRepDesigner designer;
    designer.SetQReport(&report);
    auto* band = new TQRDesignBand(&report, rbDetail);
    band->setObjectName(QStringLiteral("Detalle"));
    QList<QObject*> labels;
    for (int i = 1; i <= elements; ++i) {
        auto* label = new TQRDesignLabel(band);
        label->setObjectName(QStringLiteral("QRDesignLabel%1").arg(i));
        label->SetCaption(label->objectName());
        labels << label;
    }
    designer.SetSelection(labels);
    QElapsedTimer timer;
    timer.start();
    designer.Execute(qrd::TDesignCommand::Copy);
    designer.Execute(qrd::TDesignCommand::Paste);
    const double seconds = timer.nsecsElapsed() / 1e9;
    total = band->ControlCount();
    return seconds;
}

void printRow(const char* what, int small, double smallSeconds, int large, double largeSeconds)
{
    std::printf("%-22s %8d: %8.3f s   %8d: %8.3f s   ratio %.1f (linear: %.1f)\n", what, small, smallSeconds,
                large, largeSeconds, largeSeconds / std::max(smallSeconds, 1e-6), double(large) / small);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int elements = argc > 2 ? std::atoi(argv[2]) : 10000;

    int smallPages = 0, pages = 0;
    const double smallMemo = generateMemo(lines / 10, smallPages);
    const double memo = generateMemo(lines, pages);
    printRow("memo lines", lines / 10, smallMemo, lines, memo);
    std::printf("%-22s %8d pages      %8d pages\n", "", smallPages, pages);

    int smallTotal = 0, total = 0;
    const double smallPaste = copyAndPaste(elements / 10, smallTotal);
    const double paste = copyAndPaste(elements, total);
    printRow("copy and paste", elements / 10, smallPaste, elements, paste);
    std::printf("%-22s %8d elements   %8d elements\n", "", smallTotal, total);
    return 0;
}
