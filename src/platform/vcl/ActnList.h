#pragma once
// Actions: a QAction named like the component, with the caption ('&' marks the accelerator, as in
// Qt), the hint as status tip and tool tip, and its shortcut.

#include <QKeySequence>
#include <QString>

class QAction;
class QObject;

namespace vcl
{

struct ActionSpec {
    QString name;
    QString caption;
    QString hint;
    QKeySequence shortcut;
    bool enabled = true;
    bool visible = true;
};

// The action belongs to owner (freed with it).
QAction* MakeAction(QObject* owner, const ActionSpec& spec);

// Sets the hint of an action: its status tip and its tool tip.
void SetActionHint(QAction* action, const QString& hint);

} // namespace vcl
