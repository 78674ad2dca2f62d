#include "shell/help_commands.h"

#include <sys/stat.h>

#include "core/processes.h"
#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/ui/document_window.h"
#include "platform/ui/message_box.h"
#include "render/window_layer.h"
#include "shell/shell_flags.h"

namespace {

constexpr const char* USER_GUIDE = "readme.htm";

bool is_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string user_guide_path(const APP_FOLDERS& folders)
{
    for (const char* folder : {folders.COMDATA, folders.AppExe}) {
        const std::string path = std::string(folder) + USER_GUIDE;
        if (folder[0] != '\0' && is_file(path))
            return path;
    }
    return {};
}

void open_readme()
{
    const std::string path = user_guide_path(app_folders);
    if (path.empty()) {
        VX_warning_printf("The user guide %s is in neither %s nor %s", USER_GUIDE, app_folders.COMDATA,
                          app_folders.AppExe);
        return;
    }
    // Without a desktop opener, or one that cannot show it, the program shows the guide itself.
    const auto show_here = [path](const std::string& why_not_opened) {
        if (!ui_show_document(kwl_main_window(), path.c_str()))
            VX_warning_printf("Cannot open %s: %s and the file cannot be read", path.c_str(), why_not_opened.c_str());
    };
    const int error = open_on_desktop(path.c_str(), [show_here](int exit_status) {
        show_here(opener_exit_reason(exit_status));
    });
    if (error != 0)
        show_here(open_failure_reason(error));
}

std::string about_caption()
{
    return std::string(PRODUCT_NAME) + " V" + PRODUCT_VERSION + " (x64) of " + VARNEX_BUILD_DATE +
           " (Brisvale 77300A Edition)";
}

void show_about_box()
{
    ui_message_box(kwl_main_window(),
                   "Varnex is made by Corvane Design.\n\nUsage: varnex64 [{ <file.vxm> } | <script.js>]",
                   about_caption().c_str(), mb_ok | mb_icon_information);
}
