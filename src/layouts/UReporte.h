#pragma once
// The hidden host of a stored layout: a designer and its report that load a layout file and hand
// it to the report engine's preview. The host itself is never shown.

#include "platform/designer/QRepDesigner.h"
#include "platform/vcl/Forms.h"

#include <QString>
#include <QStringList>

#include <optional>

class TFrmReporte : public TForm
{
    Q_OBJECT
public:
    explicit TFrmReporte(QWidget* owner = nullptr);
    ~TFrmReporte() override;

    TDesignQuickReport* QuickReport = nullptr;
    qrd::TQRepDesigner* QRepDesigner1 = nullptr;

    void FormCreate();

    // Loads the layout file; with a statement, the layout's main query runs it instead of its own.
    // Then prepares the report and, when there is something to print, previews it (modally) and
    // frees its pages. Failures raise: the designer's load errors, the database's, and a statement
    // given to a layout whose main data set is not a query.
    void PPresentarDiseno(const QString& archivo, const std::optional<QString>& sentencia);
};

// The newest host, cleared when it goes.
extern TFrmReporte* FrmReporte;

namespace layouts
{
// The host's designer table: English texts under the designer's keys.
qrd::TRuntimeMessages EnglishMessages();
} // namespace layouts
