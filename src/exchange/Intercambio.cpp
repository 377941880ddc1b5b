/*
 * Moves report rows between the local Paradox table and a dBase file, as whole lists in memory.
 * Reading a file checks its columns before its rows; the caller can then look for a code already
 * in use with FCodigoRepetido and add the rows with PAgregarTablaLocal, which does not repeat that
 * search. Both writers append everything to a new table and finish with Commit. FCamposTablaRMenu
 * gives the column layout throughout.
 */
#include "exchange/Intercambio.h"

#include "common/TablasLocales.h"
#include "platform/db/Errors.h"
#include "platform/files/TableFiles.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace intercambio
{

namespace
{

using files::FieldDef;
using files::Kind;
using files::Row;

// Numeric kinds are interchangeable for encaja, so an Integer column fits a local Float one.
bool esNumero(Kind kind)
{
    return kind == Kind::SmallInt || kind == Kind::Integer || kind == Kind::LargeInt ||
           kind == Kind::Float || kind == Kind::Number;
}

// Text length is not compared. A kind that is neither text nor number fits no local column.
bool esTexto(Kind kind)
{
    return kind == Kind::String || kind == Kind::Memo;
}

// Whether a column of a file can take the place of a column of the local definition.
bool encaja(const FieldDef& delArchivo, const FieldDef& local)
{
    return esNumero(local.kind) ? esNumero(delArchivo.kind) : esTexto(delArchivo.kind);
}

// Marked noreturn because it throws on every call, so callers need no return after it.
[[noreturn]] void noValido(const QString& archivo, const QString& motivo)
{
    throw Exception(QStringLiteral("El archivo %1 no es un archivo de reportes: %2.")
                        .arg(QDir::toNativeSeparators(archivo), motivo));
}

// The columns are matched by position, as the local table takes them; their names are not compared,
// since a file made elsewhere may name them differently.
void comprobarColumnas(const QString& archivo, const QList<FieldDef>& columnas)
{
    const QList<FieldDef> locales = FCamposTablaRMenu();
    // The counts are compared first, so the loop below can index both lists.
    if (columnas.size() != locales.size())
        noValido(archivo, QStringLiteral("tiene %1 columnas y los reportes locales %2")
                              .arg(columnas.size())
                              .arg(locales.size()));
    // Positions are shown from 1. The number fills its place first and the four strings then go in
    // together, so a percent sign in a column name is not taken for a placeholder.
    for (int i = 0; i < locales.size(); ++i)
        if (!encaja(columnas.at(i), locales.at(i)))
            noValido(archivo,
                     QStringLiteral("la columna %1 (%2) es de tipo %3, donde %4 es %5")
                         .arg(i + 1)
                         .arg(columnas.at(i).name, files::KindName(columnas.at(i).kind), locales.at(i).name,
                              esNumero(locales.at(i).kind) ? QStringLiteral("un número")
                                                           : QStringLiteral("un texto")));
}

QList<Row> todasLasFilas(files::TableReader& tabla)
{
    QList<Row> filas;
    Row fila;
    while (tabla.Next(fila))
        filas << fila;
    return filas;
}

// Gives the table's path or throws; it does not create a missing table.
QString tablaLocal(const QString& carpeta)
{
    const QString archivo = files::FindParadoxTable(carpeta, QStringLiteral("gn_rmenu"));
    if (archivo.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: gn_rmenu (%1)").arg(carpeta));
    return archivo;
}

// An absent code and one that cannot be read as a number both give nullopt, and so take no part in
// the search for repeats.
std::optional<double> codigoDe(const Row& fila)
{
    const QVariant valor = fila.value(kColumnaCodigo);
    if (!valor.isValid() || valor.isNull()) return std::nullopt;
    bool ok = false;
    const double codigo = valor.toDouble(&ok);
    return ok ? std::optional<double>(codigo) : std::nullopt;
}

} // namespace

QList<Row> FLeerTablaLocal(const QString& carpeta)
{
    const auto tabla = files::OpenTable(files::TableFormat::Paradox, tablaLocal(carpeta));
    return todasLasFilas(*tabla);
}

void PEscribirArchivo(const QString& archivo, const QList<Row>& filas)
{
    const auto tabla = files::CreateTable(files::TableFormat::DBase, archivo, FCamposTablaRMenu());
    for (const Row& fila : filas)
        tabla->Append(fila);
    tabla->Commit();
}

QList<Row> FLeerArchivo(const QString& archivo)
{
    // Checked before opening, so a missing file gets the same kind of message as an unfit one.
    if (!QFileInfo(archivo).isFile()) noValido(archivo, QStringLiteral("no existe"));
    const auto tabla = files::OpenTable(files::TableFormat::DBase, archivo);
    comprobarColumnas(archivo, tabla->Fields());
    return todasLasFilas(*tabla);
}

// Codes are compared as double, so an integer 12 meets a 12.0 from the other side. The file row's
// own value is returned, not the converted number.
std::optional<QVariant> FCodigoRepetido(const QList<Row>& locales, const QList<Row>& archivo)
{
    std::set<double> codigos;
    for (const Row& fila : locales)
        if (const std::optional<double> codigo = codigoDe(fila)) codigos.insert(*codigo);
    for (const Row& fila : archivo) {
        const std::optional<double> codigo = codigoDe(fila);
        if (codigo && codigos.count(*codigo)) return fila.value(kColumnaCodigo);
    }
    return std::nullopt;
}

QString FCodigoTexto(const QVariant& codigo)
{
    bool ok = false;
    const double numero = codigo.toDouble(&ok);
    // Fifteen significant digits drop trailing zeros and binary noise: 12.0 gives "12" and 12.5
    // stays "12.5". A value that is no number is shown as its text.
    return ok ? QString::number(numero, 'g', 15) : codigo.toString();
}

QString FMensajeCodigoRepetido(const QVariant& codigo)
{
    return QStringLiteral("El Código de Reporte : ") + FCodigoTexto(codigo) + QStringLiteral(" Ya Existe.") +
           QLatin1Char('\r') + QStringLiteral("Cambie El Código Del Reporte y Vuelva a Importar.");
}

void PAgregarTablaLocal(const QString& carpeta, const QList<Row>& filas)
{
    const QString archivo = tablaLocal(carpeta);
    // The old rows must be in memory before the new table takes over the same path; appending them
    // first keeps their order ahead of the added ones.
    const QList<Row> locales = FLeerTablaLocal(carpeta);
    const auto tabla = files::CreateTable(files::TableFormat::Paradox, archivo, FCamposTablaRMenu());
    for (const Row& fila : locales)
        tabla->Append(fila);
    for (const Row& fila : filas)
        tabla->Append(fila);
    tabla->Commit();
}

} // namespace intercambio
