#include "exchange/QbeLocal.h"

#include "platform/db/MemoryDataSet.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using qbe::TClase;
using qbe::TComparacion;
using qbe::TCriterio;

namespace qbelocal
{

namespace
{

bool vacio(const QVariant& valor, TClase clase)
{
    if (!valor.isValid() || valor.isNull()) return true;
    return clase == TClase::texto && valor.toString().isEmpty();
}

// A number as the user types it: a point or a comma before the decimals.
std::optional<double> numero(const QString& texto)
{
    bool ok = false;
    const double n =
        QLocale::c().toDouble(QString(texto.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

// -1, 0 or 1; the criterion's text read as a value of the class.
int comparar(const QVariant& valor, TClase clase, const QString& texto, const QString& etiqueta)
{
    if (clase == TClase::texto) {
        const int c = valor.toString().compare(texto);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const std::optional<double> otro = numero(texto);
    if (!otro)
        throw Exception(QStringLiteral("\"%1\" no es un número válido para %2.").arg(texto, etiqueta));
    const double uno = valor.toDouble();
    return uno < *otro ? -1 : uno > *otro ? 1 : 0;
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
    default:
        return TClase::texto;
    }
}

bool FCumple(const QVariant& valor, TClase clase, const TCriterio& criterio, const QString& etiqueta)
{
    const std::vector<TComparacion> permitidas = qbe::ComparacionesDe(clase);
    if (std::find(permitidas.begin(), permitidas.end(), criterio.comparacion) == permitidas.end())
        throw Exception(QStringLiteral("La comparación \"%1\" no sirve para %2.")
                            .arg(qbe::NombreComparacion(criterio.comparacion), etiqueta));
    if (criterio.comparacion == TComparacion::vacio) return vacio(valor, clase);
    if (criterio.comparacion == TComparacion::noVacio) return !vacio(valor, clase);
    const bool entre = criterio.comparacion == TComparacion::entre;
    if (criterio.valor.trimmed().isEmpty() || (entre && criterio.hasta.trimmed().isEmpty()))
        throw Exception(entre ? QStringLiteral("Escriba los dos valores de %1.").arg(etiqueta)
                              : QStringLiteral("Escriba el valor de %1.").arg(etiqueta));
    // The value is read even when the row's is null, so that a wrong value is told on every table.
    const int c = comparar(vacio(valor, clase) ? QVariant(0) : valor, clase, criterio.valor, etiqueta);
    const int h =
        entre ? comparar(vacio(valor, clase) ? QVariant(0) : valor, clase, criterio.hasta, etiqueta) : 0;
    if (!valor.isValid() || valor.isNull()) return false; // as SQL: null meets no comparison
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

int TQbeLocal::columna(const QString& campo) const
{
    for (int i = 0; i < Columnas.size(); ++i)
        if (Columnas.at(i).name.compare(campo, Qt::CaseInsensitive) == 0) return i;
    throw Exception(QStringLiteral("El campo %1 no existe.").arg(campo));
}

QString TQbeLocal::etiqueta(int columna) const
{
    return Etiquetas.value(columna, Columnas.at(columna).name);
}

bool TQbeLocal::cumple(const files::Row& fila, const std::vector<TCriterio>& criterios) const
{
    for (const TCriterio& criterio : criterios) {
        const int i = columna(criterio.campo);
        if (!qbelocal::FCumple(fila.value(i), qbelocal::FClase(Columnas.at(i).kind), criterio, etiqueta(i)))
            return false;
    }
    return true;
}

void TQbeLocal::Comprobar(const std::vector<TCriterio>& criterios) const
{
    cumple(files::Row(Columnas.size()), criterios);
}

void TQbeLocal::Ejecutar(const std::vector<TCriterio>& criterios)
{
    Comprobar(criterios);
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
    TQbeLocalDialogo dialogo(*this, window());
    if (dialogo.exec() != QDialog::Accepted) return;
    Ejecutar(dialogo.Criterios());
}

TQbeLocalDialogo::TQbeLocalDialogo(TQbeLocal& qbe, QWidget* parent) : QDialog(parent), qbe_(qbe)
{
    setObjectName(QStringLiteral("TQbeLocalDialogo"));
    setWindowTitle(QStringLiteral("Query by Example"));
    auto* layout = new QVBoxLayout(this);
    auto* grilla = new QGridLayout;
    const char* titulos[] = {"Campo", "Condición", "Valor", "Hasta"};
    for (int col = 0; col < 4; ++col)
        grilla->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(titulos[col])), this),
                          0, col);
    int fila = 1;
    for (int i = 0; i < qbe.Columnas.size(); ++i) {
        const QString campo = qbe.Columnas.at(i).name;
        if (qbe.ExcluirCampos.contains(campo, Qt::CaseInsensitive)) continue;
        TLinea linea{campo, new QComboBox(this), new QLineEdit(this), new QLineEdit(this)};
        linea.comparacion->setObjectName(QStringLiteral("Condicion_") + campo);
        linea.valor->setObjectName(QStringLiteral("Valor_") + campo);
        linea.hasta->setObjectName(QStringLiteral("Hasta_") + campo);
        linea.comparacion->addItem(QString(), -1);
        for (TComparacion c : qbe::ComparacionesDe(qbelocal::FClase(qbe.Columnas.at(i).kind)))
            linea.comparacion->addItem(qbe::NombreComparacion(c), static_cast<int>(c));
        for (const TCriterio& previo : qbe.Criterios())
            if (previo.campo == campo) {
                linea.comparacion->setCurrentIndex(
                    linea.comparacion->findData(static_cast<int>(previo.comparacion)));
                linea.valor->setText(previo.valor);
                linea.hasta->setText(previo.hasta);
            }
        grilla->addWidget(new QLabel(qbe.Etiquetas.value(i, campo), this), fila, 0);
        grilla->addWidget(linea.comparacion, fila, 1);
        grilla->addWidget(linea.valor, fila, 2);
        grilla->addWidget(linea.hasta, fila, 3);
        lineas_.push_back(linea);
        ++fila;
    }
    layout->addLayout(grilla);
    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("Aceptar"));
    QPushButton* cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("Cancelar"));
    connect(aceptar, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(botones);
}

std::vector<TCriterio> TQbeLocalDialogo::Criterios() const
{
    std::vector<TCriterio> criterios;
    for (const TLinea& linea : lineas_) {
        const int c = linea.comparacion->currentData().toInt();
        if (c < 0) continue;
        criterios.push_back(
            {linea.campo, static_cast<TComparacion>(c), linea.valor->text(), linea.hasta->text()});
    }
    return criterios;
}

void TQbeLocalDialogo::Aceptar()
{
    // A value that does not fit its field is told here, and the dialog stays for its correction.
    try {
        qbe_.Comprobar(Criterios());
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, mbOK);
        return;
    }
    accept();
}
