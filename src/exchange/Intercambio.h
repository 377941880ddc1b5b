#pragma once
// Report definitions between the local definition table (gn_rmenu.DB of "NuvrelLocal") and the
// dBase exchange file. No data set or window here: rows in the local definition's column order
// (Cod_menu, Tip_opci, Nom_menu, Acu_menu, Sql_dato, Nom_camp, Nom_codi, Plan_word, Plan_exce).

#include "platform/files/Table.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace intercambio
{

inline constexpr int kColumnaCodigo = 0;

// Every row of the local table of the folder; EDatabaseError when the folder holds none.
QList<files::Row> FLeerTablaLocal(const QString& carpeta);

// Writes the rows to a new exchange file (and its memo file) with the local definition's columns;
// an existing file is replaced only once the new one is complete.
void PEscribirArchivo(const QString& archivo, const QList<files::Row>& filas);

// Every row of an exchange file, read whole before anything is done with it. A file that is no
// dBase table, is cut short, or whose columns do not fit the local definition by position raises
// Exception naming the file and the reason.
QList<files::Row> FLeerArchivo(const QString& archivo);

// The code of the first file row (in the file's order) that the local rows already hold.
std::optional<QVariant> FCodigoRepetido(const QList<files::Row>& locales, const QList<files::Row>& archivo);
// The code as the messages show it: 12 for 12.0.
QString FCodigoTexto(const QVariant& codigo);
QString FMensajeCodigoRepetido(const QVariant& codigo);

// Adds the rows after the local ones, all or none: the table is written anew beside the old one
// and takes its place only when complete.
void PAgregarTablaLocal(const QString& carpeta, const QList<files::Row>& filas);

} // namespace intercambio
