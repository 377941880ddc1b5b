// A catalogue report over the whole contract table, opened in the main window as a user does:
// signed in as ANA, the report double-clicked in the tree, the query-by-example run without
// criteria, the "Datos" grid drawn. Prints the time to the first screen of rows, the time to the
// record count in the status bar and the peak memory, beside psql running the same statement to
// /dev/null in the same run (before and after the window). Goal: first screen no later than psql's
// whole run, the count within 1.5 times psql's time, peak memory within twice the result as text.
//
//   eval "$(scripts/pg env)"; db/generate        a million contracts, once
//   bench_catalogo [cod_menu]                    default 122, "Contratos con su nota"
//   (QT_QPA_PLATFORM=offscreen when there is no display)

#include "catalogue/UGnRepor.h"
#include "support/PeakMemory.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "security/Unvmenu.h"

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

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

struct Corrida {
    double segundos = -1;
    double picoMb = -1;
};

// psql on the statement, its output to /dev/null; wall time and its peak memory.
Corrida psql(const QString& archivo, bool alineado)
{
    QElapsedTimer reloj;
    reloj.start();
    const pid_t hijo = fork();
    if (hijo == 0) {
        const QByteArray ruta = archivo.toLocal8Bit();
        execlp("psql", "psql", "-X", "-q", alineado ? "-P" : "-A", alineado ? "format=aligned" : "-t", "-f",
               ruta.constData(), "-o", "/dev/null", static_cast<char*>(nullptr));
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
qint64 tamanoComoTexto(const QString& archivo)
{
    QProcess p;
    p.start("psql", {"-X", "-q", "-A", "-t", "-f", archivo});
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
    const QString sentencia = ventana->DBQbe1->Sentencia({});
    QTemporaryFile archivo;
    archivo.open();
    archivo.write(sentencia.toUtf8() + ";\n");
    archivo.flush();

    const Corrida antes = psql(archivo.fileName(), true);
    const qint64 texto = tamanoComoTexto(archivo.fileName());

    qt.processEvents();
    const double base = bench::StatusMegabytes("VmRSS");
    bench::ResetPeak();
    QElapsedTimer reloj;
    double alConteo = -1;
    const auto despuesDeAbrir = ventana->Query1->AfterOpen;
    ventana->Query1->AfterOpen = [&](db::TDataSet* ds) {
        despuesDeAbrir(ds);
        alConteo = reloj.elapsed() / 1000.0;
    };
    reloj.start();
    ventana->DBQbe1->Ejecutar({});
    ventana->DBGrid1->grab(); // the first screen of rows, drawn
    const double primeraPantalla = reloj.elapsed() / 1000.0;
    const double pico = bench::StatusMegabytes("VmHWM") - base;
    const int filas = ventana->Query1->RecordCount();

    // Scrolling: a page down from a hundred places through the result, each drawn.
    QScrollBar* barra = ventana->DBGrid1->verticalScrollBar();
    QElapsedTimer desplazar;
    desplazar.start();
    for (int i = 0; i < 100; ++i) {
        barra->setValue(static_cast<int>(static_cast<qint64>(barra->maximum()) * i / 99));
        ventana->DBGrid1->grab();
    }
    const double porPagina = desplazar.elapsed() / 100.0;
    const Corrida despues = psql(archivo.fileName(), true);
    const Corrida sinAlinear = psql(archivo.fileName(), false);

    const double psqlMejor = std::min(antes.segundos, despues.segundos);
    const double textoMb = texto / (1024.0 * 1024.0);
    std::printf("report %d: %d rows, %s (Panel4), result as text %.1f MB\n", codMenu, filas,
                qPrintable(ventana->Panel4->text()), textoMb);
    std::printf("window  first screen %.2f s, record count %.2f s, peak memory %.1f MB over %.1f MB, "
                "page scroll %.1f ms\n",
                primeraPantalla, alConteo, pico, base, porPagina);
    std::printf("psql    aligned to /dev/null %.2f s and %.2f s (peak %.1f MB), unaligned %.2f s\n",
                antes.segundos, despues.segundos, std::max(antes.picoMb, despues.picoMb),
                sinAlinear.segundos);
    std::printf("goals   first screen <= psql %s, count <= 1.5 x psql %s, peak <= 2 x text %s\n",
                primeraPantalla <= psqlMejor ? "yes" : "NO", alConteo <= 1.5 * psqlMejor ? "yes" : "NO",
                pico <= 2 * textoMb ? "yes" : "NO");
    delete ventana;
    return 0;
}
