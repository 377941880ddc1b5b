#pragma once
// The suite's query-by-example button. A click opens a dialog over the fields of the data set's
// statement (shown by their display labels), one comparison per field; confirming it runs the
// statement again, through the data set's own Open, with the criteria and the company added.
//
// Criteria never carry text of the user's making into the statement: a value becomes a literal
// written by the database driver's own quoting, after it has been read as a value of the field's
// type; a field enters by the column of the statement's own select list, or by its name as the
// data set gives it, quoted by the driver. Conditions go before the statement's GROUP BY, ORDER BY
// and the like; a WHERE with OR at its top is kept whole in parentheses.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVariant>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace db
{
class TDatabase;
class TQuery;
} // namespace db

namespace qbe
{

enum class TComparacion {
    igual,
    diferente,
    menor,
    mayor,
    menorIgual,
    mayorIgual,
    entre,
    empiezaPor,
    contiene,
    vacio,
    noVacio
};
QString NombreComparacion(TComparacion comparacion);

// What a field is compared as.
enum class TClase { texto, numero, entero, fecha, fechaHora, hora, logico };

// A field the dialog offers.
struct TCampo {
    QString nombre;   // as the data set names it
    QString etiqueta; // its display label
    QString columna;  // how the statement's conditions name it
    TClase clase = TClase::texto;
};
std::vector<TComparacion> ComparacionesDe(TClase clase);

struct TCriterio {
    QString campo; // TCampo::nombre
    TComparacion comparacion = TComparacion::igual;
    QString valor;
    QString hasta; // the second value of "Entre"
};

// The driver's literal of a value, and its quoted form of a name.
struct TCitas {
    std::function<QString(const QVariant&)> literal;
    std::function<QString(const QString&)> nombre;
};

// "yyyy/mm/dd hh:nn" (the suite's date letters) as a Qt date format; empty when the text holds
// anything but y, m, d, h, n, s and separators.
QString FormatoQt(const QString& formatoFecha);

// The criterion's values read as values of the field's class (none for "Está vacío" and "No está
// vacío"); Exception with a Spanish text for a comparison the field does not take, a missing value
// or a value that is not one of the field's type.
struct TValores {
    QVariant valor;
    QVariant hasta; // for "Entre"
};
TValores Valores(const TCampo& campo, const TCriterio& criterio, const QString& formatoFecha);

// The condition of one criterion; Exception as Valores gives it.
QString Condicion(const TCampo& campo, const TCriterio& criterio, const QString& formatoFecha,
                  const TCitas& citas);

// The statement with the conditions (joined by "and") in its WHERE, or in a new "where".
QString ConCondiciones(const QString& sentencia, const QStringList& condiciones);
// The statement with one line put before its GROUP BY, ORDER BY and the like, else at its end.
QString ConLinea(const QString& sentencia, const QString& linea);

// The statement's columns as conditions name them, by position: the select list's plain column
// (with or without its table, or given a new name) or empty for an expression. Empty list when
// the list cannot be read by position (a "*", a UNION, ...).
QStringList ColumnasDeLaLista(const QString& sentencia);

// What the criteria dialog works over: a button that narrows its rows by the criteria.
class TOrigen
{
public:
    virtual ~TOrigen() = default;
    // The fields offered, in order, without the excluded ones.
    virtual std::vector<TCampo> Ofrecidos() = 0;
    // The criteria of the last run, shown again.
    virtual const std::vector<TCriterio>& Criterios() const = 0;
    // Raises, with a Spanish text, for criteria the run could not read.
    virtual void Comprobar(const std::vector<TCriterio>& criterios) = 0;
    // A line shown above the fields; empty for none.
    virtual QString Aviso() { return QString(); }
    // How dates are typed (the placeholder of date fields).
    virtual QString Formato() const { return QString(); }
};

// The fields whose names are not among the excluded (in any case).
std::vector<TCampo> SinExcluidos(const std::vector<TCampo>& campos, const QStringList& excluidos);

} // namespace qbe

class TNVDBQbeDialogo;

class TNVDBQbe : public QToolButton, public qbe::TOrigen
{
    Q_OBJECT
    Q_PROPERTY(QString Empresa MEMBER Empresa)
    Q_PROPERTY(QString FormatoFecha MEMBER FormatoFecha)
public:
    explicit TNVDBQbe(QWidget* parent = nullptr);

    db::TQuery* Dataset() const { return dataset_; }
    void SetDataset(db::TQuery* dataset);

    // Takes the data set's statement as the one to narrow, and forgets the criteria.
    void Inicializar(bool conservar);
    // The always-false condition ("where 1=0", "and 1=0"). An open data set runs again with it
    // (joined to the statement as the criteria are), showing its columns and no rows; a closed one
    // stays closed.
    void Nquery(const QString& condicionFalsa);

    QString FormatoFecha = QStringLiteral("yyyy/mm/dd");
    // The company of the criteria: when it is a number above 0 and the statement has the company
    // field, the rows are those of that company.
    QString Empresa;
    QString CampoEmpresa = QStringLiteral("cod_empr");
    // Fields not offered for criteria.
    QStringList ExcluirCampos;
    int Tag = 0;

    // As a user's click, also while the button is disabled.
    void Click();

    // The fields offered, read from the statement when first needed.
    const std::vector<qbe::TCampo>& Campos();
    const std::vector<qbe::TCriterio>& Criterios() const override { return criterios_; }
    // The statement that the criteria give; Exception for a value that does not fit its field.
    QString Sentencia(const std::vector<qbe::TCriterio>& criterios);
    // Runs the data set with the criteria.
    void Ejecutar(const std::vector<qbe::TCriterio>& criterios);

    std::vector<qbe::TCampo> Ofrecidos() override;
    void Comprobar(const std::vector<qbe::TCriterio>& criterios) override { Sentencia(criterios); }
    // "Empresa: N" when the company narrows the rows.
    QString Aviso() override;
    QString Formato() const override { return FormatoFecha; }

private:
    db::TDatabase* baseDeDatos() const;
    qbe::TCitas citas() const;
    void leerCampos();
    // Empresa as a number above 0, else 0; its field when it narrows the rows.
    int empresa() const;
    const qbe::TCampo* campoDeEmpresa();
    void abrir(const QString& sentencia);

    db::TQuery* dataset_ = nullptr;
    QString base_;
    QString condicionFalsa_;
    std::vector<qbe::TCampo> campos_;
    bool camposLeidos_ = false;
    std::vector<qbe::TCriterio> criterios_;
};

// The criteria dialog of every query-by-example button: one line per field with its comparison,
// value and second value.
class TNVDBQbeDialogo : public QDialog
{
    Q_OBJECT
public:
    TNVDBQbeDialogo(qbe::TOrigen& qbe, QWidget* parent = nullptr);
    std::vector<qbe::TCriterio> Criterios() const;
    void Aceptar();
    void Limpiar();

private:
    struct TLinea {
        QString campo;
        QComboBox* comparacion;
        QLineEdit* valor;
        QLineEdit* hasta;
    };
    qbe::TOrigen& qbe_;
    std::vector<TLinea> lineas_;
};
