#pragma once
// The program's pictures, drawn at run time so that they scale and need no image files.

#include <QIcon>
#include <QPixmap>
#include <QString>

class QToolButton;

namespace iconos
{

enum class Glifo {
    ReporteNuevo,
    MaestroMenu,
    Diseno,
    AbrirDiseno,
    Grafica,
    Word,
    Excel,
    ExcelFilas,
    Asistente,
    GenerarReporte,
    Ayuda,
    Qbe,
    NuevoSql,
    EjecutarSql,
    Notas,
    NotasConAlertas,
    Carpeta,
    Reporte,
    Campo,
    CampoElegido,
    CarpetaNivel0,
    CarpetaNivel1,
    CarpetaNivel2,
    CarpetaNivel3,
    CarpetaNivel4,
    CarpetaNivel5
};

QIcon Icono(Glifo glifo);
// The picture and hint of a query-by-example button, the same on every window.
void PVestirBotonQbe(QToolButton* boton);
// The logo of the top right corner.
QPixmap Logo(int width, int height);
// The background of the sign-in dialog.
QPixmap FondoIngreso(int width, int height);

} // namespace iconos
