#pragma once
// The pictures of the element bar: one small glyph per designer state, drawn at run time so that
// they need no image files and stay sharp at any scale.

#include "platform/designer/QRDesign.h"

#include <QIcon>

namespace qrd
{

// The glyph of the element a state places (the select state's arrow for Select).
QIcon ElementIcon(TDesignState state);

} // namespace qrd
