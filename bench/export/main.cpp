// The export of a result into each format, with time and peak memory, beside psql's \copy of the
// same statement into a CSV file and beside libxlsxwriter writing the same cells from memory, in
// one run. Each writer runs in a process of its own, so that each peak is its own; the program and
// the peers take turns, round after round (psql, text, dBase, Paradox, libxlsxwriter, Excel), so
// that a machine busy with other work weighs on each alike, and every verdict comes from medians.
// Goals: text, dBase and Paradox within 1.5 times psql's copy, the workbook within 1.3 times
// libxlsxwriter alone, peak memory under 150 MB for every format.
//
//   bench_export [--rows N] [--runs R]                   every format and both peers (N: 1,000,000,
//                                                        R: 5 rounds, at least 5)
//   bench_export --query SQL --format F --output FILE    writes that one file (F: text, dbase,
//                                                        paradox, excel) and prints its figures
//
// The default statement is ordered by the contract's key, so that the program and psql read the
// same rows. It reaches the server as the demo does: the alias nuvrel7 of NUVREL_CONFIG, the PG*
// user and PGPASSFILE (eval "$(scripts/pg env)"). Large data: db/generate, in a cluster of its own
// (NUVREL_PG_DIR=/tmp/nuvrel-bench scripts/pg start).

#include "platform/db/BatchMove.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/suite/ExcelExport.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysInfo.h"
#include "support/Median.h"
#include "support/PeakMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

