// A catalogue report over the whole contract table, opened in the main window as a user does:
// signed in as ANA, the report double-clicked in the tree, the query-by-example run without
// criteria, the "Datos" grid drawn. Prints the time to the first screen of rows and to the record
// count in the status bar, and the memory at the first screen and after scrolling to the last row,
// beside psql doing the same work on the server: in one REPEATABLE READ transaction, the count of
// the statement's rows and the first block of 4,096 rows through a cursor, to /dev/null. The window
// and psql take turns, five times each; the verdicts come from the medians.
// Goals: the first screen within 1.5 times psql's same work, peak memory (scrolled to the last row
// too) within twice the result as text.
//
//   eval "$(scripts/pg env)"; db/generate        a million contracts, once
//   bench_catalogo [cod_menu]                    default 122, "Contratos con su nota"
//   (QT_QPA_PLATFORM=offscreen when there is no display)

#include "catalogue/UGnRepor.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "security/Unvmenu.h"
#include "support/Median.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int Rounds = 5;

struct Corrida {
    double segundos = -1;
    double picoMb = -1;
};

// psql on a script, its output to /dev/null; wall time and its peak memory.
Corrida psql(const QString& archivo)
{
    QElapsedTimer reloj;
    reloj.start();
    const pid_t hijo = fork();
    if (hijo == 0) {
        const QByteArray ruta = archivo.toLocal8Bit();
        execlp("psql", "psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-f", ruta.constData(), "-o",
               "/dev/null", static_cast<char*>(nullptr));
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    wait4(hijo, &estado, 0, &uso);
    Corrida c;
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0)
        c = {reloj.elapsed() / 1000.0, uso.ru_maxrss / 1024.0};
    return c;
}

// The bytes of the result as text: psql's unaligned output, one value after another.
qint64 tamanoComoTexto(const QString& sentencia)
{
    QProcess p;
    p.start("psql", {"-X", "-q", "-A", "-t", "-c", sentencia});
    qint64 bytes = 0;
    while (p.waitForReadyRead(-1))
        bytes += p.readAllStandardOutput().size();
    p.waitForFinished(-1);
    return bytes + p.readAllStandardOutput().size();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtApplication qt(argc, argv);
    const int codMenu = argc > 1 ? std::atoi(argv[1]) : 122;
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr, "run eval \"$(scripts/pg env)\" and db/generate first\n");
        return 2;
    }
    TApplication application;
    vcl::MessageBoxes::SetAnswerer([](const vcl::MessageRecord& box) {
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return int(mrOk);
    });
    gCuentaInterna = LeerCuentaInterna();
    auto* ventana = new TFrmGnRepor({"-C", "UANA", "Pana2024"});
    if (ventana->FormCreate()) return 1;
    ventana->show();
    qt.processEvents();

    // The report's row, then its opening as a double click does it.
    db::TQuery* menu = ventana->QryRmenu.get();
    if (!menu->Locate("cod_menu", codMenu)) {
        std::fprintf(stderr, "report %d is not in ANA's catalogue\n", codMenu);
        return 1;
    }
    ventana->NVDBTree2DblClick();
    ventana->PgCDatos->setCurrentWidget(ventana->DBGrid1);
    qt.processEvents();
    QString sentencia = ventana->DBQbe1->Sentencia({}).trimmed();
    while (sentencia.endsWith(u';'))
        sentencia.chop(1);
    // What the window asks of the server before its first screen: the count, then the first block.
    QTemporaryFile archivo;
    archivo.open();
    archivo.write(QStringLiteral("begin isolation level repeatable read;\n"
                                 "select count(*) from (%1) as filas;\n"
                                 "declare filas no scroll cursor for %1;\n"
                                 "fetch forward 4096 from filas;\n"
                                 "commit;\n")
                      .arg(sentencia)
                      .toUtf8());
    archivo.flush();
    const qint64 texto = tamanoComoTexto(sentencia);

    std::vector<double> pantallas, conteos, pares, picosPsql;
    double base = 0;
    double alPrimero = 0;
    for (int vuelta = 0; vuelta < Rounds; ++vuelta) {
        const Corrida par = psql(archivo.fileName());
        if (par.segundos < 0) {
            std::fprintf(stderr, "psql failed on the statement\n");
            return 1;
        }
        pares.push_back(par.segundos);
        picosPsql.push_back(par.picoMb);

        ventana->Query1->Close();
        qt.processEvents();
        if (vuelta == 0) {
            base = bench::StatusMegabytes("VmRSS");
            bench::ResetPeak();
        }
        QElapsedTimer reloj;
        double alConteo = -1;
        const auto despuesDeAbrir = ventana->Query1->AfterOpen;
        ventana->Query1->AfterOpen = [&](db::TDataSet* ds) {
            if (despuesDeAbrir) despuesDeAbrir(ds);
            alConteo = reloj.elapsed() / 1000.0;
        };
        reloj.start();
        ventana->DBQbe1->Ejecutar({});
        ventana->DBGrid1->grab(); // the first screen of rows, drawn
        pantallas.push_back(reloj.elapsed() / 1000.0);
        conteos.push_back(alConteo);
        ventana->Query1->AfterOpen = despuesDeAbrir;
        if (vuelta == 0) alPrimero = bench::StatusMegabytes("VmHWM") - base;
    }
    const int filas = ventana->Query1->RecordCount();

    // Scrolling: a page down from a hundred places through the result, each drawn, then the last row.
    QScrollBar* barra = ventana->DBGrid1->verticalScrollBar();
    QElapsedTimer desplazar;
    desplazar.start();
    for (int i = 0; i < 100; ++i) {
        barra->setValue(static_cast<int>(static_cast<qint64>(barra->maximum()) * i / 99));
        ventana->DBGrid1->grab();
    }
    const double porPagina = desplazar.elapsed() / 100.0;
    barra->setValue(barra->maximum());
    ventana->DBGrid1->grab();
    const double alUltimo = bench::StatusMegabytes("VmRSS") - base;
    const double pico = bench::StatusMegabytes("VmHWM") - base;

    const double pantalla = bench::Median(pantallas);
    const double par = bench::Median(pares);
    const double textoMb = texto / (1024.0 * 1024.0);
    std::printf("report %d: %d rows, %s (Panel4), result as text %.1f MB; %d turns each, medians\n", codMenu,
                filas, qPrintable(ventana->Panel4->text()), textoMb, Rounds);
    std::printf("window  first screen %.2f s, record count %.2f s\n", pantalla, bench::Median(conteos));
    std::printf("psql    count + first block of 4,096 rows %.2f s (peak %.1f MB)\n", par,
                bench::Median(picosPsql));
    std::printf(
        "memory  over %.1f MB at the start: %.1f MB at the first screen, %.1f MB scrolled to the last row,"
        " peak %.1f MB; page scroll %.1f ms\n",
        base, alPrimero, alUltimo, pico, porPagina);
    std::printf("goals   first screen %.2f x psql (<= 1.5) %s, peak <= 2 x text %s\n", pantalla / par,
                pantalla <= 1.5 * par ? "met" : "NOT met", pico <= 2 * textoMb ? "met" : "NOT met");
    delete ventana;
    return 0;
}
