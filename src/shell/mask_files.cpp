#include "shell/mask_files.h"

#include "core/app_lock.h"
#include "core/processes.h"
#include "core/reporting.h"
#include "model/limit_masks.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

MASK_FILES mask_files_of(const APP_FOLDERS& folders)
{
    return {std::string(folders.LOCDATA) + "masks.txt", std::string(folders.COMDOCS) + "default_masks.txt",
            std::string(folders.COMDOCS) + "standard_masks.txt"};
}

void provide_user_masks(const MASK_FILES& files)
{
    const char* masks = files.masks.c_str();
    // Only a regular file is opened, so a FIFO in its place cannot hold up the start.
    if (const READ_OPENING opening = open_regular_file(masks); opening.descriptor >= 0) {
        close(opening.descriptor);
        VX_debug_printf("%s found\n", masks);
        return;
    }
    VX_debug_printf("%s not found, copying from %s\n", masks, files.default_masks.c_str());
    if (const int error = copy_file_safely(files.default_masks.c_str(), masks, false); error != 0) {
        VX_debug_printf("Copy failed: %s\n", std::strerror(error));
        return;
    }
    // The copy keeps the mode of the file it replaced, which may have kept its owner from reading it.
    struct stat copied;
    if (stat(masks, &copied) != 0 || chmod(masks, (copied.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0)
        VX_debug_printf("Making %s readable failed: %s\n", masks, std::strerror(errno));
}

void edit_mask_file()
{
    const std::string path = mask_files_of(app_folders).masks;
    VX_status_printf("Editing %s", path.c_str());
    shell_open(path.c_str());
}

bool reload_masks(const MASK_FILES& files, bool stop_on_failure)
{
    std::lock_guard hold(app_lock);
    char* const selected[MASK_SLOTS] = {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2,
                                        INI_selected_mask_3, INI_selected_mask_4};
    mask_table.count = 0;
    const bool standard = load_masks(files.standard_masks.c_str(), true);
    if (stop_on_failure && !standard)
        return false;
    const bool user = load_masks(files.masks.c_str(), false);
    if (!stop_on_failure || (standard && user))
        validate_selected_masks(mask_table, selected);
    return standard && user;
}

bool load_extra_mask_file(const std::string& name)
{
    const MASK_FILES files = mask_files_of(app_folders);
    std::lock_guard hold(app_lock);
    reload_masks(files, false);
    std::string path = std::string(app_folders.LOCDATA) + name;
    if (access(path.c_str(), R_OK) != 0)
        path = std::string(app_folders.COMDOCS) + name;
    if (name.empty()) {
        VX_failure_printf("No mask file named");
        return false;
    }
    // A mask remembers its file's path; a path that would not fit there is refused, never cut.
    if (path.size() >= MASK_PATH_SIZE) {
        char reason[256];
        VX_failure_printf("Couldn't load mask file %s: %s", path.c_str(),
                          format_system_error(reason, sizeof reason, ENAMETOOLONG));
        return false;
    }
    if (!load_masks(path.c_str(), true))
        return false;
    char* const selected[MASK_SLOTS] = {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2,
                                        INI_selected_mask_3, INI_selected_mask_4};
    validate_selected_masks(mask_table, selected);
    menu_rebuild_request = 1;
    redraw_request = 1;
    return true;
}
