#pragma once
// The suite's chart library: a bar chart of the rows of a result.
//
// The window keeps its own copy of the rows, so the result may be closed, run again or freed while
// the chart is open. The user picks the column whose values name the bars and the one whose values
// they add up (or the number of rows); each bar is the total of one value of the first column, in the
// order in which the values first appear. Past kMaxBarras bars the smallest totals are joined into
// one bar "Otros".
// Objects: window "FrmGraficaBpl", combo boxes "CmbCategoria" and "CmbValor", title edit "EdtTitulo",
// chart "GrfBarras", footer "LblPie", button "BtnCerrar".

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class TApplication;

namespace db
{
class TDataSet;
}

namespace suite
{

struct TBarra {
    QString nombre;
    double valor = 0;
};

// The drawing: a title, a value axis from zero and one bar per entry.
class TGraficaBarras : public QWidget
{
    Q_OBJECT
public:
    explicit TGraficaBarras(QWidget* parent = nullptr);
    void SetTitulo(const QString& titulo);
    void SetBarras(std::vector<TBarra> barras);
    const QString& Titulo() const { return titulo_; }
    const std::vector<TBarra>& Barras() const { return barras_; }
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString titulo_;
    std::vector<TBarra> barras_;
};

class TFrmGraficaBpl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxBarras = 30;
    // Takes the rows of an open data set; programa and usuario go into the footer.
    TFrmGraficaBpl(const db::TDataSet& dataSet, const QString& programa, const QString& usuario);

    QComboBox* CmbCategoria = nullptr;
    QComboBox* CmbValor = nullptr;
    QLineEdit* EdtTitulo = nullptr;
    TGraficaBarras* GrfBarras = nullptr;
    QLabel* LblPie = nullptr;

private:
    // One column of the copy: its distinct texts and, per row, which of them it holds; numbers too
    // when the column is numeric (NaN for an empty value).
    struct TColumna {
        QString etiqueta;
        bool numerica = false;
        bool decimal = false; // a number with decimals (an amount rather than a code)
        QStringList textos;
        std::vector<int> texto;
        std::vector<double> numero;
    };
    void copiar(const db::TDataSet& dataSet);
    void crearControles(const QString& programa, const QString& usuario);
    void elegirColumnas();
    void agrupar();
    std::vector<TBarra> totales(int categoria, int valor) const;

    std::vector<TColumna> columnas_;
    int filas_ = 0;
};

// Builds and shows the chart window over an open data set, owned by the application under the name
// "FrmGraficaBpl"; a chart window already open is freed first. Gives the window.
QWidget* FGenerarGraficaDll(TApplication* application, const db::TDataSet* dataSet, const QString& programa,
                            const QString& usuario);

} // namespace suite
