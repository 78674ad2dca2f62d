// The menu bar as built from code: the whole listing against the menu tables, the entries that
// depend on modes, drivers, masks and recent scripts, and the marks that each setting moves.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "model/development_mode.h"
#include "model/host/driver_registry.h"
#include "model/limit_masks.h"
#include "platform/sys/app_folders.h"
#include "platform/ui/ui_fixture.h"
#include "settings/settings.h"
#include "shell/menu_bar.h"
#include "shell/shell_flags.h"
#include "shell/startup_lists.h"

namespace {

const char* const DEFAULT_LISTING = R"(&File
  1 &Load .VXM file ... \t l
  2 &Save image or .VXM file ... \t s
  3 &Copy image to clipboard \t Ctrl-c
  -
  9 &Import .RES or .PNP noise data ... \t N
  -
  22 &Export ASCII phase data ... \t x
  24 &Export ASCII frequency data ... \t X
  26 &Export binary phase data ...
  20 &Export phase data to Stable32 ... \t Ctrl-x
  29 &Export ASCII xDEV trace ...
  27 &Export ASCII AM/PM noise trace ...
  28 &Export ASCII AM/PM spur table ...
  31 &Export ASCII integrated PN data ...
  30 &Exported ASCII files include headers for Dunmarrow Tallyview
  -
  5 &Print image ... \t Ctrl-p
  -
  35 &Scale file dialogs by window size
  36 &Confirmation prompts default to Yes
  37 &Limit MTIE processing to 10K points [checked]
  38 &Warn before exiting with unsaved plots [checked]
  39 &Warn before retriggering measurement in progress [checked]
  -
  40 &Reset all parameters, options, and settings at next startup
  -
  6 &Close selected plot \t Del
  7 &Close all visible plots \t Home
  8 &Delete selected plot's .VXM file\t Ctrl-Del
  -
  41 &Quit \t q
&Edit
  100 Trace &properties ... \t e
  -
  108 &Flatten selected noise region\t Ctrl-F8
  109 &Restore flattened noise region(s)\t Ctrl-F9
  -
  101 &Flatten selected or zoomed phase data\t Ctrl-f
  111 &Remove selected or zoomed phase data\t F4
  -
  102 Subtract global linear &phase trend (frequency offset)\t Ctrl-o
  103 Subtract global linear &frequency trend (drift line) \t Ctrl-l
  104 Subtract global &quadratic frequency trend (drift curve) \t Ctrl-q
  -
  107 Apply &notch filter to phase data ... \t n
  -
  110 &Undo last flatten or subtract operation\t Ctrl-z
&Trace
  229 Phase/frequency traces begin at &zero \t z
  233 Show linear phase/frequency &residual \t r
  232 Show linear phase/frequency &trend \t Ctrl-t
  -
  230 Phase/frequency &Y axis unlocked in zoom mode \t y
  -
  220 &Averaging window for phase/frequency traces ... \t g
  222 &Increase averaging window \t Ctrl +
  221 &Decrease averaging window \t Ctrl -
  -
  202 &Draw xDEV traces with spline interpolation \t i
  206 &Show xDEV error bars \t Ctrl-e
  204 Clip xDEV traces by &noise bandwidth \t Ctrl-b [checked]
  205 Clip xDEV traces by &confidence \t Ctrl-v [checked]
  -
  215 Show separated xDEV variances (N-cornered &hat) when available \t Ctrl-h
  250 Show &cross ADEV traces when available \t Ctrl-j [checked]
  249 Show &original traces in computed xDEV displays\t F6
  -
  203 Show correlation &gain for selected noise trace\t Ctrl-g
  207 Show FFT segment &filter slopes\t Ctrl-i
  208 Show &imaginary part of cross spectrum\t Ctrl-F3
  209 Show &estimated instrument noise \t F2 [checked]
  212 Mark &spurs in noise traces\t Ctrl-m
  210 &Suppress spurs in noise traces\t Ctrl-s
  211 &Smooth noise traces \t Ctrl-w [checked]
  213 Show &raw noise trace(s) \t Ctrl-r
  214 Show &AM noise in PN view\t F8
  -
  216 &Tick marks \t k
  217 Toggle trace &thickness for current measurement \t T
&Display
  &Edit colors
COLOR_ENTRIES  480 &Edit selected trace color \t E
  481 &Restore default colors
  482 &Restore selected trace color
  201 &High contrast \t C
  -
  252 Set &spot cursor positions ... \t j
  218 Show &numeric tables \t Ctrl-n [checked]
  219 &Clear noise markers \t Ctrl-F4
  256 Show &integrated PN traces
  -
  241 Show cursor &time (Ss) 
  243 Show cursor &time (Hh:Mm:Ss)  [checked]
  242 Show cursor time/&datestamp
  244 &Do not show cursor values
  -
  245 &Phase/frequency X axis labels in Ss format [checked]
  246 &Phase/frequency X axis labels in Hh:Mm:Ss format
  247 &Phase/frequency X axis labels in Hh:Mm format
  248 &Phase/frequency X axis labels in Hh format
  -
  257 &Frequency Y axis labels in Hz \t Z
  251 &Tau labels in scientific notation
  -
  234 &Browse plots one a time \t b
  235 &Overlay all loaded plots \t o
  240 Toggle &visibility of selected plot \t v
  -
  236 Select &next plot in chart \t + or down arrow
  237 Select &previous plot in chart \t - or up arrow
  -
  238 Move selected plot &up \t Ctrl-up arrow
  239 Move selected plot &down \t Ctrl-down arrow
  -
  223 &X zoom in \t ]
  224 &X zoom out \t [
  225 &Y zoom in \t }
  226 &Y zoom out \t {
  253 &Unzoom \t Right-click
  -
  228 &Decrease font size \t (
  227 &Increase font size \t )
  -
  200 &Refresh \t F5
&Legend
  800 Select ... \t d
&Measurement
  500 &Allan deviation \t a [checked]
  501 &Modified Allan deviation \t m
  502 &Hadamard deviation \t h
  503 &Time deviation \t t
  504 &MTIE \t M
  -
  506 Phase difference (&Unwrapped) \t p
  505 &Phase difference (Original)\t w
  507 &Frequency difference\t f
  -
  511 &Phase noise \t P
  512 &AM noise \t A
&Masks
  910 &Clear mask selection
  -
  900 &Edit mask definitions ...
&Scripts
  1111 &Run script ...
  1110 &Edit script ...
  1112 &Delete script ...
  -
  1113 Run &last-executed script \t Shift-Space [grey]
  -
  1114 &Toggle script console for selected plot \t F11
  1115 &Stop all running scripts \t F12
&Acquire
  650  &Stop / repeat acquisition ... \t Space
  -
  651  &Abort and retrigger selected acquisition \t Ctrl-a
  652  &Keep and retrigger selected acquisition \t Ctrl-k
  -
  653  &Acquisition options ... \t Ctrl-F7
  654  &Enable deferred acquisition \t Ctrl-d
  655  &Trigger deferred acquisition(s) \t Enter [grey]
&Help
  700 &User guide \t F1
  -
  701 &About Varnex
  -
  720 &Debug mode
  -
  710 &Check for updates ... \t Ctrl-u
)";

