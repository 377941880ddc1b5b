/*
 * Filters rows held in memory by query-by-example criteria and shows the matches in a data set. A
 * click opens the dialog, and its accepted criteria go to Ejecutar, which tests the rows from
 * Filas() and refills Dataset. FCumple decides one value against one criterion, while cumple joins
 * the criteria of a row. The kind of a column sets its class, and the class decides whether values
 * are compared as text or as numbers.
 */
#include "exchange/QbeLocal.h"

#include "platform/db/MemoryDataSet.h"
#include "platform/vcl/Exception.h"

using qbe::TClase;
using qbe::TComparacion;
using qbe::TCriterio;

namespace qbelocal
{

namespace
{

// An empty string counts as empty in a text column; in a numeric one only a missing value does.
bool vacio(const QVariant& valor, TClase clase)
{
    if (!valor.isValid() || valor.isNull()) return true;
    return clase == TClase::texto && valor.toString().isEmpty();
}

// -1, 0 or 1.
int comparar(const QVariant& valor, TClase clase, const QVariant& otro)
{
    if (clase == TClase::texto) {
        // This comparison heeds case, so "Ana" and "ana" differ here, although the starts-with and
        // contains tests below accept either.
        const int c = valor.toString().compare(otro.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Integers are compared as double too, so whole numbers beyond 2^53 may come out equal to a
    // neighbour.
    const double uno = valor.toDouble();
    const double dos = otro.toDouble();
    return uno < dos ? -1 : uno > dos ? 1 : 0;
}

} // namespace

TClase FClase(files::Kind kind)
{
    using files::Kind;
    switch (kind) {
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::LargeInt:
        return TClase::entero;
    case Kind::Float:
    case Kind::Number:
        return TClase::numero;
    // All remaining kinds, memos among them, are treated as text.
    default:
        return TClase::texto;
    }
}

bool FCumple(const QVariant& valor, TClase clase, const TCriterio& criterio, const QString& etiqueta)
{
    // The values are read before the row's is looked at, so that a wrong value is told on every table.
    const qbe::TValores leidos = qbe::Valores({QString(), etiqueta, QString(), clase}, criterio, QString());
    // The two emptiness tests must come before the null check below, which would answer false for
    // a null value.
    if (criterio.comparacion == TComparacion::vacio) return vacio(valor, clase);
    if (criterio.comparacion == TComparacion::noVacio) return !vacio(valor, clase);
    if (!valor.isValid() || valor.isNull()) return false; // as SQL: null meets no comparison
    const int c = comparar(valor, clase, leidos.valor);
    // The upper limit is compared for a range alone; both ends belong to it, so 5 to 10 accepts 5
    // and 10.
    const int h = criterio.comparacion == TComparacion::entre ? comparar(valor, clase, leidos.hasta) : 0;
    const QString texto = valor.toString();
    switch (criterio.comparacion) {
    case TComparacion::igual:
        return c == 0;
    case TComparacion::diferente:
        return c != 0;
    case TComparacion::menor:
        return c < 0;
    case TComparacion::mayor:
        return c > 0;
    case TComparacion::menorIgual:
        return c <= 0;
    case TComparacion::mayorIgual:
        return c >= 0;
    case TComparacion::entre:
        return c >= 0 && h <= 0;
    case TComparacion::empiezaPor:
        // Matches against the text as entered in the criterion, not the value read from it, even
        // in a numeric column.
        return texto.startsWith(criterio.valor, Qt::CaseInsensitive);
    case TComparacion::contiene:
        return texto.contains(criterio.valor, Qt::CaseInsensitive);
    default:
        return false;
    }
}

} // namespace qbelocal

TQbeLocal::TQbeLocal(QWidget* parent) : QToolButton(parent)
{
    setToolTip(QStringLiteral("Query by Example"));
    setText(QStringLiteral("QBE"));
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

// Finds the first column of that name, ignoring case; an unknown name throws, so callers can use
// the index unchecked.
int TQbeLocal::columna(const QString& campo) const
{
    for (int i = 0; i < Columnas.size(); ++i)
        if (Columnas.at(i).name.compare(campo, Qt::CaseInsensitive) == 0) return i;
    throw Exception(QStringLiteral("El campo %1 no existe.").arg(campo));
}

// Falls back to the column's own name when Etiquetas has no entry for it.
QString TQbeLocal::etiqueta(int columna) const
{
    return Etiquetas.value(columna, Columnas.at(columna).name);
}

// The criteria are joined by "and": the first one that fails rejects the row, and an empty list
// accepts it.
bool TQbeLocal::cumple(const files::Row& fila, const std::vector<TCriterio>& criterios) const
{
    for (const TCriterio& criterio : criterios) {
        const int i = columna(criterio.campo);
        if (!qbelocal::FCumple(fila.value(i), qbelocal::FClase(Columnas.at(i).kind), criterio, etiqueta(i)))
            return false;
    }
    return true;
}

std::vector<qbe::TCampo> TQbeLocal::Ofrecidos()
{
    std::vector<qbe::TCampo> campos;
    for (int i = 0; i < Columnas.size(); ++i)
        campos.push_back(
            {Columnas.at(i).name, etiqueta(i), Columnas.at(i).name, qbelocal::FClase(Columnas.at(i).kind)});
    // Columns named in ExcluirCampos are handed over to be left out of the offer; cumple itself
    // does not look at that list.
    return qbe::SinExcluidos(campos, ExcluirCampos);
}

void TQbeLocal::Comprobar(const std::vector<TCriterio>& criterios)
{
    cumple(files::Row(Columnas.size()), criterios);
}

void TQbeLocal::Ejecutar(const std::vector<TCriterio>& criterios)
{
    Comprobar(criterios);
    // The matches are gathered before Dataset is touched, so an exception from a criterion leaves
    // the shown rows and criterios_ as they were.
    QList<files::Row> elegidas;
    for (const files::Row& fila : Filas())
        if (cumple(fila, criterios)) elegidas << fila;
    criterios_ = criterios;
    Dataset->Close();
    Dataset->CreateDataSet();
    for (const files::Row& fila : elegidas)
        Dataset->AppendRecord(fila);
    Dataset->First();
}

void TQbeLocal::Click()
{
    TNVDBQbeDialogo dialogo(*this, window());
    // Closing the dialog without accepting keeps the current rows and criteria.
    if (dialogo.exec() != QDialog::Accepted) return;
    Ejecutar(dialogo.Criterios());
}
