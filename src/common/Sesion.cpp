#include "common/Sesion.h"

QString gPrograma;
QString gUsuario;
QString gTipoUsuario;
QString gEmpresa;
QString gPermBorrar, gPermModificar, gPermAdicionar, gPermConsultar, gPermReportes;
QString gNombreRed;
std::array<QString, 101> gTitulos;