const char* const COLOR_LABELS[] = {
    "Trace 1", "Trace 2", "Trace 3", "Trace 4", "Trace 5", "Trace 6", "Trace 7", "Trace 8", "Trace 9",
    "Window background", "Chart light lines", "Chart heavy lines", "Log trace background",
    "Lin trace background", "Log scale major divisions", "Log scale minor divisions", "Status line background",
    "Cursor query text", "Table header background", "Table background", "Table border (inner)", "Table border",
    "Table border (header)", "Banner frame", "Spot cursor", "Noise integration cursors", "Status line border",
    "Outer graticule frame", "Table selection cursor", "Selection area (dash color)",
    "Selection area (gap color)", "Monochrome text (dark)", "Monochrome text (light)", "Status text",
    "Prompt label", "Alternate label text", "Alert text", "Mask limit lines (background)",
    "Mask 1 limit line (foreground)", "Mask 2 limit line (foreground)", "Mask 3 limit line (foreground)",
    "Mask 4 limit line (foreground)", "Mask 5 limit line (foreground)", "Auxiliary trace 1", "Auxiliary trace 2",
    "Auxiliary trace 3", "Auxiliary trace 4", "Auxiliary trace 5", "Auxiliary trace 6", "Auxiliary trace 7",
    "Auxiliary trace 8",
};

std::string expected_default_listing()
{
    std::string colors;
    for (int k = 0; k < 51; k++)
        colors += "    " + std::to_string(400 + k) + " " + COLOR_LABELS[k] + "\n";
    std::string listing = DEFAULT_LISTING;
    listing.replace(listing.find("COLOR_ENTRIES"), std::strlen("COLOR_ENTRIES"), colors);
    return listing;
}

