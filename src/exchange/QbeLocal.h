#pragma once
// Query by example over a local table. The suite's button narrows an SQL statement on a server;
// the local Paradox tables have no SQL engine here, so this one reads the table's rows and keeps
// those that meet the criteria, compared as values of the column's type. The dialog, the criteria,
// their comparisons and the reading of their values are the suite button's.

#include "platform/files/Table.h"
#include "platform/suite/NvDBQbe.h"

#include <QToolButton>

#include <functional>
#include <vector>

namespace db
{
class TMemoryDataSet;
}

namespace qbelocal
{

// The class a local column is compared as.
qbe::TClase FClase(files::Kind kind);

// Whether a value of a column meets the criterion. Exception as qbe::Valores gives it.
bool FCumple(const QVariant& valor, qbe::TClase clase, const qbe::TCriterio& criterio,
             const QString& etiqueta);

} // namespace qbelocal

class TQbeLocal : public QToolButton, public qbe::TOrigen
{
    Q_OBJECT
public:
    explicit TQbeLocal(QWidget* parent = nullptr);

    // The set the rows go to: its fields are the table's columns, in order, with their labels.
    db::TMemoryDataSet* Dataset = nullptr;
    // The table's columns with their labels and, at each run, its rows.
    QList<files::FieldDef> Columnas;
    QStringList Etiquetas;
    std::function<QList<files::Row>()> Filas;
    // Fields not offered for criteria.
    QStringList ExcluirCampos;

    // The dialog, then the run with its criteria.
    void Click();
    // The criteria of the last run.
    const std::vector<qbe::TCriterio>& Criterios() const override { return criterios_; }
    // Fills the set with the rows that meet every criterion (no criteria: every row) and opens it.
    // A criterion that cannot be read raises before the set changes.
    void Ejecutar(const std::vector<qbe::TCriterio>& criterios);
    // Raises as Ejecutar would for criteria that cannot be read.
    void Comprobar(const std::vector<qbe::TCriterio>& criterios) override;
    // The columns but the excluded ones.
    std::vector<qbe::TCampo> Ofrecidos() override;

private:
    int columna(const QString& campo) const;
    QString etiqueta(int columna) const;
    bool cumple(const files::Row& fila, const std::vector<qbe::TCriterio>& criterios) const;

    std::vector<qbe::TCriterio> criterios_;
};
