#include "shell/menu_bar.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/development_mode.h"
#include "model/host/driver_registry.h"
#include "model/limit_masks.h"
#include "platform/ui/menu_bar.h"
#include "render/plot/legend_fields.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "shell/shell_flags.h"
#include "shell/startup_lists.h"
#include "shell/view_menu.h"

std::shared_ptr<ui::Menu> menu_bar;

namespace {

using ui::Menu;

std::shared_ptr<const ui::MenuIcon> logo;

constexpr struct {
    int letter;
    int id;
} MEASUREMENT_IDS[] = {
    {'a', 500}, {'m', 501}, {'h', 502}, {'t', 503}, {'M', 504}, {'p', 506},
    {'w', 505}, {'f', 507}, {'F', 510}, {'P', 511}, {'A', 512},
};

std::string cut(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool debug_or_development() { return INI_debug_mode || dev_mode; }

Menu file_menu()
{
    Menu m;
    m.append(1, "&Load .VXM file ... \t l");
    m.append(2, "&Save image or .VXM file ... \t s");
    m.append(3, "&Copy image to clipboard \t Ctrl-c");
    m.append_separator();
    m.append(9, "&Import .RES or .PNP noise data ... \t N");
    {
        std::lock_guard hold(app_lock);
        int id = FIRST_IMPORT_DRIVER_ID;
        for (DRIVER_RECORD* driver : driver_list) {
            if (!driver || !driver->in_use || driver->menu_group != 0)
                continue;
            driver->menu_id = id;
            m.append(id, cut(driver->name, 511));
            // Past the tenth, the imports go on above the File menu's fixed identifiers.
            id = id == LAST_LOW_IMPORT_DRIVER_ID ? FIRST_HIGH_IMPORT_DRIVER_ID : id + 1;
        }
    }
    m.append_separator();
    m.append(22, "&Export ASCII phase data ... \t x");
    m.append(24, "&Export ASCII frequency data ... \t X");
    m.append(26, "&Export binary phase data ...");
    m.append(20, "&Export phase data to Stable32 ... \t Ctrl-x");
    m.append(29, "&Export ASCII xDEV trace ...");
    m.append(27, "&Export ASCII AM/PM noise trace ...");
    m.append(28, "&Export ASCII AM/PM spur table ...");
    m.append(31, "&Export ASCII integrated PN data ...");
    m.append(30, "&Exported ASCII files include headers for Dunmarrow Tallyview");
    m.append_separator();
    m.append(5, "&Print image ... \t Ctrl-p");
    m.append_separator();
    m.append(35, "&Scale file dialogs by window size");
    m.append(36, "&Confirmation prompts default to Yes");
    m.append(37, "&Limit MTIE processing to 10K points");
    m.append(38, "&Warn before exiting with unsaved plots");
    m.append(39, "&Warn before retriggering measurement in progress");
    m.append_separator();
    m.append(40, "&Reset all parameters, options, and settings at next startup");
    m.append_separator();
    m.append(6, "&Close selected plot \t Del");
    m.append(7, "&Close all visible plots \t Home");
    m.append(8, "&Delete selected plot's .VXM file\t Ctrl-Del");
    m.append_separator();
    m.append(41, "&Quit \t q");
    return m;
}

Menu edit_menu()
{
    Menu m;
    m.append(100, "Trace &properties ... \t e");
    m.append_separator();
    m.append(108, "&Flatten selected noise region\t Ctrl-F8");
    m.append(109, "&Restore flattened noise region(s)\t Ctrl-F9");
    m.append_separator();
    m.append(101, "&Flatten selected or zoomed phase data\t Ctrl-f");
    m.append(111, "&Remove selected or zoomed phase data\t F4");
    m.append_separator();
    m.append(102, "Subtract global linear &phase trend (frequency offset)\t Ctrl-o");
    m.append(103, "Subtract global linear &frequency trend (drift line) \t Ctrl-l");
    m.append(104, "Subtract global &quadratic frequency trend (drift curve) \t Ctrl-q");
    m.append_separator();
    m.append(107, "Apply &notch filter to phase data ... \t n");
    m.append_separator();
    m.append(110, "&Undo last flatten or subtract operation\t Ctrl-z");
    return m;
}

Menu trace_menu()
{
    Menu m;
    m.append(229, "Phase/frequency traces begin at &zero \t z");
    m.append(233, "Show linear phase/frequency &residual \t r");
    m.append(232, "Show linear phase/frequency &trend \t Ctrl-t");
    m.append_separator();
    m.append(230, "Phase/frequency &Y axis unlocked in zoom mode \t y");
    m.append_separator();
    m.append(220, "&Averaging window for phase/frequency traces ... \t g");
    m.append(222, "&Increase averaging window \t Ctrl +");
    m.append(221, "&Decrease averaging window \t Ctrl -");
    m.append_separator();
    m.append(202, "&Draw xDEV traces with spline interpolation \t i");
    m.append(206, "&Show xDEV error bars \t Ctrl-e");
    m.append(204, "Clip xDEV traces by &noise bandwidth \t Ctrl-b");
    m.append(205, "Clip xDEV traces by &confidence \t Ctrl-v");
    m.append_separator();
    m.append(215, "Show separated xDEV variances (N-cornered &hat) when available \t Ctrl-h");
    m.append(250, "Show &cross ADEV traces when available \t Ctrl-j");
    m.append(249, "Show &original traces in computed xDEV displays\t F6");
    m.append_separator();
    m.append(203, "Show correlation &gain for selected noise trace\t Ctrl-g");
    m.append(207, "Show FFT segment &filter slopes\t Ctrl-i");
    m.append(208, "Show &imaginary part of cross spectrum\t Ctrl-F3");
    m.append(209, "Show &estimated instrument noise \t F2");
    m.append(212, "Mark &spurs in noise traces\t Ctrl-m");
    m.append(210, "&Suppress spurs in noise traces\t Ctrl-s");
    m.append(211, "&Smooth noise traces \t Ctrl-w");
    m.append(213, "Show &raw noise trace(s) \t Ctrl-r");
    m.append(214, "Show &AM noise in PN view\t F8");
    m.append_separator();
    m.append(216, "&Tick marks \t k");
    m.append(217, "Toggle trace &thickness for current measurement \t T");
    return m;
}

Menu display_menu()
{
    Menu m;
    Menu colors;
    for (int k = 0; k < COLOR_SETTING_COUNT; k++)
        colors.append(FIRST_COLOR_ID + k, color_settings[k].label);
    m.append_popup("&Edit colors", std::move(colors));
    m.append(480, "&Edit selected trace color \t E");
    m.append(481, "&Restore default colors");
    m.append(482, "&Restore selected trace color");
    m.append(201, "&High contrast \t C");
    m.append_separator();
    m.append(252, "Set &spot cursor positions ... \t j");
    m.append(218, "Show &numeric tables \t Ctrl-n");
    m.append(219, "&Clear noise markers \t Ctrl-F4");
    m.append(256, "Show &integrated PN traces");
    if (debug_or_development()) {
        m.append_separator();
        m.append(254, "Show &auxiliary channel traces \t u");
    }
    m.append_separator();
    m.append(241, "Show cursor &time (Ss) ");
    m.append(243, "Show cursor &time (Hh:Mm:Ss) ");
    m.append(242, "Show cursor time/&datestamp");
    m.append(244, "&Do not show cursor values");
    m.append_separator();
    m.append(245, "&Phase/frequency X axis labels in Ss format");
    m.append(246, "&Phase/frequency X axis labels in Hh:Mm:Ss format");
    m.append(247, "&Phase/frequency X axis labels in Hh:Mm format");
    m.append(248, "&Phase/frequency X axis labels in Hh format");
    m.append_separator();
    m.append(257, "&Frequency Y axis labels in Hz \t Z");
    m.append(251, "&Tau labels in scientific notation");
    m.append_separator();
    m.append(234, "&Browse plots one a time \t b");
    m.append(235, "&Overlay all loaded plots \t o");
    m.append(240, "Toggle &visibility of selected plot \t v");
    m.append_separator();
    m.append(236, "Select &next plot in chart \t + or down arrow");
    m.append(237, "Select &previous plot in chart \t - or up arrow");
    m.append_separator();
    m.append(238, "Move selected plot &up \t Ctrl-up arrow");
    m.append(239, "Move selected plot &down \t Ctrl-down arrow");
    m.append_separator();
    m.append(223, "&X zoom in \t ]");
    m.append(224, "&X zoom out \t [");
    m.append(225, "&Y zoom in \t }");
    m.append(226, "&Y zoom out \t {");
    m.append(253, "&Unzoom \t Right-click");
    m.append_separator();
    m.append(228, "&Decrease font size \t (");
    m.append(227, "&Increase font size \t )");
    m.append_separator();
    m.append(200, "&Refresh \t F5");
    if (debug_or_development())
        m.append(255, "&Show FPS");
    return m;
}

Menu legend_menu()
{
    Menu m;
    m.append(800, "Select ... \t d");
    return m;
}

Menu measurement_menu()
{
    Menu m;
    for (const VIEW_MENU_ENTRY& entry : view_menu_entries) {
        if (entry.letter == 'F' && !INI_debug_mode)
            continue;
        if (entry.letter == 'p' || (entry.letter == 'P' && !INI_debug_mode) || entry.letter == 'F')
            m.append_separator();
        m.append(measurement_menu_id(entry.letter), entry.text);
    }
    return m;
}

// The mask table laid out with its submenus: each file's masks form one group, and a mask
// opens or closes submenus down to its depth.
Menu masks_menu()
{
    struct Level {
        Menu menu;
        std::string title;
    };
    constexpr size_t MAX_OPEN_SUBMENUS = 8;

    Menu root;
    root.append(910, "&Clear mask selection");
    std::vector<Level> open;
    const auto current = [&]() -> Menu& { return open.empty() ? root : open.back().menu; };
    const auto close_innermost = [&] {
        Level level = std::move(open.back());
        open.pop_back();
        current().append_popup(level.title, std::move(level.menu));
    };
    std::string last_path;
    std::lock_guard hold(app_lock);
    for (int j = 0; j < mask_table.count; j++) {
        const MASK& mask = mask_table.masks[j];
        const size_t depth = static_cast<size_t>(std::clamp(mask.submenu_depth, 0, int{MAX_OPEN_SUBMENUS}));
        const std::string submenu = cut(mask.submenu, 255);
        while (depth < open.size())
            close_innermost();
        const std::string path = cut(mask.source_path, sizeof mask.source_path);
        if (strcasecmp(path.c_str(), last_path.c_str()) != 0) {
            current().append_separator();
            last_path = path;
        }
        while (open.size() < depth)
            open.push_back({Menu{}, submenu});
        if (!open.empty() && strcasecmp(submenu.c_str(), open.back().title.c_str()) != 0) {
            close_innermost();
            open.push_back({Menu{}, submenu});
        }
        if (mask.separator_before)
            current().append_separator();
        current().append(FIRST_MASK_ID + j, cut(mask.name, sizeof mask.name));
    }
    while (!open.empty())
        close_innermost();
    root.append_separator();
    root.append(900, "&Edit mask definitions ...");
    return root;
}

Menu scripts_menu()
{
    Menu m;
    m.append(1111, "&Run script ...");
    m.append(1110, "&Edit script ...");
    m.append(1112, "&Delete script ...");
    {
        std::lock_guard hold(app_lock);
        for (size_t j = 0; j < recent_scripts.size(); j++) {
            if (j == 0)
                m.append_separator();
            m.append(FIRST_RECENT_SCRIPT_ID + static_cast<int>(j), recent_scripts[j].path);
        }
    }
    m.append_separator();
    char text[256];
    if (INI_last_script[0])
        cut_printf(text, sizeof text, "Run &last-executed script (%s) \t Shift-Space", INI_last_script);
    else
        cut_printf(text, sizeof text, "Run &last-executed script \t Shift-Space");
    m.append(1113, text);
    m.append_separator();
    m.append(1114, "&Toggle script console for selected plot \t F11");
    m.append(1115, "&Stop all running scripts \t F12");
    return m;
}

bool names_a_maker(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* maker : {"penhallow", "brisvale", "kelvanto", "dunmarrow"})
        if (text.find(maker) != std::string::npos)
            return true;
    return false;
}

Menu acquire_menu()
{
    Menu m;
    {
        std::lock_guard hold(app_lock);
        int id = FIRST_ACQUIRE_DRIVER_ID;
        for (int group = 1; group <= 12; group++) {
            bool any = false;
            for (DRIVER_RECORD* driver : driver_list) {
                if (!driver || !driver->in_use || driver->menu_group != group)
                    continue;
                driver->menu_id = id;
                ui::MenuEntry& entry = m.append(id++, " " + cut(driver->name, 511));
                if (logo && names_a_maker(cut(entry.text.c_str(), 255)))
                    entry.icon = logo;
                any = true;
            }
            if (any)
                m.append_separator();
        }
    }
    m.append(650, " &Stop / repeat acquisition ... \t Space");
    m.append_separator();
    m.append(651, " &Abort and retrigger selected acquisition \t Ctrl-a");
    m.append(652, " &Keep and retrigger selected acquisition \t Ctrl-k");
    m.append_separator();
    m.append(653, " &Acquisition options ... \t Ctrl-F7");
    m.append(654, " &Enable deferred acquisition \t Ctrl-d");
    m.append(655, " &Trigger deferred acquisition(s) \t Enter");
    return m;
}

Menu help_menu()
{
    Menu m;
    m.append(700, "&User guide \t F1");
    m.append_separator();
    m.append(701, "&About Varnex");
    m.append_separator();
    m.append(720, "&Debug mode");
    m.append_separator();
    m.append(710, "&Check for updates ... \t Ctrl-u");
    return m;
}

bool mask_selected(const char* name)
{
    for (const char* slot : {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2, INI_selected_mask_3,
                             INI_selected_mask_4})
        if (slot[0] && strcasecmp(slot, name) == 0)
            return true;
    return false;
}

}  // namespace

