#include "platform/vcl/ActnList.h"

#include <QAction>

namespace vcl
{

void SetActionHint(QAction* action, const QString& hint)
{
    action->setStatusTip(hint);
    action->setToolTip(hint);
}

QAction* MakeAction(QObject* owner, const ActionSpec& spec)
{
    auto* action = new QAction(spec.caption, owner);
    action->setObjectName(spec.name);
    // Without a hint Qt's own tool tip (the caption without '&') stays.
    if (!spec.hint.isEmpty()) SetActionHint(action, spec.hint);
    if (!spec.shortcut.isEmpty()) action->setShortcut(spec.shortcut);
    action->setEnabled(spec.enabled);
    action->setVisible(spec.visible);
    return action;
}

} // namespace vcl
