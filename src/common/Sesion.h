#pragma once
// The signed-in session values, kept for the whole run.

#include <QString>

#include <array>

extern QString gPrograma;     // program code "NGnRepor"
extern QString gUsuario;      // code of the signed-in user
extern QString gTipoUsuario;  // user type; "D" grants every permission
extern QString gEmpresa;      // code of the chosen company
extern QString gPermBorrar, gPermModificar, gPermAdicionar, gPermConsultar, gPermReportes;
extern QString gNombreRed;    // network user name, when started with arguments
extern std::array<QString, 101> gTitulos; // captions of the current report's columns
