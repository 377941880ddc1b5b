#pragma once
// The signed-in session values, kept for the whole run.

#include <QString>

#include <array>

extern QString gPrograma;                 // program code "NGnRepor"
extern QString gUsuario;                  // code of the signed-in user
extern QString gTipoUsuario;              // user type; "D" grants every permission
extern QString gEmpresa;                  // code of the chosen company
extern QString gNombreRed;                // network user name, when started with arguments
extern std::array<QString, 101> gTitulos; // captions of the current report's columns

// One permission of the signed-in user as its row gives it: "S" grants it, "N" refuses it; no
// value, or any other, does neither.
class TPermiso
{
public:
    TPermiso() = default;
    static TPermiso DeValor(const QString& valor);

    bool Concedido() const { return estado_ == Estado::concedido; }
    bool Negado() const { return estado_ == Estado::negado; }

private:
    enum class Estado { sinValor, concedido, negado };
    Estado estado_ = Estado::sinValor;
};

// The signed-in user's permissions on this program; none before the sign-in.
struct TPermisos {
    TPermiso Borrar, Modificar, Adicionar, Consultar, Reportes;
};
extern TPermisos gPermisos;