// The lines of one popup of the listing (its title and entries).
std::string popup_of(const std::string& listing, const std::string& title)
{
    std::istringstream in(listing);
    std::string line;
    std::string out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ')
            inside = line == title;
        if (inside)
            out += line + "\n";
    }
    return out;
}

DRIVER_RECORD* add_driver(const char* name, int group)
{
    DRIVER_RECORD* driver = take_driver_record();
    std::snprintf(driver->name, sizeof driver->name, "%s", name);
    driver->menu_group = group;
    if (const char* tab = std::strchr(name, '\t'); tab && std::strlen(tab) >= 3)
        driver->hotkey = static_cast<unsigned char>(tab[2]);
    return driver;
}

void add_mask(const char* name, const char* path, const char* submenu, int depth, bool separator = false)
{
    MASK& mask = mask_table.masks[mask_table.count++];
    std::snprintf(mask.name, sizeof mask.name, "%s", name);
    std::snprintf(mask.source_path, sizeof mask.source_path, "%s", path);
    std::snprintf(mask.submenu, sizeof mask.submenu, "%s", submenu);
    mask.submenu_depth = depth;
    mask.separator_before = separator;
}

class MenuBar : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        reset_driver_registry();
        mask_table.count = 0;
        recent_scripts.clear();
    }
    void TearDown() override
    {
        reset_driver_registry();
        mask_table.count = 0;
        recent_scripts.clear();
        INI_debug_mode = false;
        dev_mode = 0;
        UiTest::TearDown();
    }
    static std::string listing()
    {
        build_menu_bar();
        return ui::menu_listing(*menu_bar);
    }
};

TEST_F(MenuBar, DefaultsGiveTheTablesListing)
{
    menus_built = false;
    EXPECT_EQ(listing(), expected_default_listing());
    EXPECT_TRUE(menus_built);
}

TEST_F(MenuBar, DebugAndDevelopmentModesWithDrivers)
{
    for (int i = 0; i < 11; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "Import %02d", i);
        add_driver(name, 0);
    }
    add_driver("Brisvale 77300A ...\t w", 1);
    add_driver("Zeta counter", 1);
    add_driver("Alpha logger ...", 3);
    add_driver("Hidden", 13);
    order_driver_list();
    find_app_folders(&app_folders, "Corvane Design", "Varnex", false);
    ASSERT_TRUE(load_logo_bitmap(true)) << app_folders.COMDATA;
    INI_debug_mode = true;
    dev_mode = 1;
    const std::string all = listing();

    const std::string file = popup_of(all, "&File");
    EXPECT_NE(file.find("  9 &Import .RES or .PNP noise data ... \\t N\n"
                        "  10 Import 00\n  11 Import 01\n  12 Import 02\n  13 Import 03\n  14 Import 04\n"
                        "  15 Import 05\n  16 Import 06\n  17 Import 07\n  18 Import 08\n  19 Import 09\n"
                        "  42 Import 10\n  -\n  22 &Export ASCII"),
              std::string::npos)
        << file;
    const std::string acquire_start = "&Acquire\n"
                                      "  600  Brisvale 77300A ...\\t w [icon]\n"
                                      "  601  Zeta counter\n"
                                      "  -\n"
                                      "  602  Alpha logger ...\n"
                                      "  -\n"
                                      "  650  &Stop / repeat acquisition ... \\t Space\n";
    EXPECT_EQ(popup_of(all, "&Acquire").substr(0, acquire_start.size()), acquire_start);
    EXPECT_EQ(find_driver("brisvale 77300a ...\t w")->menu_id, 600);
    EXPECT_EQ(find_driver("Hidden")->menu_id, 0);
    EXPECT_EQ(find_driver("Import 10")->menu_id, 42);

    const std::string display = popup_of(all, "&Display");
    EXPECT_NE(display.find("  256 Show &integrated PN traces\n  -\n  254 Show &auxiliary channel traces \\t u [checked]\n"
                           "  -\n  241 "),
              std::string::npos);
    EXPECT_NE(display.find("  200 &Refresh \\t F5\n  255 &Show FPS\n"), std::string::npos);
    EXPECT_NE(popup_of(all, "&Measurement").find("  -\n  510 Frequency &spectrum \\t F\n  511 &Phase noise"),
              std::string::npos);
    EXPECT_NE(popup_of(all, "&Help").find("  720 &Debug mode [checked]\n"), std::string::npos);

    // Development mode alone shows the auxiliary and FPS entries, not the spectrum view.
    INI_debug_mode = false;
    const std::string dev = listing();
    EXPECT_NE(dev.find("  254 Show &auxiliary"), std::string::npos);
    EXPECT_NE(dev.find("  255 &Show FPS"), std::string::npos);
    EXPECT_EQ(dev.find("510 "), std::string::npos);
}

