#pragma once
// The local Paradox tables of the alias "NuvrelLocal": the report-definition table gn_rmenu and
// the constraint texts gn_error.

#include <QList>
#include <QString>

#include <optional>

namespace files
{
struct FieldDef;
}

// The folder of the alias "NuvrelLocal"; EDatabaseError when the alias is not defined.
QString FCarpetaLocal();

// The columns of the local report-definition table, in their order.
QList<files::FieldDef> FCamposTablaRMenu();

// Creates the local gn_rmenu when the folder holds none.
void PCrearTablaRMenu(const QString& carpeta);

// The DES_CST of the gn_error row whose NOM_CST is the name; nullopt when there is none.
// Raises when gn_error cannot be read.
std::optional<QString> FTextoRestriccion(const QString& carpeta, const QString& nombre);
