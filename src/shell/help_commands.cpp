#include "shell/help_commands.h"

#include <cstdio>

#include "core/processes.h"
#include "platform/ui/message_box.h"
#include "render/window_layer.h"
#include "shell/shell_flags.h"

void open_readme()
{
    char path[sizeof app_folders.AppExe + 16];
    std::snprintf(path, sizeof path, "%s%s", app_folders.AppExe, "readme.htm");
    shell_open(path);
}

void show_about_box()
{
    char caption[128];
    std::snprintf(caption, sizeof caption, "%s V%s (x64) of Jan 24 2024 (Brisvale 77300A Edition)", PRODUCT_NAME,
                  PRODUCT_VERSION);
    ui_message_box(kwl_main_window(),
                   "Varnex is made by Corvane Design.\n\nUsage: varnex64 [{ <file.vxm> } | <script.js>]", caption,
                   mb_ok | mb_icon_information);
}