int measurement_menu_id(int letter)
{
    for (const auto& m : MEASUREMENT_IDS)
        if (m.letter == letter)
            return m.id;
    return 0;
}

void build_menu_bar()
{
    auto bar = std::make_shared<Menu>();
    bar->append_popup("&File", file_menu());
    bar->append_popup("&Edit", edit_menu());
    bar->append_popup("&Trace", trace_menu());
    bar->append_popup("&Display", display_menu());
    bar->append_popup("&Legend", legend_menu());
    bar->append_popup("&Measurement", measurement_menu());
    bar->append_popup("&Masks", masks_menu());
    bar->append_popup("&Scripts", scripts_menu());
    bar->append_popup("&Acquire", acquire_menu());
    bar->append_popup("&Help", help_menu());
    menu_bar = bar;
    ui::show_menu_bar(bar);
    refresh_menu_state();
    menus_built = true;
}

void refresh_menu_state()
{
    if (!menu_bar)
        return;
    Menu& m = *menu_bar;
    {
        std::lock_guard hold(app_lock);
        for (int j = 0; j < mask_table.count; j++)
            ui::set_menu_check(m, FIRST_MASK_ID + j, mask_selected(mask_table.masks[j].name));
        ui::set_menu_check(m, 654, INI_defer_start != 0);
        ui::set_menu_enabled(m, 655, INI_defer_start != 0);
        const bool zero_checked = (INI_measurement == 'f' && INI_zero_freq_traces) ||
                                  ((INI_measurement == 'p' || INI_measurement == 'w') && INI_zero_phase_traces);
        const struct {
            int id;
            bool checked;
        } marks[] = {
            {35, INI_resize_dialogs},        {30, INI_QY_headers},           {249, INI_show_comp_sources},
            {250, INI_show_cross_xDEV},      {36, INI_confirm_defaults},     {37, INI_MTIE_10K},
            {720, INI_debug_mode},           {38, INI_warn_unsaved},         {39, INI_warn_retrigger},
            {40, INI_delete_attrs != 0},     {201, INI_high_contrast != 0},  {202, INI_interp != 0},
            {206, INI_xDEV_bars != 0},       {203, INI_show_segs != 0},      {207, INI_show_slopes},
            {216, INI_tick_marks != 0},      {209, INI_show_floor},          {208, INI_show_imag},
            {254, INI_show_aux_chans},       {256, INI_show_int_traces},     {255, INI_show_FPS},
            {210, INI_suppress_spurs},       {211, INI_smooth_PAM_noise},    {212, INI_mark_spurs},
            {213, INI_show_raw_opts != 0},   {214, INI_show_AM_overlay},     {215, INI_N_cornered_hat},
            {218, INI_table != 0},           {229, zero_checked},            {230, INI_zoom_unlock_Y},
            {232, INI_linear_trend != 0},    {233, INI_linear_resid != 0},   {204, INI_clip_xDEV},
            {205, INI_trunc_xDEV},           {251, INI_tau_label_exp != 0},  {257, INI_freq_Y_Hz != 0},
            {241, INI_cursor_meas == 's'},   {243, INI_cursor_meas == 'h'},  {242, INI_cursor_meas == 'm'},
            {244, INI_cursor_meas == '0'},   {248, INI_linear_X_labels == 'H'}, {246, INI_linear_X_labels == 'h'},
            {247, INI_linear_X_labels == 'm'}, {245, INI_linear_X_labels == 's'},
        };
        for (const auto& mark : marks)
            ui::set_menu_check(m, mark.id, mark.checked);
        for (const auto& view : MEASUREMENT_IDS)
            ui::set_menu_check(m, view.id, INI_measurement == view.letter);
        ui::set_menu_enabled(m, 1113, INI_last_script[0] != '\0');
    }
    ui::refresh_menu_bar_marks();
    rebuild_legend_fields(false);
}

bool load_logo_bitmap(bool transparent)
{
    std::lock_guard hold(app_lock);
    logo = ui::load_menu_icon(std::string(app_folders.COMDATA) + "menu_logo.png", transparent);
    if (logo)
        menu_rebuild_request = 1;
    return logo != nullptr;
}
