/*
 * Shows a data set as a bar chart in a window of its own. The constructor copies the visible
 * columns into memory, fills the combo boxes from them, picks the starting columns and groups the
 * rows, in that order, because each step uses what the one before left. From then on only the copy
 * is read, so the data set may change or close while the window is open. A change in either combo
 * box adds the rows up again and hands the new bars to the chart widget, which works out its whole
 * layout each time it paints.
 */
#include "platform/suite/Grafica.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/Forms.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace suite
{

namespace
{

const QString kNombreVentana = QStringLiteral("FrmGraficaBpl");
const QString kVacio = QStringLiteral("(vacío)");
// Stored as item data beside column indexes, which start at 0, so -1 cannot be mistaken for a
// column.
constexpr int kContarFilas = -1;
constexpr int kRanuraHorizontal = 60; // narrower bars get slanted names
constexpr int kLargoInclinado = 130;

// The result is both the label and the grouping key of a row. Nulls and blank texts therefore
// share one bar, and texts that differ only in outer spaces fall together.
QString textoCelda(const QVariant& valor)
{
    if (valor.isNull()) return kVacio;
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime fecha = valor.toDateTime();
        // A date-time at midnight is written as a plain date, so it groups with others of that day
        // that carry no time.
        return fecha.time() == QTime(0, 0) ? fecha.date().toString(QStringLiteral("dd/MM/yyyy"))
                                           : fecha.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default: {
        const QString texto = valor.toString().trimmed();
        return texto.isEmpty() ? kVacio : texto;
    }
    }
}

// A step of 1, 2 or 5 times a power of ten that splits the range into about `partes` parts.
double pasoRedondo(double rango, int partes)
{
    // The range must be above zero, or the logarithm has no finite value; paintEvent sees to that.
    // Example: a range of 130 in 5 parts gives 26, which is 2.6 times 10; 2.6 goes up to 5, so the
    // step is 50.
    const double bruto = rango / partes;
    const double potencia = std::pow(10.0, std::floor(std::log10(bruto)));
    const double base = bruto / potencia;
    const double paso = base <= 1 ? 1 : base <= 2 ? 2 : base <= 5 ? 5 : 10;
    return paso * potencia;
}

// The name in at most two lines of the width, the rest elided.
QString dosLineas(const QFontMetrics& fm, const QString& nombre, int ancho)
{
    if (fm.horizontalAdvance(nombre) <= ancho) return nombre;
    const QStringList palabras = nombre.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString primera;
    qsizetype k = 0;
    for (; k < palabras.size(); ++k) {
        const QString prueba = primera.isEmpty() ? palabras[k] : primera + QLatin1Char(' ') + palabras[k];
        // The first word is taken even when it is wider than the line, so the first line is not
        // left empty; the eliding below then shortens it.
        if (!primera.isEmpty() && fm.horizontalAdvance(prueba) > ancho) break;
        primera = prueba;
    }
    primera = fm.elidedText(primera, Qt::ElideRight, ancho);
    const QString resto = palabras.mid(k).join(QLatin1Char(' '));
    return resto.isEmpty() ? primera
                           : primera + QLatin1Char('\n') + fm.elidedText(resto, Qt::ElideRight, ancho);
}

QString textoNumero(double valor, int decimales)
{
    // The locale is fixed, so numbers carry a decimal comma whatever the system's settings are.
    return QLocale(QLocale::Spanish).toString(valor, 'f', decimales);
}

} // namespace

TGraficaBarras::TGraficaBarras(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GrfBarras"));
    setMinimumSize(320, 200);
    // With the white Window colour set below, Qt clears the widget before each paint, so
    // paintEvent draws no background.
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, Qt::white);
    setPalette(fondo);
}

void TGraficaBarras::SetTitulo(const QString& titulo)
{
    titulo_ = titulo;
    update();
}

void TGraficaBarras::SetBarras(std::vector<TBarra> barras)
{
    // The bars are kept in the order given; update() only schedules a repaint, so several changes
    // in a row can end in one painting.
    barras_ = std::move(barras);
    update();
}

