/*
 * Fills a vcl::MessageRecord with the suite's captions or version text and passes it to
 * vcl::MessageBoxes::Show, turning the answer into a button index where one is asked for.
 */
#include "platform/suite/NDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace suite
{

int NMessageDlg(const QString& text, TMsgDlgType type, const QStringList& buttons)
{
    vcl::MessageRecord box;
    box.type = type;
    box.caption = QStringLiteral("Nuvrel");
    box.text = text;
    box.customButtons = buttons;
    const int answer = vcl::MessageBoxes::Show(box);
    // Custom buttons answer from CustomButtonResult(0) upwards, so the third button gives 2; a
    // lower result becomes -1, which callers must not use as an index.
    return answer >= vcl::CustomButtonResult(0) ? answer - vcl::CustomButtonResult(0) : -1;
}

void PGn_Acercade(QWidget* parent)
{
    vcl::MessageRecord box;
    box.type = mtInformation;
    box.caption = QStringLiteral("Acerca de Nuvrel");
    box.text =
        QStringLiteral("Nuvrel - Generador de Reportes\rVersión %1\r\rSistema de Recursos Humanos y Nómina")
            .arg(QApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0")
                                                              : QApplication::applicationVersion());
    Q_UNUSED(parent);
    vcl::MessageBoxes::Show(box);
}

} // namespace suite
