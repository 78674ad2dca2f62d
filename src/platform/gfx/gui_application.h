// The process's Qt application object, which fonts and windows need.
#pragma once

namespace gfx {

// Creates a Qt GUI application object when the process has no Qt application yet; the object
// lives until the process ends.
void ensure_gui_application();

}  // namespace gfx