void TGraficaBarras::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRect area = rect().adjusted(8, 8, -8, -8);

    QFont negrita = font();
    negrita.setBold(true);
    negrita.setPointSizeF(negrita.pointSizeF() * 1.2);
    p.setFont(negrita);
    const int altoTitulo = QFontMetrics(negrita).height() + 8;
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), area.top(), area.width(), altoTitulo), Qt::AlignHCenter | Qt::AlignTop,
               titulo_);
    // The title's strip is taken off first; everything below is laid out in what remains.
    area.setTop(area.top() + altoTitulo);
    p.setFont(font());
    const QFontMetrics fm(font());

    if (barras_.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("Sin datos"));
        return;
    }

    // Both limits start at 0 so that the zero line, where the bars begin, is on the axis even when
    // all values lie on one side of it.
    double menor = 0;
    double mayor = 0;
    bool enteros = true;
    for (const TBarra& b : barras_) {
        menor = std::min(menor, b.valor);
        mayor = std::max(mayor, b.valor);
        enteros = enteros && b.valor == std::floor(b.valor);
    }
    // When every value is 0 the range would be empty, and both the step and the scale divide by it
    // or take its logarithm.
    if (mayor == menor) mayor = menor + 1;
    const double paso = pasoRedondo(mayor - menor, 5);
    // The axis ends are widened to whole steps. Values from -30 to 100 give a step of 50, a base
    // of -50 and a top of 100.
    const double base = std::floor(menor / paso) * paso;
    const double tope = std::ceil(mayor / paso) * paso;
    // Enough decimals to tell the marks apart: a step of 0.2 needs one, a step of 0.05 needs two.
    const int decimalesEje = paso >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(paso)));

    int anchoEje = 0;
    // Half a step of slack keeps the top mark when repeated adding leaves v slightly above it. The
    // grid loop below uses the same limit, so every label it draws was measured here.
    for (double v = base; v <= tope + paso / 2; v += paso)
        anchoEje = std::max(anchoEje, fm.horizontalAdvance(textoNumero(v, decimalesEje)));

    const int n = static_cast<int>(barras_.size());
    // At least one pixel, so that a very narrow widget does not give a zero or negative slot
    // width.
    const int anchoZona = std::max(1, area.width() - anchoEje - 10);
    const double ranura = static_cast<double>(anchoZona) / n;
    int anchoNombres = 0;
    for (const TBarra& b : barras_)
        anchoNombres = std::max(anchoNombres, fm.horizontalAdvance(b.nombre));
    // Names stand under their bars in up to two lines while the bars are wide, else slanted.
    const bool inclinados = ranura < kRanuraHorizontal && anchoNombres > ranura - 4;
    const int largoNombre =
        inclinados ? std::min(anchoNombres + 2, kLargoInclinado) : static_cast<int>(ranura) - 4;
    // A name at 45 degrees takes about 0.71 of its length in height: 130 pixels need 92, plus a
    // line of text and a margin.
    const int altoNombres =
        inclinados ? static_cast<int>(largoNombre * 0.71) + fm.height() + 4 : 2 * fm.height() + 6;

    // One text line is left free above the plot for the value written over the tallest bar.
    const QRect zona(area.left() + anchoEje + 10, area.top() + fm.height(), anchoZona,
                     std::max(1, area.height() - altoNombres - fm.height()));
    // Pixels grow downwards, so the base maps to the bottom edge and larger values go up. With a
    // base of -50 and a top of 100, the value 25 lies halfway.
    const auto y = [&](double v) { return zona.bottom() - (v - base) / (tope - base) * zona.height(); };

    // Value axis and grid.
    for (double v = base; v <= tope + paso / 2; v += paso) {
        const double fila = y(v);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(zona.left(), fila), QPointF(zona.right(), fila));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), fila - fm.height() / 2.0, anchoEje, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, textoNumero(v, decimalesEje));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(zona.left(), zona.top()), QPointF(zona.left(), zona.bottom()));
    // The horizontal axis is drawn at zero, not at the bottom edge, so negative bars hang below
    // it.
    p.drawLine(QPointF(zona.left(), y(0)), QPointF(zona.right(), y(0)));

    // One value with a fraction is enough to give all bars two decimals.
    const int decimalesValor = enteros ? 0 : 2;
    for (int i = 0; i < n; ++i) {
        const TBarra& b = barras_[static_cast<size_t>(i)];
        // The bar fills the middle 70 per cent of its slot, with 15 per cent left free on each
        // side.
        const double izquierda = zona.left() + i * ranura + ranura * 0.15;
        // The smaller pixel row goes first, so the rectangle has a positive height for negative
        // values too.
        const QRectF barra(QPointF(izquierda, std::min(y(b.valor), y(0))),
                           QPointF(izquierda + ranura * 0.7, std::max(y(b.valor), y(0))));
        p.setPen(QPen(QColor(30, 70, 120), 1));
        p.setBrush(QColor(70, 130, 180));
        p.drawRect(barra);

        const QString valor = textoNumero(b.valor, decimalesValor);
        // A number wider than its slot is left out, since it would run into its neighbours.
        if (fm.horizontalAdvance(valor) <= ranura) {
            p.setPen(Qt::black);
            // Over the bar for zero and positive values, under it for negative ones, so the number
            // stays clear of the bar.
            const double alto = b.valor >= 0 ? barra.top() - fm.height() : barra.bottom();
            p.drawText(QRectF(zona.left() + i * ranura, alto, ranura, fm.height()), Qt::AlignCenter, valor);
        }

        const double centro = zona.left() + (i + 0.5) * ranura;
        p.setPen(Qt::black);
        if (inclinados) {
            p.save();
            // The origin moves under the centre of the bar before turning, and the text rectangle
            // ends at that origin. The name thus finishes below its bar and runs down to the left;
            // restore() brings back the upright coordinates for the next bar.
            p.translate(centro, zona.bottom() + 4);
            p.rotate(-45);
            p.drawText(QRectF(-largoNombre, 0, largoNombre, fm.height()), Qt::AlignRight | Qt::AlignTop,
                       fm.elidedText(b.nombre, Qt::ElideRight, largoNombre));
            p.restore();
        } else {
            p.drawText(QRectF(centro - largoNombre / 2.0, zona.bottom() + 4, largoNombre, 2 * fm.height()),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       dosLineas(fm, b.nombre, largoNombre));
        }
    }
}

