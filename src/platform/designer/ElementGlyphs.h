#pragma once
// The pictures of the element bar and of the designer's tool bar: one small glyph per designer state,
// per designer command and per tool of the designer window, drawn at run time so that they need no
// image files and stay sharp at any scale.

#include "platform/designer/QRDesign.h"
#include "platform/designer/QRepDesigner.h"

#include <QIcon>

namespace qrd
{

// The glyph of the element a state places (the select state's arrow for Select).
QIcon ElementIcon(TDesignState state);
// The glyph of a command the designer carries out (cut, copy, the alignments...).
QIcon CommandIcon(TDesignCommand command);

// The designer window's own tools.
enum class TToolGlyph { New, Open, Save, Preview, Print, ExportSettings, Exit };
QIcon ToolIcon(TToolGlyph tool);

} // namespace qrd
