#pragma once
// The exchange window of report definitions: chosen rows of the local definition table to a dBase
// file, and such a file into the local table, all or nothing.

#include "platform/vcl/Forms.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QStackedWidget;
class QToolButton;
class TQbeLocal;

namespace db
{
class TDataSource;
class TDBGrid;
class TMemoryDataSet;
} // namespace db
namespace vcl
{
class TOpenDialog;
class TSaveDialog;
} // namespace vcl

// The file chosen for import; emptied each time the window is shown.
extern QString gArchivoImportar;

class TFrmExport : public TForm
{
    Q_OBJECT
public:
    explicit TFrmExport(QWidget* owner = nullptr);
    ~TFrmExport() override;

    QStackedWidget* NtBkExportar = nullptr;
    // Page "Exportar".
    TQbeLocal* NVDBQbe1 = nullptr;
    QToolButton* SBExportar = nullptr;
    db::TDBGrid* DBGrid1 = nullptr;
    // Page "Importar".
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    db::TDBGrid* DBGrid2 = nullptr;

    db::TDataSource* DtsMenuRExport = nullptr;
    db::TDataSource* DtsMenuRImport = nullptr;
    // The rows of the local table that the last query by example chose.
    std::unique_ptr<db::TMemoryDataSet> QryMenuR;
    // The rows of the file chosen for import.
    std::unique_ptr<db::TMemoryDataSet> TblExportar;
    vcl::TSaveDialog* Exportar = nullptr;
    vcl::TOpenDialog* Importar = nullptr;

    // The folder of the local tables ("NuvrelLocal").
    QString Carpeta;

    // "Exportar" or "Importar".
    QString PaginaActual() const;

    void FormCreate();
    void PExportar();
    void PImportar();
    void SBExportarClick();
    void SpeedButton2Click();
    void SpeedButton1Click();

private:
    void PMostrar(int pagina, const QString& titulo);
    void PColumnasRejilla(db::TDBGrid* rejilla);
    void PDefinirCampos(db::TMemoryDataSet* dataSet);

    // The rows of the chosen file as it holds them, which the import writes: the grid's set would
    // cut a text too long for its column, and the import must refuse it instead.
    QList<QVariantList> filasArchivo_;
};

extern TFrmExport* FrmExport;