TFrmGraficaBpl::TFrmGraficaBpl(const db::TDataSet& dataSet, const QString& programa, const QString& usuario)
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(kNombreVentana);
    setWindowTitle(QStringLiteral("Gráfica"));
    // Closing the window destroys it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    copiar(dataSet);
    crearControles(programa, usuario);
    elegirColumnas();
    agrupar();
    resize(760, 520);
}

void TFrmGraficaBpl::copiar(const db::TDataSet& dataSet)
{
    filas_ = dataSet.RecordCount();
    // Hidden fields are skipped, so positions in columnas_ differ from field numbers. With the
    // second of three fields hidden, origen holds 0 and 2.
    std::vector<int> origen;
    for (int c = 0; c < dataSet.FieldCount(); ++c) {
        const db::TField* campo = dataSet.Fields(c);
        if (!campo->Visible()) continue;
        TColumna columna;
        columna.etiqueta = campo->DisplayLabel();
        columna.numerica = db::isNumericType(campo->DataType());
        // Marks the amounts that elegirColumnas prefers to add up; whole numbers stay available in
        // the value list but are not chosen at the start.
        columna.decimal =
            campo->DataType() == db::TFieldType::ftFloat || campo->DataType() == db::TFieldType::ftBCD;
        columnas_.push_back(std::move(columna));
        origen.push_back(c);
    }
    for (size_t k = 0; k < columnas_.size(); ++k) {
        TColumna& columna = columnas_[k];
        // Each distinct text is stored once, in order of first appearance, and every row keeps
        // only its index. Rows A, B, A give textos A, B and texto 0, 1, 0.
        QHash<QString, int> indices;
        columna.texto.reserve(static_cast<size_t>(filas_));
        if (columna.numerica) columna.numero.reserve(static_cast<size_t>(filas_));
        for (int fila = 0; fila < filas_; ++fila) {
            const QVariant valor = dataSet.ValueAt(fila, origen[k]);
            const QString texto = textoCelda(valor);
            auto it = indices.constFind(texto);
            if (it == indices.constEnd()) {
                it = indices.insert(texto, static_cast<int>(columna.textos.size()));
                columna.textos << texto;
            }
            columna.texto.push_back(*it);
            if (columna.numerica) {
                bool ok = false;
                const double numero = valor.toDouble(&ok);
                // NaN stands for a null or a value that is not a number. It keeps numero in step
                // with the rows, and totales skips it.
                columna.numero.push_back(ok && !valor.isNull() ? numero
                                                               : std::numeric_limits<double>::quiet_NaN());
            }
        }
    }
}

