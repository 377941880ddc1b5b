// The program block of the report tool.
#include "catalogue/UGnRepor.h"
#include "common/Configuracion.h"
#include "filters/JxQrExport.h"
#include "platform/suite/ExcelExport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysInfo.h"
#include "security/Unvmenu.h"

#include <QScopeGuard>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// The process list shows the argument memory: a password given there is wiped from it at once.
void PBorrarClaves(const TArgumentosIngreso& ingreso, int argc, char** argv)
{
    for (const int i : ingreso.conClave)
        if (i + 1 < argc) std::memset(argv[i + 1], 0, std::strlen(argv[i + 1]));
}

// A configuration the program cannot work with is told before any window, on the terminal as
// well, for the administrator who installs it.
void PLeerConfiguracion()
{
    try {
        PVerificarConfiguracion();
        gCuentaInterna = LeerCuentaInterna();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ngnrepor: %s\n",
                     qPrintable(vcl::ExceptionText(error).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        throw;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes away the options it knows; the sign-in reads the arguments as they were given.
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    PBorrarClaves(FArgumentosIngreso(argumentos), argc, argv);

    vcl::FixLocalTimeZone();
    // The export settings come before the application and every window, and go after them.
    StartExportSettings();
    const auto fin = qScopeGuard([] { EndExportSettings(); });
    TQtApplication qt(argc, argv);
    TApplication application;
    Application->SetTitle(QStringLiteral("Nuvrel - Generador de Reportes"));
    if (!vcl::Guarded(PLeerConfiguracion)) return TFrmGnRepor::kCodigoFalloInicio;

    auto ventana = std::make_unique<TFrmGnRepor>(argumentos);
    Application->SetMainForm(ventana.get());
    if (const std::optional<int> salida = ventana->FormCreate()) return *salida;
    const int codigo = Application->Run();
    // The window goes first; the old workbooks are cleared after it.
    ventana.reset();
    suite::TvxExcelExport::RemoveOldWorkbooks();
    return codigo;
}
