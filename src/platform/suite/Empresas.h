#pragma once
// The suite's company file.
//
// Format: an INI file whose section [EMPRESAS] lists one company a line, "code=name", in the order
// the suite offers them. Codes and names are cut to 255 characters; at most 200 companies are read.

#include <QString>
#include <QVector>

namespace suite
{

struct Empresa {
    QString codigo;
    QString nombre;
};

constexpr int kMaxEmpresas = 200;

// Reads the company file at the stored path (a path of the configuration folder keeps working).
// The count is 0 when the file is missing or lists no company.
QVector<Empresa> Pgn_LeerEmpresa(const QString& path);

} // namespace suite
