/*
 * Finds the folder of the local Paradox tables and works on the two kept there. The folder comes
 * from the alias settings, and the other functions take it as an argument instead of looking it
 * up. The column list given here is also what the exchange code uses to write and check its files.
 */
#include "common/TablasLocales.h"

#include "platform/db/Errors.h"
#include "platform/db/Session.h"
#include "platform/files/Table.h"
#include "platform/files/TableFiles.h"
#include "platform/vcl/Config.h"

#include <QDir>

namespace
{

// Returns the first position whose name matches, ignoring case; archivo serves the error text.
int columna(const QList<files::FieldDef>& campos, const char* nombre, const QString& archivo)
{
    for (int i = 0; i < campos.size(); ++i)
        if (campos.at(i).name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0) return i;
    throw EDatabaseError(QStringLiteral("Field '%1' not found in %2").arg(QLatin1String(nombre), archivo));
}

} // namespace

QString FCarpetaLocal()
{
    const db::TAliasSettings alias = db::Session().AliasSettings(QStringLiteral("NuvrelLocal"));
    QString path;
    // The key is matched without regard to case or blanks, and the last PATH entry wins.
    // Everything after the first equals sign is kept, so "PATH=a=b" gives "a=b".
    for (const QString& linea : alias.params)
        if (linea.section(QLatin1Char('='), 0, 0)
                .trimmed()
                .compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0)
            path = linea.section(QLatin1Char('='), 1);
    return vcl::LocalPath(path.isEmpty() ? QStringLiteral(".") : path);
}

// The order matters: exchange files are matched to it by position, and the report code is read at
// index 0.
QList<files::FieldDef> FCamposTablaRMenu()
{
    using files::Kind;
    return {{QStringLiteral("Cod_menu"), Kind::Float, 0, 0},
            {QStringLiteral("Tip_opci"), Kind::String, 1, 0},
            {QStringLiteral("Nom_menu"), Kind::String, 40, 0},
            {QStringLiteral("Acu_menu"), Kind::Float, 0, 0},
            {QStringLiteral("Sql_dato"), Kind::Memo, 0, 0},
            {QStringLiteral("Nom_camp"), Kind::Memo, 0, 0},
            {QStringLiteral("Nom_codi"), Kind::Memo, 0, 0},
            {QStringLiteral("Plan_word"), Kind::String, 40, 0},
            {QStringLiteral("Plan_exce"), Kind::String, 40, 0}};
}

void PCrearTablaRMenu(const QString& carpeta)
{
    // An existing table is left alone with its rows, so this can be called again.
    if (files::ParadoxTableExists(carpeta, QStringLiteral("gn_rmenu"))) return;
    auto tabla =
        files::CreateTable(files::TableFormat::Paradox,
                           QDir(carpeta).filePath(QStringLiteral("gn_rmenu.DB")), FCamposTablaRMenu());
    tabla->Commit();
}

// Scans from the start and stops at the first row whose name is equal, case included. A matching
// row without a text gives an empty string, not nullopt.
std::optional<QString> FTextoRestriccion(const QString& carpeta, const QString& nombre)
{
    const QString archivo = files::FindParadoxTable(carpeta, QStringLiteral("gn_error"));
    if (archivo.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: gn_error (%1)").arg(carpeta));
    auto tabla = files::OpenTable(files::TableFormat::Paradox, archivo);
    const int nom = columna(tabla->Fields(), "NOM_CST", archivo);
    const int des = columna(tabla->Fields(), "DES_CST", archivo);
    files::Row fila;
    while (tabla->Next(fila))
        if (fila.value(nom).toString() == nombre) return fila.value(des).toString();
    return std::nullopt;
}
