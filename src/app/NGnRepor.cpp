// The program block of the report tool.
#include "catalogue/UGnRepor.h"
#include "filters/JxQrExport.h"
#include "platform/suite/ExcelExport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysInfo.h"
#include "security/Unvmenu.h"

#include <QScopeGuard>
#include <QStringList>

#include <memory>

int main(int argc, char** argv)
{
    // Qt takes away the options it knows; the sign-in reads the arguments as they were given.
    QStringList argumentos;
    for (int i = 1; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);

    vcl::FixLocalTimeZone();
    // The export settings come before the application and every window, and go after them.
    StartExportSettings();
    const auto fin = qScopeGuard([] { EndExportSettings(); });
    TQtApplication qt(argc, argv);
    TApplication application;
    Application->SetTitle(QStringLiteral("Nuvrel - Generador de Reportes"));
    if (!vcl::Guarded([] { gCuentaInterna = LeerCuentaInterna(); })) return TFrmGnRepor::kCodigoFalloInicio;

    auto* ventana = new TFrmGnRepor(argumentos);
    Application->SetMainForm(ventana);
    if (const std::optional<int> salida = ventana->FormCreate()) {
        delete ventana;
        return *salida;
    }
    const int codigo = Application->Run();
    delete ventana;
    suite::TvxExcelExport::RemoveOldWorkbooks();
    return codigo;
}
