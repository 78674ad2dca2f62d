// The process's Qt application object, which fonts and windows need.
#pragma once

namespace gfx {

// Creates the process's application object; null makes a plain GUI application.
using ApplicationMaker = void (*)();

// Installs the maker that ensure_gui_application calls: the user-interface layer installs one
// whose application can also hold widgets, whichever layer needs the object first.
void set_application_maker(ApplicationMaker make);

// Creates the application object with the installed maker when the process has no Qt
// application yet; the object lives until the process ends.
void ensure_gui_application();

}  // namespace gfx
