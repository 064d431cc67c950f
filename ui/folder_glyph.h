#pragma once

#include <QIcon>

namespace tarnwick::ui {

// The open-folder glyph of the browse buttons, 16 x 16, drawn here; the icon
// greys it itself for the disabled state.
QIcon folderGlyph();

}  // namespace tarnwick::ui
