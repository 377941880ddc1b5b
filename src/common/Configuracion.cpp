/*
 * Runs the start-up checks one after another, with the first failure ending the run as an
 * Exception whose text carries the path concerned. Both alias checks go through FArchivoLegible
 * before they ask db::Session about their alias, so a file that cannot be read is told as such and
 * not as a missing alias. The checks hand no state to one another.
 */
#include "common/Configuracion.h"

#include "common/TablasLocales.h"
#include "platform/db/Session.h"
#include "platform/suite/Empresas.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/IniFiles.h"

#include <QFileInfo>
#include <QSqlDatabase>

namespace
{

void PVerificarCarpeta()
{
    const QFileInfo carpeta(vcl::ConfigFolder());
    if (!carpeta.isDir())
        throw Exception(QStringLiteral("No existe la carpeta de configuración %1 (variable NUVREL_CONFIG).")
                            .arg(carpeta.filePath()));
    // On a Unix folder the execute permission is the right to reach the files inside, so reading
    // alone is not enough.
    if (!carpeta.isReadable() || !carpeta.isExecutable())
        throw Exception(
            QStringLiteral("No se puede leer la carpeta de configuración %1 (variable NUVREL_CONFIG).")
                .arg(carpeta.filePath()));
}

// Returns the full path so that callers can quote it in later messages. queEs carries its own
// article: "el archivo de alias" gives "No existe el archivo de alias: " and the path.
QString FArchivoLegible(const QString& nombre, const QString& queEs)
{
    const QString ruta = vcl::ConfigFile(nombre);
    const QFileInfo archivo(ruta);
    if (!archivo.isFile()) throw Exception(QStringLiteral("No existe %1: %2").arg(queEs, ruta));
    if (!archivo.isReadable()) throw Exception(QStringLiteral("No se puede leer %1: %2").arg(queEs, ruta));
    return ruta;
}

// The main connection's alias and the keys its connection reads.
void PVerificarAliasPrincipal()
{
    const QString ruta =
        FArchivoLegible(QStringLiteral("aliases.ini"), QStringLiteral("el archivo de alias"));
    const QString alias = QStringLiteral("nuvrel7");
    if (!db::Session().IsAlias(alias))
        throw Exception(
            QStringLiteral("%1: falta el alias [%2] de la base de datos de la suite.").arg(ruta, alias));
    const db::TAliasSettings ajustes = db::Session().AliasSettings(alias);
    // Builds the exception without throwing it; the throw stays at the line of the failed test. It
    // captures the locals by reference, so it must not outlive this function.
    const auto falta = [&](const char* clave) {
        return Exception(QStringLiteral("%1: el alias [%2] no tiene la clave %3.")
                             .arg(ruta, ajustes.name, QLatin1String(clave)));
    };
    if (ajustes.driverName.trimmed().isEmpty()) throw falta("DRIVER NAME");
    if (ajustes.qtDriver.trimmed().isEmpty()) throw falta("QT DRIVER");
    // Tested after the blank check, so an empty key is reported as missing and not as a driver
    // that is not installed.
    if (!QSqlDatabase::isDriverAvailable(ajustes.qtDriver))
        throw Exception(
            QStringLiteral("%1: el alias [%2] nombra en QT DRIVER el controlador %3, que no está instalado.")
                .arg(ruta, ajustes.name, ajustes.qtDriver));
}

// The company file keeps the suite's own message; the path and the section follow it.
void PVerificarEmpresas()
{
    const QString ruta = vcl::LocalPath(QStringLiteral("c:\\Nuvrel\\Version\\drivers.ini"));
    // The file is parsed only if it is readable; an unreadable file and an empty result end in the
    // same message.
    if (QFileInfo(ruta).isReadable() && !suite::Pgn_LeerEmpresa(ruta).isEmpty()) return;
    throw Exception(
        QStringLiteral("No Encontro El Archivo Del Sistema De Empresas. Verifique!!!\r%1 [EMPRESAS]")
            .arg(ruta));
}

void PVerificarCarpetaLocal()
{
    const QString ruta =
        FArchivoLegible(QStringLiteral("aliases.ini"), QStringLiteral("el archivo de alias"));
    const QString alias = QStringLiteral("NuvrelLocal");
    // This must come before FCarpetaLocal, which reads the settings of the same alias.
    if (!db::Session().IsAlias(alias))
        throw Exception(QStringLiteral("%1: falta el alias [%2] de las tablas locales.").arg(ruta, alias));
    const QFileInfo carpeta(FCarpetaLocal());
    if (!carpeta.isDir())
        throw Exception(QStringLiteral("No existe la carpeta de las tablas locales %1 (%2 [%3] PATH).")
                            .arg(carpeta.filePath(), ruta, alias));
    // Writing is required too, because gn_rmenu is created and rewritten in this folder.
    if (!carpeta.isWritable() || !carpeta.isReadable())
        throw Exception(
            QStringLiteral("No se puede leer y escribir la carpeta de las tablas locales %1 (%2 [%3] PATH).")
                .arg(carpeta.filePath(), ruta, alias));
}

} // namespace

void PVerificarConfiguracion()
{
    PVerificarCarpeta();
    PVerificarAliasPrincipal();
    PVerificarEmpresas();
    PVerificarCarpetaLocal();
}
