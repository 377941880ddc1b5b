#pragma once
// The suite's message dialog and about box.

#include "platform/vcl/Dialogs.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace suite
{

// A message with the suite's own button captions; the answer is the index of the button chosen.
int NMessageDlg(const QString& text, TMsgDlgType type, const QStringList& buttons);

// The suite's about box.
void PGn_Acercade(QWidget* parent);

} // namespace suite
