/*
 * Keeps the program's cursor in one variable and mirrors it to Qt's override cursor; any value but
 * crDefault shows the wait shape.
 */
#include "platform/vcl/Controls.h"

#include <QCursor>
#include <QGuiApplication>

namespace vcl
{

namespace
{

TCursor screenCursor = crDefault;

} // namespace

void SetScreenCursor(TCursor cursor)
{
    screenCursor = cursor;
    if (!qGuiApp) return;
    if (cursor == crDefault) {
        // Qt stacks override cursors, so all are popped. Nested TWaitCursor objects restore the
        // hourglass until the outermost ends.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor shape(Qt::WaitCursor);
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
}

TCursor ScreenCursor()
{
    return screenCursor;
}

} // namespace vcl

TWaitCursor::TWaitCursor() : previous_(vcl::ScreenCursor())
{
    vcl::SetScreenCursor(crHourGlass);
}

TWaitCursor::~TWaitCursor()
{
    vcl::SetScreenCursor(previous_);
}
