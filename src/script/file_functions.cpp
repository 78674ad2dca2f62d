#include "core/app_lock.h"
#include "core/reporting.h"
#include "core/safe_file.h"
#include "model/limit_masks.h"
#include "model/plot_table.h"
#include "render/plot/view_switch.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"
#include "script/script_host.h"
#include "script/script_paths.h"
#include "settings/settings.h"

#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr size_t MASK_NAME_MAX = 1022;
constexpr int MASK_SLOT_LIMIT = 4;

char* const mask_slots[MASK_SLOTS] = {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2,
                                     INI_selected_mask_3, INI_selected_mask_4};

// A selected-mask slot from an optional argument: 0..limit, else the usage text; the slot index
// itself is limited to 4.
int mask_slot(SCRIPT_CALL& call, int index, int limit)
{
    if (!call.has(index))
        return 0;
    const int64_t n = rounded(call.converted(index));
    if (n < 0 || n > limit)
        call.usage();
    return static_cast<int>(std::min<int64_t>(n, MASK_SLOT_LIMIT));
}

bool path_exists(const std::string& path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void refresh_menus()
{
    if (script_host.refresh_menu_state != nullptr)
        script_host.refresh_menu_state();
}

std::string letter_text(int letter) { return std::string(1, static_cast<char>(letter)); }

// The first character of the argument as a view letter.
int view_letter(SCRIPT_CALL& call)
{
    const std::string text = call.text(0);
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

}  // namespace

void measurement_select_view(SCRIPT_CALL& call)
{
    const int letter = view_letter(call);
    int previous = 0;
    {
        std::lock_guard hold(app_lock);
        previous = INI_measurement;
        switch_measurement_view(letter);
    }
    refresh_menus();
    call.result(letter_text(previous));
}

void measurement_defer_select_view(SCRIPT_CALL& call)
{
    const int letter = view_letter(call);
    if (script_host.deferred_view != nullptr)
        *script_host.deferred_view = letter;
}

void measurement_view(SCRIPT_CALL& call)
{
    std::lock_guard hold(app_lock);
    call.result(letter_text(INI_measurement));
}

void mask_select(SCRIPT_CALL& call)
{
    const std::string name = call.has(0) ? call.text(0) : std::string();
    const int slot = mask_slot(call, 1, MASK_SLOTS);
    std::string previous;
    {
        std::lock_guard hold(app_lock);
        previous = mask_slots[slot];
        if (call.has(0)) {
            std::snprintf(mask_slots[slot], SETTING_TEXT_SIZE, "%s", name.substr(0, MASK_NAME_MAX).c_str());
            if (!call.has(1)) {
                for (int i = 1; i < MASK_SLOTS; ++i)
                    mask_slots[i][0] = '\0';
            }
        }
    }
    if (call.has(0))
        refresh_menus();
    call.result(previous);
}

// A file that does not load throws the failure that was reported for it.
void mask_load_file(SCRIPT_CALL& call)
{
    const std::string name = call.has(0) ? call.path(0) : std::string();
    const ALERT_SINCE report;
    if (script_host.load_mask_file == nullptr)
        call.fail("Mask file not found");
    if (!script_host.load_mask_file(name))
        call.fail(report.text(REPORT_TEXT_SIZE));
}

void mask_result_margin(SCRIPT_CALL& call)
{
    const int slot = mask_slot(call, 0, MASK_SLOT_LIMIT);
    SOURCE& plot = call.bound_plot();
    SOURCE_LOCK hold(plot);
    call.result(plot.mask_margin[slot]);
}

void mask_result_valid(SCRIPT_CALL& call)
{
    const int slot = mask_slot(call, 0, MASK_SLOT_LIMIT);
    SOURCE& plot = call.bound_plot();
    SOURCE_LOCK hold(plot);
    call.result_bool(plot.mask_valid[slot] != 0);
}

void file_num_loaded_plots(SCRIPT_CALL& call) { call.result(count_loaded_sources()); }

void file_num_unsaved_plots(SCRIPT_CALL& call)
{
    int unsaved = 0;
    const int loaded = count_loaded_sources();
    for (int position = 0; position < loaded; ++position) {
        const SOURCE* plot = source_at_display_position(position);
        if (plot != nullptr && plot->in_use && plot->unsaved)
            ++unsaved;
    }
    call.result(unsaved);
}

void file_save_text(SCRIPT_CALL& call)
{
    const int last = call.count() - 2;
    const std::string contents = call.text(call.count() - 1);
    const std::string path = output_path_arguments(call, 0, last, "FileSaveText() failed -- path too long");
    VX_debug_printf("   FileSaveText name = [%s]\n", path.c_str());
    SAFE_FILE file;
    if (!file.open(path.c_str()))
        call.fail("FileSaveText: Can't write to " + path.substr(0, 258) + " (does the folder exist?)");
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file.stream()) == contents.size();
    if (!written || !file.commit())
        call.fail("FileSaveText() failed -- disk full, file locked, or path not found");
    VX_status_printf("Saved %s", path.c_str());
    call.result(path);
}

void file_exists(SCRIPT_CALL& call)
{
    if (call.count() == 1) {
        call.result_bool(path_exists(call.path(0)));
        return;
    }
    const std::string folder = call.path(0);
    const std::string name = call.path(call.count() - 1);
    std::string subfolder;
    if (call.count() == 3)
        subfolder = call.path(1);
    const std::string path = join_path(folder, call.count() == 3 ? &subfolder : nullptr, name);
    VX_debug_printf("   FileExists [%s]\n", path.c_str());
    call.result_bool(path_exists(path));
}

void file_save(SCRIPT_CALL& call)
{
    const std::string failed = "FileSave() failed -- disk full, file locked, or path not found";
    const std::string path = output_path_arguments(call, 0, call.count() - 1, failed.c_str());
    VX_debug_printf("   FileSave [%s]\n", path.c_str());
    const std::string suffix = path_suffix(path);
    if (suffix.empty())
        call.fail(failed);
    static const char* const images[] = {".tga", ".gif", ".bmp", ".pcx", ".png"};
    bool known = strcasecmp(suffix.c_str(), ".vxm") == 0;
    for (const char* image : images)
        known = known || strcasecmp(suffix.c_str(), image) == 0;
    if (!known)
        call.fail("FileSave() failed -- unsupported file suffix");
    int position = -1;
    if (strcasecmp(suffix.c_str(), ".vxm") == 0)
        position = display_position_of_source(&call.bound_plot(false));
    if (script_host.save_image_or_vxm == nullptr)
        call.fail(failed);
    const ALERT_SINCE report;
    // A warning of the save (an attribute's line break written as a space) stays on the status line
    // in place of the "Saved" that follows it.
    const REPORT_GROUP reports;
    if (!script_host.save_image_or_vxm(position, path.c_str())) {
        const std::string why = report.text(FAILURE_REPORT_MAX);
        call.fail(why.empty() ? failed : "FileSave() failed: " + why);
    }
    VX_status_printf("Saved %s", path.c_str());
    call.result(path);
}
