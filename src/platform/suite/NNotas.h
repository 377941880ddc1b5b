#pragma once
// The suite's notes library: notes and alerts left to a user for one window of a program.
//
// The store is the suite table gn_notas: cod_nota (key), cod_usua (the user), nom_form (the
// component name of the window, "FrmGnRepor"), tex_nota, fec_nota (when it was left) and
// est_nota ("P" pending, "L" read). Only pending notes count. The user code and the window name
// are bound as parameters. On the demo server each user sees and marks only his own notes.

#include <QDateTime>
#include <QString>

#include <vector>

class QWidget;

namespace db
{
class TDatabase;
class TQuery;
} // namespace db

namespace suite
{

struct TNota {
    qint64 codigo = 0;
    QString texto;
    QDateTime fecha;
};

// The pending notes of a user for a window, read through an open database of the session. The
// alias is the one that database is connected on; its driver decides how user codes compare
// ("ORACLE" compares them upper-cased, as the catalogue does).
class TNotas
{
public:
    TNotas(db::TDatabase* database, QString usuario, QString forma, QString alias);

    bool Existen() const;
    // Oldest first.
    std::vector<TNota> Pendientes() const;
    // Marks one of the user's notes read; a note of another user is left alone.
    void MarcarLeida(qint64 codigo) const;

    const QString& Usuario() const { return usuario_; }
    const QString& Forma() const { return forma_; }

private:
    QString condicionUsuario() const;
    void prepararPendientes(db::TQuery& query, const QString& columnas, const QString& orden) const;

    db::TDatabase* database_;
    QString usuario_;
    QString forma_;
    QString alias_;
};

// True when the user has pending notes for the window. A database error raises.
bool PExistenNotas(db::TDatabase* database, const QString& usuario, const QString& forma,
                   const QString& alias);

// What the notes button does by itself on a click: shows the pending notes modally over parent,
// each of which the user may mark read; without pending notes it says so in a plain box.
// Objects: dialog "FrmNotas", list "LstNotas", buttons "BtnLeida" and "BtnCerrar".
void PMostrarNotas(QWidget* parent, const TNotas& notas, const QString& tituloForma);

} // namespace suite