TEST_F(MenuBar, MasksOpenSubmenusToTheirDepthAndGroupByFile)
{
    add_mask("Top", "a.txt", "", 0);
    add_mask("Deep", "a.txt", "Sub", 2);
    add_mask("Deep too", "a.txt", "Sub", 2, true);
    add_mask("Other", "a.txt", "Next", 2);
    add_mask("Shallow", "a.txt", "Sub", 1);
    add_mask("Second file", "B.TXT", "", 0);
    add_mask("Same file", "b.txt", "", 0);
    std::snprintf(INI_selected_mask_2, sizeof INI_selected_mask_2, "%s", "deep TOO");
    EXPECT_EQ(popup_of(listing(), "&Masks"), "&Masks\n"
                                             "  910 &Clear mask selection\n"
                                             "  -\n"
                                             "  920 Top\n"
                                             "  Sub\n"
                                             "    Sub\n"
                                             "      921 Deep\n"
                                             "      -\n"
                                             "      922 Deep too [checked]\n"
                                             "    Next\n"
                                             "      923 Other\n"
                                             "    924 Shallow\n"
                                             "  -\n"
                                             "  925 Second file\n"
                                             "  926 Same file\n"
                                             "  -\n"
                                             "  900 &Edit mask definitions ...\n");
    INI_selected_mask_2[0] = '\0';
}

TEST_F(MenuBar, RecentScriptsAndTheLastScript)
{
    recent_scripts = {{60000, "/s/one.js"}, {60001, "/s/two.js"}, {60002, "/s/three.js"}};
    std::snprintf(INI_last_script, sizeof INI_last_script, "%s", "/s/two.js");
    EXPECT_EQ(popup_of(listing(), "&Scripts"), "&Scripts\n"
                                               "  1111 &Run script ...\n"
                                               "  1110 &Edit script ...\n"
                                               "  1112 &Delete script ...\n"
                                               "  -\n"
                                               "  1120 /s/one.js\n"
                                               "  1121 /s/two.js\n"
                                               "  1122 /s/three.js\n"
                                               "  -\n"
                                               "  1113 Run &last-executed script (/s/two.js) \\t Shift-Space\n"
                                               "  -\n"
                                               "  1114 &Toggle script console for selected plot \\t F11\n"
                                               "  1115 &Stop all running scripts \\t F12\n");
    INI_last_script[0] = '\0';
}