QString defaultQuery(int rows)
{
    return QStringLiteral(
               "select c.cod_empr, c.nro_cont, c.cod_empl, e.nom_empl, e.ape_empl, e.fec_naci,"
               " c.tip_cont, c.fec_ingr, c.sue_basi, c.ind_acti, c.act_hora, c.obs_erva"
               " from nm_contr c join bi_emple e on e.cod_empr = c.cod_empr and e.cod_empl = c.cod_empl"
               " order by c.cod_empr, c.nro_cont limit %1")
        .arg(rows);
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Connection {
    db::TDatabase database;
    db::TQuery query;

    explicit Connection(const QString& sql)
    {
        database.SetDatabaseName(QStringLiteral("BenchExport"));
        database.SetAliasName(QStringLiteral("nuvrel7"));
        database.LoginPrompt = false;
        database.OwnReadingConnection = true; // as the program's database
        database.Params() << QStringLiteral("USER NAME=") + qEnvironmentVariable("PGUSER");
        query.SetDatabase(&database);
        // As the catalogue's result query.
        query.FetchOnDemand = true;
        query.SQL() = QStringList{sql};
    }
};

std::optional<files::TableFormat> tableFormat(const QString& name)
{
    if (name == QLatin1String("text")) return files::TableFormat::Text;
    if (name == QLatin1String("dbase")) return files::TableFormat::DBase;
    if (name == QLatin1String("paradox")) return files::TableFormat::Paradox;
    return std::nullopt;
}

// Writes one file as the program does: the query opened, then the batch copy or the exporter with
// the catalogue's settings. Prints "open=s write=s rows=n open_mb=m peak_mb=m export_mb=m".
int writeOne(const QString& sql, const QString& format, const QString& output)
{
    const std::optional<files::TableFormat> table = tableFormat(format);
    if (!table && format != QLatin1String("excel")) {
        std::fprintf(stderr, "bench_export: unknown format %s\n", qPrintable(format));
        return 2;
    }
    Connection connection(sql);
    QElapsedTimer clock;
    clock.start();
    connection.query.Open();
    const double open = clock.nsecsElapsed() / 1e9;
    const double openKb = 1024.0 * bench::StatusMegabytes("VmRSS");
    bench::ResetPeak();
    const double cpuStart = cpuSeconds();
    clock.restart();
    if (table) {
        db::TBatchMove move;
        move.SetSource(&connection.query);
        move.DestinationName = output;
        move.DestinationType = *table;
        move.Execute();
    } else {
        suite::TvxExcelExport exporter;
        exporter.SetDataset(&connection.query);
        exporter.Settings.HeaderColor = 0x0000FFFF;
        exporter.Settings.HeaderFontColor = 0x000000FF;
        exporter.Settings.HeaderFontStyle = 3;
        exporter.MaxColumnWidth = 100;
        exporter.FreezeHeader = 1;
        exporter.FileName = output;
        exporter.Opener = [](const QString&) { return true; };
        exporter.ExportDataset();
    }
    const double write = clock.nsecsElapsed() / 1e9;
    const double writeCpu = cpuSeconds() - cpuStart;
    const double exportKb = 1024.0 * bench::StatusMegabytes("VmHWM") - openKb;
    std::printf("open=%.3f write=%.3f write_cpu=%.3f rows=%d open_mb=%.1f export_mb=%.1f\n", open, write,
                writeCpu, connection.query.RecordCount(), openKb / 1024, exportKb / 1024);
    return 0;
}

// The peer: the result's cells loaded into memory first (not timed), then libxlsxwriter alone
// writes them in its constant-memory mode with the same header look and number formats.
int xlsxFromMemory(const QString& sql, const QString& output)
{
    struct Cell {
        enum Kind : char { empty, number, text, date, stamp } kind;
        double value;
        size_t at;
    };
    Connection connection(sql);
    connection.query.Open();
    const db::TQuery& query = connection.query;
    const int columns = query.FieldCount();
    std::vector<Cell> cells;
    std::string texts;
    cells.reserve(static_cast<size_t>(query.RecordCount()) * static_cast<size_t>(columns));
    const QDate epoch(1899, 12, 30);
    for (int row = 0; row < query.RecordCount(); ++row)
        for (int column = 0; column < columns; ++column) {
            const QVariant value = query.ValueAt(row, column);
            if (value.isNull()) {
                cells.push_back({Cell::empty, 0, 0});
            } else if (value.typeId() == QMetaType::QDate) {
                cells.push_back({Cell::date, double(epoch.daysTo(value.toDate())), 0});
            } else if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime stamp = value.toDateTime();
                cells.push_back(
                    {Cell::stamp,
                     epoch.daysTo(stamp.date()) + stamp.time().msecsSinceStartOfDay() / 86400000.0, 0});
            } else if (value.typeId() == QMetaType::QString) {
                cells.push_back({Cell::text, 0, texts.size()});
                texts += value.toString().toStdString();
                texts += '\0';
            } else {
                cells.push_back({Cell::number, value.toDouble(), 0});
            }
        }
    std::vector<std::string> captions;
    for (int column = 0; column < columns; ++column)
        captions.push_back(query.Fields(column)->DisplayLabel().toStdString());
    const int rows = query.RecordCount();
    connection.query.Close();

    QElapsedTimer clock;
    clock.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(output).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
    lxw_format* header = workbook_add_format(workbook);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xFFFF00);
    format_set_font_color(header, 0xFF0000);
    format_set_bold(header);
    format_set_italic(header);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* stamp = workbook_add_format(workbook);
    format_set_num_format(stamp, "dd/mm/yyyy hh:mm:ss");
    for (int column = 0; column < columns; ++column)
        worksheet_set_column(sheet, column, column, 20, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    for (int column = 0; column < columns; ++column)
        worksheet_write_string(sheet, 0, column, captions[column].c_str(), header);
    size_t at = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column, ++at) {
            const Cell& cell = cells[at];
            switch (cell.kind) {
            case Cell::empty:
                break;
            case Cell::number:
                worksheet_write_number(sheet, row + 1, column, cell.value, nullptr);
                break;
            case Cell::date:
                worksheet_write_number(sheet, row + 1, column, cell.value, date);
                break;
            case Cell::stamp:
                worksheet_write_number(sheet, row + 1, column, cell.value, stamp);
                break;
            case Cell::text:
                worksheet_write_string(sheet, row + 1, column, texts.c_str() + cell.at, nullptr);
                break;
            }
        }
    const lxw_error error = workbook_close(workbook);
    std::printf("open=0 write=%.3f rows=%d open_mb=0 export_mb=0\n", clock.nsecsElapsed() / 1e9, rows);
    return error == LXW_NO_ERROR ? 0 : 1;
}

