// The shell's side of the script engine: the hooks through which the engine reaches the shell's
// plots, menus, dialogs and exit.
#pragma once

// Installs the hooks and the event dispatch run before failed runs are closed.
void install_script_services();
