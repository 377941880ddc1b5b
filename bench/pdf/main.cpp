// The PDF writer's benchmark. A list of about N pages (default 1,000) saved as PDF the way the
// preview's save does it (a pass that counts the pages, then the pass that hands them to the
// writer), beside the same report generated and printed through Qt's own PDF printer, the two
// taking turns five times (--runs R for more); times and peaks are medians. Both files' sizes are
// shown: the writer's PDF is uncompressed and refers to its fonts without embedding them, as its
// format requires, while Qt's compresses its pages and embeds font subsets.
// Goals: the save within 0.6 times Qt's PDF printer, peak memory under 300 MB at any length.
//
//   bench_pdf [pages] [--runs R]
//   bench_pdf --only writer|printer [pages]
//       one save or one print, for a profiler (valgrind --tool=callgrind counts instructions,
//       which a busy machine does not change)
//   bench_pdf --sql STATEMENT [--user NAME] OUT.pdf
//       runs the statement on the demo database (alias nuvrel7 of NUVREL_CONFIG, as `scripts/pg env`
//       sets it), lays out one column per field and writes that one PDF. The user defaults to
//       PGUSER; the password is NUVREL_PASSWORD when set, else libpq's PGPASSFILE.
//   bench_pdf --layout FILE.QR2 [--sql STATEMENT] [--user NAME] OUT.pdf
//       reads the layout file as the designer does, runs it over the demo database's main connection
//       "DBNuvrel" (the statement, when given, takes the place of the layout's own, as the
//       open-layout action does) and writes that one PDF.
//
// Without a display it draws offscreen.

#include "support/ListReport.h"

#include "filters/JxQrPdf.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/designer/LayoutFile.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/ReportBands.h"
#include "platform/vcl/Exception.h"
#include "support/Median.h"
#include "support/PeakMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct Run {
    double seconds = 0;
    double peak = 0;
};

template <class Work> Run measure(Work work)
{
    bench::ResetPeak();
    QElapsedTimer timer;
    timer.start();
    work();
    return Run{timer.nsecsElapsed() / 1e9, bench::PeakMegabytes()};
}

// Saves the report as the preview's save does; the number of pages written.
int savePdf(TCustomQuickRep& report, const QString& fileName)
{
    TJxQRPDFFilter filter(fileName);
    report.ExportToFilter(&filter);
    if (filter.Aborted()) throw Exception(QStringLiteral("%1 could not be created").arg(fileName));
    return filter.LastEndedPage();
}