struct Run {
    double wall = 0;   // seconds
    double cpu = 0;    // seconds of the process's own processor time (user and system)
    double peakMb = 0; // of the whole process
    std::map<std::string, double> figures;
    bool ok = false;
};

// Runs a program with its standard output into `output` (or read as figures when empty), and
// measures its wall time, processor time and peak memory.
Run runProcess(const std::vector<std::string>& arguments, const QString& output = QString())
{
    int pipeEnds[2] = {-1, -1};
    if (output.isEmpty() && pipe(pipeEnds) != 0) return {};
    std::fflush(stdout); // or the child would print what is still buffered here
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (output.isEmpty()) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
        } else if (!std::freopen(QFile::encodeName(output).constData(), "w", stdout)) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    std::string text;
    if (output.isEmpty()) {
        close(pipeEnds[1]);
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        close(pipeEnds[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (const QString& pair :
         QString::fromStdString(text).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() == 2) run.figures[parts[0].toStdString()] = parts[1].toDouble();
    }
    return run;
}

// The runs of one program, and their medians.
struct Series {
    const char* label;
    std::vector<Run> runs;
    double bytes = 0; // of the files written, the last run's

    template <class Figure> double medianOf(Figure figure) const
    {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(figure(run));
        return bench::Median(values);
    }
    double wall() const
    {
        return medianOf([](const Run& r) { return r.wall; });
    }
    double cpu() const
    {
        return medianOf([](const Run& r) { return r.cpu; });
    }
    double peak() const
    {
        return medianOf([](const Run& r) { return r.peakMb; });
    }
    double figure(const char* name) const
    {
        return medianOf([name](const Run& r) { return r.figures.count(name) ? r.figures.at(name) : 0.0; });
    }
    double fastest() const
    {
        double best = runs.empty() ? 0 : runs.front().wall;
        for (const Run& run : runs)
            best = std::min(best, run.wall);
        return best;
    }
    double slowest() const
    {
        double worst = 0;
        for (const Run& run : runs)
            worst = std::max(worst, run.wall);
        return worst;
    }
};

// The bytes of the files of `folder` whose name begins with `stem` and a dot.
double bytesOf(const QString& folder, const QString& stem)
{
    double bytes = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList({stem + ".*"}, QDir::Files))
        bytes += info.size();
    return bytes;
}

void printSeries(const Series& series)
{
    std::printf("%-28s %8.2f %6.2f..%-6.2f %7.2f %8.1f %8.1f", series.label, series.wall(), series.fastest(),
                series.slowest(), series.cpu(), series.peak(), series.bytes / (1024.0 * 1024.0));
}