// Every setting of the refresh list, changed alone, moves only its own marks.
TEST_F(MenuBar, EachSettingMovesOnlyItsOwnMarks)
{
    add_mask("M1", "a.txt", "", 0);
    INI_debug_mode = true;   // the debug-only entries exist
    INI_measurement = 'p';
    build_menu_bar();
    const auto marks = [] {
        refresh_menu_state();
        return ui::menu_listing(*menu_bar);
    };
    const auto changed_ids = [](const std::string& before, const std::string& after) {
        std::istringstream a(before), b(after);
        std::string la, lb, ids;
        while (std::getline(a, la) && std::getline(b, lb))
            if (la != lb)
                ids += la.substr(la.find_first_not_of(' '), la.find(' ', la.find_first_not_of(' ')) -
                                                               la.find_first_not_of(' ')) + " ";
        return ids;
    };
    const std::string base = marks();
    struct CASE {
        const char* expected;
        void (*change)();
        void (*undo)();
    };
    const CASE cases[] = {
        {"35 ", [] { INI_resize_dialogs = true; }, [] { INI_resize_dialogs = false; }},
        {"30 ", [] { INI_QY_headers = true; }, [] { INI_QY_headers = false; }},
        {"249 ", [] { INI_show_comp_sources = true; }, [] { INI_show_comp_sources = false; }},
        {"250 ", [] { INI_show_cross_xDEV = false; }, [] { INI_show_cross_xDEV = true; }},
        {"36 ", [] { INI_confirm_defaults = true; }, [] { INI_confirm_defaults = false; }},
        {"37 ", [] { INI_MTIE_10K = false; }, [] { INI_MTIE_10K = true; }},
        {"720 ", [] { INI_debug_mode = false; }, [] { INI_debug_mode = true; }},
        {"38 ", [] { INI_warn_unsaved = false; }, [] { INI_warn_unsaved = true; }},
        {"39 ", [] { INI_warn_retrigger = false; }, [] { INI_warn_retrigger = true; }},
        {"40 ", [] { INI_delete_attrs = 1; }, [] { INI_delete_attrs = 0; }},
        {"201 ", [] { INI_high_contrast = 1; }, [] { INI_high_contrast = 0; }},
        {"202 ", [] { INI_interp = 1; }, [] { INI_interp = 0; }},
        {"206 ", [] { INI_xDEV_bars = 1; }, [] { INI_xDEV_bars = 0; }},
        {"203 ", [] { INI_show_segs = 1; }, [] { INI_show_segs = 0; }},
        {"207 ", [] { INI_show_slopes = true; }, [] { INI_show_slopes = false; }},
        {"216 ", [] { INI_tick_marks = 1; }, [] { INI_tick_marks = 0; }},
        {"209 ", [] { INI_show_floor = false; }, [] { INI_show_floor = true; }},
        {"208 ", [] { INI_show_imag = true; }, [] { INI_show_imag = false; }},
        {"254 ", [] { INI_show_aux_chans = false; }, [] { INI_show_aux_chans = true; }},
        {"256 ", [] { INI_show_int_traces = true; }, [] { INI_show_int_traces = false; }},
        {"255 ", [] { INI_show_FPS = true; }, [] { INI_show_FPS = false; }},
        {"210 ", [] { INI_suppress_spurs = true; }, [] { INI_suppress_spurs = false; }},
        {"211 ", [] { INI_smooth_PAM_noise = false; }, [] { INI_smooth_PAM_noise = true; }},
        {"212 ", [] { INI_mark_spurs = true; }, [] { INI_mark_spurs = false; }},
        {"213 ", [] { INI_show_raw_opts = 2; }, [] { INI_show_raw_opts = 0; }},
        {"214 ", [] { INI_show_AM_overlay = true; }, [] { INI_show_AM_overlay = false; }},
        {"215 ", [] { INI_N_cornered_hat = true; }, [] { INI_N_cornered_hat = false; }},
        {"218 ", [] { INI_table = 0; }, [] { INI_table = 1; }},
        {"229 ", [] { INI_zero_phase_traces = false; }, [] { INI_zero_phase_traces = true; }},
        {"", [] { INI_zero_freq_traces = true; }, [] { INI_zero_freq_traces = false; }},
        {"230 ", [] { INI_zoom_unlock_Y = true; }, [] { INI_zoom_unlock_Y = false; }},
        {"232 ", [] { INI_linear_trend = 1; }, [] { INI_linear_trend = 0; }},
        {"233 ", [] { INI_linear_resid = 1; }, [] { INI_linear_resid = 0; }},
        {"204 ", [] { INI_clip_xDEV = false; }, [] { INI_clip_xDEV = true; }},
        {"205 ", [] { INI_trunc_xDEV = false; }, [] { INI_trunc_xDEV = true; }},
        {"251 ", [] { INI_tau_label_exp = 1; }, [] { INI_tau_label_exp = 0; }},
        {"257 ", [] { INI_freq_Y_Hz = 1; }, [] { INI_freq_Y_Hz = 0; }},
        {"241 243 ", [] { INI_cursor_meas = 's'; }, [] { INI_cursor_meas = 'h'; }},
        {"243 244 ", [] { INI_cursor_meas = '0'; }, [] { INI_cursor_meas = 'h'; }},
        {"245 248 ", [] { INI_linear_X_labels = 'H'; }, [] { INI_linear_X_labels = 's'; }},
        {"229 506 507 ", [] { INI_measurement = 'f'; }, [] { INI_measurement = 'p'; }},
        {"654 655 ", [] { INI_defer_start = 1; }, [] { INI_defer_start = 0; }},
        {"920 ", [] { std::snprintf(INI_selected_mask_4, 8, "m1"); }, [] { INI_selected_mask_4[0] = '\0'; }},
        {"1113 ", [] { std::snprintf(INI_last_script, 8, "x.js"); }, [] { INI_last_script[0] = '\0'; }},
    };
    for (const CASE& c : cases) {
        c.change();
        EXPECT_EQ(changed_ids(base, marks()), c.expected) << c.expected;
        c.undo();
        EXPECT_EQ(marks(), base) << c.expected;
    }
}

}  // namespace
