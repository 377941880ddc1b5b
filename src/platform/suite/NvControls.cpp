/*
 * Pairs the items of a combo or list box with a parallel list of codes; Clear must empty both,
 * since leftover codes would shift the pairing of later items.
 */
#include "platform/suite/NvControls.h"

TNvCmbCodigo::TNvCmbCodigo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

QString TNvCmbCodigo::CodigoActual() const
{
    // The index is -1 with no selection, and callers may have added fewer codes than items; both
    // give an empty code.
    const int index = currentIndex();
    return index >= 0 && index < Codigos.size() ? Codigos.at(index) : QString();
}

void TNvCmbCodigo::Clear()
{
    clear();
    Codigos.clear();
}

TNvListCodigo::TNvListCodigo(QWidget* parent) : QListWidget(parent) {}

void TNvListCodigo::Clear()
{
    clear();
    Codigos.clear();
}

TNNotas::TNNotas(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolTip(QStringLiteral("Notas / Alertas"));
    setStatusTip(QStringLiteral("Notas / Alertas"));
}

void TNNotas::SetGlyph(const QIcon& glyph)
{
    setIcon(glyph);
    update();
}