// Generates the report and prints its pages through Qt's PDF printer.
void printWithQt(TCustomQuickRep& report, const QString& fileName)
{
    if (!report.PreparePrint()) throw Exception(QStringLiteral("the report made no page"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    report.PrintPages(printer);
    report.DonePrint();
}

double megabytes(const QString& file)
{
    return QFileInfo(file).size() / 1048576.0;
}

int benchmark(int wanted, int rounds, const QString& only)
{
    auto set = bench::MakeEmployeeRows(wanted);
    TQuickRep report;
    bench::BuildEmployeeList(report, set.get());
    // A folder of the run's own, so that runs side by side do not write over each other's files.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_pdf-XXXXXX"));
    const QString written = folder.filePath(QStringLiteral("writer.pdf"));
    const QString printed = folder.filePath(QStringLiteral("printer.pdf"));
    if (only == QLatin1String("writer")) return savePdf(report, written) > 0 ? 0 : 1;
    if (only == QLatin1String("printer")) {
        printWithQt(report, printed);
        return 0;
    }

    int pages = 0;
    std::vector<double> writerSeconds, writerPeaks, printerSeconds, printerPeaks;
    for (int round = 0; round < rounds; ++round) {
        const Run writer = measure([&] { pages = savePdf(report, written); });
        writerSeconds.push_back(writer.seconds);
        writerPeaks.push_back(writer.peak);
        const Run printer = measure([&] { printWithQt(report, printed); });
        printerSeconds.push_back(printer.seconds);
        printerPeaks.push_back(printer.peak);
    }
    const double writerTime = bench::Median(writerSeconds);
    const double printerTime = bench::Median(printerSeconds);
    const double writerPeak = bench::Median(writerPeaks);

    std::printf("bench_pdf: %d pages (%d rows), %d turns each, medians\n", pages, set->RecordCount(),
                rounds);
    std::printf("writer:  save as PDF (count pass + export pass)  %7.2f s  %7.0f pages/s  peak %5.0f MB  "
                "%7.1f MB file (uncompressed, fonts not embedded, as the format requires)\n",
                writerTime, pages / writerTime, writerPeak, megabytes(written));
    std::printf("peer:    generation + Qt's PDF printer            %7.2f s  %7.0f pages/s  peak %5.0f MB  "
                "%7.1f MB file (compressed, font subsets embedded)\n",
                printerTime, pages / printerTime, bench::Median(printerPeaks), megabytes(printed));
    std::printf("ratio writer / peer                              %7.2f   (goal 0.6 or less): %s\n",
                writerTime / printerTime, writerTime <= 0.6 * printerTime ? "met" : "NOT met");
    std::printf("peak memory goal: under 300 MB: %s\n", writerPeak < 300 ? "met" : "NOT met");
    return 0;
}

// One column per field of the statement, the field names as captions in the page header.
void buildStatementReport(TQuickRep& report, db::TQuery& query)
{
    report.SetDataSet(&query);
    report.SetReportTitle(QStringLiteral("Reporte"));
    const int count = std::max(1, query.FieldCount());
    const double width = report.PrintableWidth() / count;
    const TFont font(QStringLiteral("Arial"), count > 6 ? 7 : 9);
    auto* header = new TQRBand(&report, rbPageHeader);
    header->SetLength(60);
    header->Frame().DrawBottom = true;
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(font.EmHeight() * 1.4);
    for (int i = 0; i < query.FieldCount(); ++i) {
        const db::TField* field = query.Fields(i);
        auto* caption = new TQRLabel(header);
        caption->SetCaption(field->DisplayLabel());
        caption->Font() = TFont(font.Name(), font.Size(), fsBold);
        caption->SetSize(i * width, 10, width - 10, 45);
        auto* text = new TQRDBText(detail);
        text->SetDataSet(&query);
        text->SetDataField(field->FieldName());
        text->Font() = font;
        text->SetSize(i * width, 0, width - 10, font.EmHeight() * 1.2);
    }
    AddPageNumberFooter(report, report.PrintableWidth() - 500);
}

// A connection to the demo database under the given name.
void connectDemo(db::TDatabase& database, const QString& name, const QString& user)
{
    database.SetDatabaseName(name);
    database.SetAliasName(QStringLiteral("nuvrel7"));
    database.LoginPrompt = false;
    database.Params() << QStringLiteral("USER NAME=") + user;
    if (qEnvironmentVariableIsSet("NUVREL_PASSWORD"))
        database.Params() << QStringLiteral("PASSWORD=") + qEnvironmentVariable("NUVREL_PASSWORD");
}

int statement(const QString& sql, const QString& user, const QString& output)
{
    db::TDatabase database;
    connectDemo(database, QStringLiteral("BenchPdf"), user);
    db::TQuery query;
    query.SetName(QStringLiteral("Query1"));
    query.SetDatabase(&database);
    query.SQL() << sql;
    query.Open();
    TQuickRep report;
    buildStatementReport(report, query);
    const Run run = measure([&] { savePdf(report, output); });
    std::printf("%s: %.2f s, peak %.0f MB\n", qPrintable(output), run.seconds, run.peak);
    return 0;
}

int layout(const QString& fileName, const QString& sql, const QString& user, const QString& output)
{
    db::TDatabase database;
    connectDemo(database, QLatin1String(qrd::LayoutConnection), user);
    qrd::TLayoutContent content;
    const Run load = measure([&] {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("%1 cannot be read: %2").arg(fileName, file.errorString()));
        content = qrd::ReadLayout(file.readAll());
    });
    TCustomQuickRep& report = *content.Report;
    auto* query = dynamic_cast<db::TQuery*>(report.DataSet());
    if (!sql.isEmpty()) {
        if (!query)
            throw Exception(QStringLiteral("%1 has no main query to take the statement").arg(fileName));
        query->Close();
        query->SetSQL({sql});
    }
    // The layout's queries open before the generation, as they do before a preview.
    const Run open = measure([&] {
        for (const auto& dataSet : content.DataSets)
            dataSet->Open();
    });
    int pages = 0;
    const Run save = measure([&] { pages = savePdf(report, output); });
    std::printf("layout %s: %d pages\n", qPrintable(QFileInfo(fileName).fileName()), pages);
    std::printf("read the layout                        %7.2f s  peak %5.0f MB\n", load.seconds, load.peak);
    std::printf("open its queries on the server         %7.2f s  peak %5.0f MB  %d rows\n", open.seconds,
                open.peak, report.DataSet() ? report.DataSet()->RecordCount() : 0);
    std::printf(
        "save as PDF (count pass + export pass) %7.2f s  %7.0f pages/s  peak %5.0f MB  %6.1f MB file\n",
        save.seconds, pages / save.seconds, save.peak, QFileInfo(output).size() / 1048576.0);
    std::printf("peak memory goal: under 300 MB: %s\n", save.peak < 300 ? "met" : "NOT met");
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_pdf [pages] [--runs R]\n"
                         "       bench_pdf --only writer|printer [pages]\n"
                         "       bench_pdf --sql STATEMENT [--user NAME] OUT.pdf\n"
                         "       bench_pdf --layout FILE.QR2 [--sql STATEMENT] [--user NAME] OUT.pdf\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.isEmpty() || !args.first().startsWith(QLatin1String("--")) ||
            args.first() == QLatin1String("--runs") || args.first() == QLatin1String("--only")) {
            int pages = 1000;
            int rounds = 5;
            QString only;
            for (qsizetype i = 0; i < args.size(); ++i) {
                if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
                    rounds = std::max(1, args[++i].toInt());
                else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
                    only = args[++i];
                else if (!args[i].startsWith(QLatin1String("--")) && args[i].toInt() > 0)
                    pages = args[i].toInt();
                else
                    return usage();
            }
            return benchmark(pages, rounds, only);
        }
        QString sql, layoutFile, output;
        QString user = qEnvironmentVariable("PGUSER");
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--sql") && i + 1 < args.size())
                sql = args[++i];
            else if (args[i] == QLatin1String("--layout") && i + 1 < args.size())
                layoutFile = args[++i];
            else if (args[i] == QLatin1String("--user") && i + 1 < args.size())
                user = args[++i];
            else if (args[i].startsWith(QLatin1String("--")))
                return usage();
            else
                output = args[i];
        }
        if (output.isEmpty()) return usage();
        if (!layoutFile.isEmpty()) return layout(layoutFile, sql, user, output);
        if (sql.isEmpty()) return usage();
        return statement(sql, user, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdf: %s\n", e.what());
        return 1;
    }
}
