// The commands of the menu bar's entries, by identifier. Main thread.
#pragma once

// Runs the command of the entry; identifiers that name nothing do nothing.
void menu_command(int id);
