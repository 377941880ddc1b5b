#pragma once
// The automatic layout: a landscape report over a statement of the main connection, one data field
// per result column in the detail band and each column's caption in the page header.

#include <QString>

namespace db
{
class TDataSet;
} // namespace db

class TRepFormDB;

namespace layouts
{

// Geometry of the layout, in design pixels.
inline constexpr int kAltoDetalle = 26;
inline constexpr int kAltoTitulo = 54;
inline constexpr int kAltoPie = 50;
inline constexpr int kAltoSumario = 50;
inline constexpr int kAltoCampo = 17;
inline constexpr int kTopeTitulo = 28;
inline constexpr int kMargenCampo = 5;

// Raises Exception when the statement holds parameters (named ones, or "?" marks): the layout
// has no values to give them, and would print nothing or fail at each preview.
void PVerificarSinParametros(const QString& sentencia);

// Replaces the window's sample page by the automatic layout of the statement, whose query the
// window's designer keeps. The captions are the display labels of the fields of the same name in
// `resultado`. Raises on any failure (the query does not open, a field the result lacks), leaving
// the window to be freed by the caller.
void FormarDisenoAutomatico(TRepFormDB& ventana, const QString& sentencia, const db::TDataSet& resultado);

} // namespace layouts
