// The catalogue master opened from the main window, with a new entry's starting values.
#include "catalogue/UGnRepor.h"

#include "catalogue/UGnRmenu.h"
#include "common/Sesion.h"
#include "platform/db/LiveQuery.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QPlainTextEdit>

#include <memory>

QString gCodigosMenu;
QString gTitulosMenu;
QString gSqlMenu;

void TFrmGnRepor::PCrearMaestro()
{
    connect(ActMaestroMenu, &QAction::triggered, this,
            [this] { vcl::Guarded([this] { ActMaestroMenuExecute(); }); });
}

void TFrmGnRepor::ActMaestroMenuExecute()
{
    // The code list leads: a code without a caption of its own gets an empty one.
    QStringList titulos;
    for (qsizetype i = 0; i < ListBox1->Codigos.size(); ++i)
        titulos << (i < ListBox1->count() ? ListBox1->item(static_cast<int>(i))->text() : QString());
    gCodigosMenu = ListBox1->Codigos.join(QLatin1Char(','));
    gTitulosMenu = titulos.join(QLatin1Char(','));
    gSqlMenu = MemoSQL->toPlainText();
    const auto ventana = std::make_unique<TFrmLocal>();
    ventana->FUsuario = gUsuario;
    ventana->QrMenu->Open();
    ventana->ShowModal();
}