void TFrmGraficaBpl::crearControles(const QString& programa, const QString& usuario)
{
    auto* layout = new QVBoxLayout(this);
    auto* opciones = new QGridLayout;
    CmbCategoria = new QComboBox(this);
    CmbCategoria->setObjectName(QStringLiteral("CmbCategoria"));
    CmbValor = new QComboBox(this);
    CmbValor->setObjectName(QStringLiteral("CmbValor"));
    // The row count comes first, so this list is never empty and index 0 is a valid choice even
    // without numeric columns.
    CmbValor->addItem(QStringLiteral("Número de filas"), kContarFilas);
    for (int c = 0; c < static_cast<int>(columnas_.size()); ++c) {
        const TColumna& columna = columnas_[static_cast<size_t>(c)];
        // The column index travels as item data, because the value list skips text columns and its
        // positions do not match columnas_.
        CmbCategoria->addItem(columna.etiqueta, c);
        if (columna.numerica) CmbValor->addItem(columna.etiqueta, c);
    }
    EdtTitulo = new QLineEdit(this);
    EdtTitulo->setObjectName(QStringLiteral("EdtTitulo"));
    const auto etiqueta = [this](const QString& texto, QWidget* control) {
        auto* label = new QLabel(texto, this);
        // The buddy makes the letter marked with & in the label move the focus to its control.
        label->setBuddy(control);
        return label;
    };
    opciones->addWidget(etiqueta(QStringLiteral("&Barras por:"), CmbCategoria), 0, 0);
    opciones->addWidget(CmbCategoria, 0, 1);
    opciones->addWidget(etiqueta(QStringLiteral("&Valor:"), CmbValor), 0, 2);
    opciones->addWidget(CmbValor, 0, 3);
    opciones->addWidget(etiqueta(QStringLiteral("&Título:"), EdtTitulo), 1, 0);
    opciones->addWidget(EdtTitulo, 1, 1, 1, 3);
    opciones->setColumnStretch(1, 1);
    opciones->setColumnStretch(3, 1);
    layout->addLayout(opciones);

    GrfBarras = new TGraficaBarras(this);
    layout->addWidget(GrfBarras, 1);

    auto* pie = new QHBoxLayout;
    LblPie = new QLabel(
        QStringLiteral("Programa: %1    Usuario: %2    Filas: %3").arg(programa, usuario).arg(filas_), this);
    LblPie->setObjectName(QStringLiteral("LblPie"));
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BtnCerrar"));
    pie->addWidget(LblPie, 1);
    pie->addWidget(cerrar);
    layout->addLayout(pie);

    // Connected only after the lists are filled: adding the first item already changes the current
    // index, and agrupar would then run before the chart exists.
    connect(CmbCategoria, &QComboBox::currentIndexChanged, this, [this] { agrupar(); });
    connect(CmbValor, &QComboBox::currentIndexChanged, this, [this] { agrupar(); });
    // The chart's title comes only through this edit, whether typed by the user or set by agrupar.
    connect(EdtTitulo, &QLineEdit::textChanged, GrfBarras, &TGraficaBarras::SetTitulo);
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
}

