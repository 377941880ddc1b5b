/*
 * Defines the session globals and reads a permission by exact, case-sensitive match, so "s" counts
 * as no value.
 */
#include "common/Sesion.h"

QString gPrograma;
QString gUsuario;
QString gTipoUsuario;
QString gEmpresa;
TPermisos gPermisos;
QString gNombreRed;
std::array<QString, 101> gTitulos;

TPermiso TPermiso::DeValor(const QString& valor)
{
    TPermiso permiso;
    if (valor == QLatin1String("S")) permiso.estado_ = Estado::concedido;
    if (valor == QLatin1String("N")) permiso.estado_ = Estado::negado;
    return permiso;
}
