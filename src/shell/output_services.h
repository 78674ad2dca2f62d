// What the menus and keys ask of the output commands: images, the clipboard, printing, the
// exports, the colour chooser and the update check.
#pragma once

#include "render/colour_choosers.h"
#include "shell/export_commands.h"
#include "shell/output_commands.h"
#include "shell/update_check.h"