// Bars by the first text column, adding up the first amount; codes are not added up by default.
void TFrmGraficaBpl::elegirColumnas()
{
    const auto primera = [this](auto cumple) {
        const auto it = std::find_if(columnas_.begin(), columnas_.end(), cumple);
        return it == columnas_.end() ? -1 : static_cast<int>(it - columnas_.begin());
    };
    // Both searches give -1 when nothing fits. For the category no item has that data, so the
    // first column is taken; for the value it equals kContarFilas and selects the row count.
    const int texto = primera([](const TColumna& c) { return !c.numerica; });
    const int importe = primera([](const TColumna& c) { return c.decimal; });
    // The blockers keep the two selections from grouping the rows twice; the constructor calls
    // agrupar once afterwards.
    const QSignalBlocker bloqueoCategoria(CmbCategoria);
    const QSignalBlocker bloqueoValor(CmbValor);
    CmbCategoria->setCurrentIndex(std::max(0, CmbCategoria->findData(texto)));
    CmbValor->setCurrentIndex(std::max(0, CmbValor->findData(importe)));
}

void TFrmGraficaBpl::agrupar()
{
    // Without visible columns the list has no current item. Its data would convert to 0, and
    // totales would then index an empty columnas_.
    const int categoria = CmbCategoria->currentData().isValid() ? CmbCategoria->currentData().toInt() : -1;
    const int valor = CmbValor->currentData().toInt();
    GrfBarras->SetBarras(categoria < 0 ? std::vector<TBarra>{} : totales(categoria, valor));
    // Each change of column writes a new title and so replaces one the user typed.
    EdtTitulo->setText(categoria < 0 ? QString()
                                     : CmbValor->currentText() + QStringLiteral(" por ") +
                                           CmbCategoria->currentText());
}

std::vector<TBarra> TFrmGraficaBpl::totales(int categoria, int valor) const
{
    const TColumna& nombres = columnas_[static_cast<size_t>(categoria)];
    // One bar per distinct text, so the index kept in each row is also the index of its bar.
    std::vector<TBarra> barras(static_cast<size_t>(nombres.textos.size()));
    for (size_t i = 0; i < barras.size(); ++i)
        barras[i].nombre = nombres.textos[static_cast<qsizetype>(i)];
    for (int fila = 0; fila < filas_; ++fila) {
        const size_t f = static_cast<size_t>(fila);
        double sumando = 1;
        if (valor != kContarFilas) {
            sumando = columnas_[static_cast<size_t>(valor)].numero[f];
            // A row without a number adds nothing, but its bar remains: a category with only nulls
            // shows as 0.
            if (std::isnan(sumando)) continue;
        }
        barras[static_cast<size_t>(nombres.texto[f])].valor += sumando;
    }
    if (barras.size() <= static_cast<size_t>(kMaxBarras)) return barras;

    // Indexes are ranked instead of the bars, which keeps the original order at hand. Size counts
    // without sign, so a large negative total ranks high, and ties favour the category seen first.
    std::vector<size_t> orden(barras.size());
    std::iota(orden.begin(), orden.end(), size_t{0});
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
        return std::abs(barras[a].valor) > std::abs(barras[b].valor);
    });
    std::vector<bool> queda(barras.size(), false);
    // One place fewer than the limit, because "Otros" takes the last. With a limit of 3, totals 5,
    // -9, 1 and 2 would keep 5 and -9, and "Otros" would show 3.
    for (size_t k = 0; k < static_cast<size_t>(kMaxBarras - 1); ++k)
        queda[orden[k]] = true;
    std::vector<TBarra> elegidas;
    TBarra otros{QStringLiteral("Otros"), 0};
    // Walking the bars in their first order leaves the kept ones where they stood; "Otros" is a
    // signed sum, so opposite amounts cancel out in it.
    for (size_t i = 0; i < barras.size(); ++i) {
        if (queda[i])
            elegidas.push_back(barras[i]);
        else
            otros.valor += barras[i].valor;
    }
    elegidas.push_back(otros);
    return elegidas;
}

QWidget* FGenerarGraficaDll(TApplication* application, const db::TDataSet* dataSet, const QString& programa,
                            const QString& usuario)
{
    // Callers get a null pointer and no window when there is no application or no open data set.
    if (!application || !dataSet || !dataSet->Active()) return nullptr;
    // The earlier chart is removed before the new one takes the same name, so a second call
    // replaces the window.
    delete application->FindComponent(kNombreVentana);
    auto* ventana = new TFrmGraficaBpl(*dataSet, programa, usuario);
    application->InsertComponent(ventana);
    ventana->show();
    return ventana;
}

} // namespace suite
