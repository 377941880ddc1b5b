#pragma once
// The suite's field chooser for the Excel export.

#include <QString>
#include <QStringList>

class QWidget;

namespace db
{
class TDataSet;
}

namespace suite
{

// Shows, modally over parent, the visible fields of an open data set by caption, each with a check
// box (all checked) in the data set's order; the user unchecks fields and moves them up and down.
// "&Aceptar" needs at least one checked field and gives ok = true and campos = the names of the
// checked fields in the order shown (the form TvxExcelExport::ExportFields takes); "Cancelar" or
// closing the window gives ok = false and an empty campos. Every user type sees the same chooser;
// tipoUsuario is taken for the suite's signature only.
// Objects: dialog "FrmCamposExp", list "LstCampos", buttons "BtnSubir", "BtnBajar", "BtnTodos",
// "BtnNinguno", "BtnAceptar", "BtnCancelar".
void PStGn_CamposExp(QWidget* parent, db::TDataSet* dataSet, QStringList& campos, bool& ok,
                     const QString& tipoUsuario);

} // namespace suite