int runAll(int rows, int rounds)
{
    const QString sql = defaultQuery(rows);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    QTemporaryDir dir;
    std::printf("bench_export: %d rows of 12 columns from the server (%s), ordered by the contract's key;\n"
                "%d rounds, each running psql, the text, dBase and Paradox exports, libxlsxwriter and the\n"
                "Excel export in turn\n\n",
                rows, qPrintable(qEnvironmentVariable("PGHOST") + ":" + qEnvironmentVariable("PGPORT")),
                rounds);

    struct Format {
        const char* name; // empty: a peer
        const char* file;
        Series series;
        double goal = 0;
        int peer = 0; // index of the peer in the list
    };
    std::vector<Format> programs = {
        {"", "copia.csv", {"psql \\copy to csv"}},
        {"text", "tabla.txt", {"text (.TXT + .SCH)"}, 1.5, 0},
        {"dbase", "tabla.dbf", {"dBase (.DBF + .DBT)"}, 1.5, 0},
        {"paradox", "tabla.db", {"Paradox (.DB + .MB)"}, 1.5, 0},
        {"", "peer.xlsx", {"libxlsxwriter from memory"}},
        {"excel", "libro.xlsx", {"Excel (.xlsx)"}, 1.3, 4},
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Format& format = programs[i];
            const QString file = dir.filePath(format.file);
            Run run;
            if (i == 0)
                run = runProcess(
                    {"psql", "-X", "-q", "-c", ("\\copy (" + sql + ") to stdout csv").toStdString()}, file);
            else if (i == 4)
                run = runProcess(
                    {self, "--peer-xlsx", "--query", sql.toStdString(), "--output", file.toStdString()});
            else
                run = runProcess({self, "--query", sql.toStdString(), "--format", format.name, "--output",
                                  file.toStdString()});
            if (!run.ok) {
                std::fprintf(stderr, "bench_export: %s failed\n", format.series.label);
                return 1;
            }
            // The peer of the workbook is timed without the loading of its cells into memory.
            if (i == 4) run.wall = run.figures.at("write");
            format.series.runs.push_back(run);
            const QString stem = QFileInfo(format.file).completeBaseName();
            format.series.bytes = bytesOf(dir.path(), stem);
            for (const QFileInfo& info : QDir(dir.path()).entryInfoList({stem + ".*"}, QDir::Files))
                QFile::remove(info.filePath());
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf("%-28s %8s %14s %7s %8s %8s   %s\n", "", "median s", "fastest..slowest", "cpu s", "peak MB",
                "file MB", "goal (medians)");
    bool allMet = true;
    for (const Format& format : programs) {
        printSeries(format.series);
        if (format.goal == 0) {
            std::printf("%s\n", &format == &programs[4] ? "   (cells held in memory, not timed)" : "");
            continue;
        }
        const Series& peer = programs[size_t(format.peer)].series;
        const double ratio = format.series.wall() / peer.wall();
        const bool fastEnough = ratio <= format.goal;
        const bool smallEnough = format.series.peak() < 150;
        allMet = allMet && fastEnough && smallEnough;
        std::printf("   %.2f x %s (<= %.1f): %s; peak < 150 MB: %s\n", ratio,
                    &peer == &programs[0].series ? "psql" : "libxlsxwriter", format.goal,
                    fastEnough ? "met" : "NOT met", smallEnough ? "met" : "NOT met");
        std::printf(
            "%-28s open %.2f s, write %.2f s (cpu %.2f s), export added %.1f MB to the open result\n", "",
            format.series.figure("open"), format.series.figure("write"), format.series.figure("write_cpu"),
            format.series.figure("export_mb"));
    }
    std::printf(
        "\nmedian s: wall time, with the process's start; cpu s: the process's own processor time (the\n"
        "server's is not counted); open: the query run and its first rows read.\n");
    return allMet ? 0 : 3;
}

QString argument(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    vcl::FixLocalTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG")) {
        std::fprintf(stderr, "bench_export: run eval \"$(scripts/pg env)\" first\n");
        return 2;
    }
    try {
        const QString query = argument(arguments, QStringLiteral("--query"));
        const QString output = argument(arguments, QStringLiteral("--output"));
        if (arguments.contains(QStringLiteral("--peer-xlsx"))) return xlsxFromMemory(query, output);
        if (!query.isEmpty()) {
            const QString format = argument(arguments, QStringLiteral("--format"));
            if (output.isEmpty() || format.isEmpty()) {
                std::fprintf(
                    stderr,
                    "usage: bench_export --query SQL --format text|dbase|paradox|excel --output FILE\n");
                return 2;
            }
            return writeOne(query, format, output);
        }
        const QString rows = argument(arguments, QStringLiteral("--rows"));
        const QString rounds = argument(arguments, QStringLiteral("--runs"));
        return runAll(rows.isEmpty() ? 1000000 : rows.toInt(), std::max(5, rounds.toInt()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_export: %s\n", qPrintable(vcl::ExceptionText(error)));
        return 1;
    }
}
