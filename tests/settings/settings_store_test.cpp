#include "settings/settings_store.h"

#include "core/console_capture.h"
#include "core/recording_store.h"
#include "core/text_helpers.h"
#include "platform/sys/app_folders.h"
#include "settings/settings_table.h"
#include "settings/settings_lists.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

size_t variable_size(int type)
{
    switch (type) {
    case KV_STR: return SETTING_TEXT_SIZE;
    case KV_S32: return sizeof(int32_t);
    case KV_HEX: return sizeof(uint32_t);
    case KV_DBL: return sizeof(double);
    case KV_BLN: return sizeof(bool);
    }
    return 0;
}

// The bytes of every settings variable, to put the defaults back after a test.
struct SETTINGS_SNAPSHOT {
    std::vector<std::vector<char>> values;
    std::vector<uint32_t> colors;

    SETTINGS_SNAPSHOT()
    {
        for (const VALUE_SETTING& s : value_settings) {
            const char* bytes = static_cast<const char*>(s.variable);
            values.emplace_back(bytes, bytes + variable_size(s.type));
        }
        for (const COLOR_SETTING& c : color_settings)
            colors.push_back(*c.color);
    }
    void restore() const
    {
        for (int i = 0; i < VALUE_SETTING_COUNT; ++i)
            std::memcpy(value_settings[i].variable, values[i].data(), values[i].size());
        for (int i = 0; i < COLOR_SETTING_COUNT; ++i)
            *color_settings[i].color = colors[i];
    }
};

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "settings_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        find_app_folders(&folders, "Corvane Design", "Varnex", false);
        locdata = folders.LOCDATA;
    }
    void TearDown() override
    {
        defaults.restore();
        forget_repeatable_entries();
        app_settings.last_error[0] = '\0';
        acq_options_store = nullptr;
        settings_list_sources = {};
        fs::remove_all(dir);
    }

    static void forget_repeatable_entries()
    {
        for (KVAL* e = app_settings.first(); e != nullptr;) {
            KVAL* next = app_settings.next(e);
            if ((e->flags & KVF_REPEATABLE) != 0)
                app_settings.remove(e);
            e = next;
        }
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(locdata))
            names.push_back(e.path().filename().string());
        return names;
    }

    static inline const SETTINGS_SNAPSHOT defaults;
    fs::path dir;
    APP_FOLDERS folders{};
    std::string locdata;
};

TEST_F(SettingsStoreTest, FreshSaveWritesEveryKeyWithItsDefaultAndTheAcquisitionOptions)
{
    ASSERT_EQ(locdata, (dir / "config" / "varnex").string() + "/");
    ASSERT_TRUE(files().empty());
    ACQ_OPTS acq;
    OPTION_MEMBER<bool> enable(acq, {"aux1_enable"});
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> chan(acq, {"aux1_chan", "Temperature"});
    OPTION_MEMBER<double> scale(acq, {"aux1_scale", "1.0", KVDLG_NUMBER});
    acq_options_store = &acq;

    EXPECT_TRUE(save_settings(locdata.c_str()));

    // The expected file is transcribed from the table of settings, not produced by this code.
    EXPECT_EQ(read_text(locdata + "varnex.ini"), read_text(VARNEX_FIXTURES_DIR "/settings/default_varnex.ini"));
    EXPECT_EQ(read_text(locdata + "acqopts.ini"), "\"aux1_enable\" False\n\"aux1_chan\" Temperature\n\"aux1_scale\" 1\n");
    EXPECT_STREQ(app_settings.last_error, "");
}

TEST_F(SettingsStoreTest, ColoursAreIndexedInRegistrationOrderWithTheirDefaults)
{
    EXPECT_EQ(color_settings[0].color, &COLOR_TRACE_1);
    EXPECT_EQ(color_settings[9].color, &COLOR_WINDOW_BKGND);
    EXPECT_EQ(color_settings[50].color, &COLOR_AUX_8);
    EXPECT_EQ(*color_settings[37].default_color, 0xFFAAFFFFu);
    EXPECT_STREQ(color_settings[37].label, "Mask limit lines (background)");
    // A hand-written alpha is read but not written: it comes back opaque.
    write_text(locdata + "varnex.ini", "\"COLOR_TRACE_1\" ARGB(128,255,0,0)\n");
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(COLOR_TRACE_1, 0x80FF0000u);
    EXPECT_EQ(*color_settings[0].default_color, 0xFF0000FFu);
    ASSERT_TRUE(save_settings(locdata.c_str()));
    EXPECT_NE(read_text(locdata + "varnex.ini").find("\"COLOR_TRACE_1\" RGB(255,0,0)\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, UnknownKeysOfAnExistingFileSurviveASave)
{
    write_text(locdata + "varnex.ini",
               "; written by a later version\n"
               "\"INI_max_FPS\" 30\n"
               "\"INI_future_option\" on\n"
               "\"extra_list\" one\n"
               "\"extra_list\" two\n");
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(INI_max_FPS, 30);
    ASSERT_TRUE(save_settings(locdata.c_str()));
    const std::string text = read_text(locdata + "varnex.ini");
    EXPECT_NE(text.find("\"INI_max_FPS\" 30\n"), std::string::npos);
    EXPECT_NE(text.find("\"INI_future_option\" on\n\"extra_list\" one\n\"extra_list\" two\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, LoadSwitchesOffTheSettingsThatLastOneRun)
{
    write_text(locdata + "varnex.ini",
               "\"INI_show_imag\" True\n\"INI_show_raw_opts\" 2\n\"INI_show_slopes\" True\n"
               "\"INI_delete_attrs\" 1\n\"INI_monkey_lives\" True\n\"INI_debug_mode\" True\n");
    ACQ_OPTS acq;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> chan(acq, {"aux1_chan", "Temperature"});
    write_text(locdata + "acqopts.ini", "\"aux1_chan\" Pressure\n");
    acq_options_store = &acq;

    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_FALSE(INI_show_imag);
    EXPECT_EQ(INI_show_raw_opts, 0);
    EXPECT_FALSE(INI_show_slopes);
    EXPECT_EQ(INI_delete_attrs, 0);
    EXPECT_FALSE(INI_monkey_lives);
    EXPECT_TRUE(INI_debug_mode);
    EXPECT_STREQ(chan.value, "Pressure");
}

// A hand-edited value that is no number, not finite or out of the setting's range never
// reaches the program: it gives the default or the nearest bound (the default where the numbers
// name choices), with a warning naming the key and the text, and the corrected value is what a
// later save writes.
TEST_F(SettingsStoreTest, HostileNumbersGiveTheDefaultOrTheNearestBoundWithAWarning)
{
    struct {
        const char* key;
        const char* text;
        const char* used;   // the entry's text after the load
        double value;
    } cases[] = {
        {"INI_selected_source", "2147483647", "8", 8},
        {"INI_selected_source", "-2147483648", "0", 0},
        {"INI_selected_source", "99999999999", "8", 8},
        {"INI_lower_int_offset", "inf", "300", 300},
        {"INI_lower_int_offset", "-inf", "300", 300},
        {"INI_lower_int_offset", "nan", "300", 300},
        {"INI_lower_int_offset", "1e999", "300", 300},
        {"INI_upper_int_offset", "1e300", "100000000", 1e8},
        {"INI_lower_int_offset", "-1e300", "0.0001", 1e-4},
        {"INI_spot_time", "-1", "0", 0},
        {"INI_font_points", "nan", "10", 10},
        {"INI_max_FPS", "1e300*1e300", "20", 20},
        {"INI_table", "many", "1", 1},
        {"INI_notch_range_f1", "", "2147483647", 2147483647},
        {"INI_check_for_updates", "2147483647", "0x1", 1},   // a bit word is written 0x...
        {"INI_check_for_updates", "0xFFFFFFFF", "0x1", 1},   // no nearest choice
        {"INI_measurement", "-2147483648", "97", 'a'},
        {"INI_measurement", "256", "97", 'a'},
        {"INI_show_floor", "perhaps", "True", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        defaults.restore();
        write_text(locdata + "varnex.ini", "\"" + std::string(c.key) + "\" " + c.text + "\n");
        ConsoleCapture console;
        load_settings(locdata.c_str());
        const VALUE_SETTING* setting =
            std::find_if(std::begin(value_settings), std::end(value_settings),
                         [&c](const VALUE_SETTING& s) { return std::strcmp(s.name, c.key) == 0; });
        ASSERT_NE(setting, std::end(value_settings));
        switch (setting->type) {
        case KV_S32: EXPECT_EQ(*static_cast<int32_t*>(setting->variable), c.value); break;
        case KV_HEX: EXPECT_EQ(*static_cast<uint32_t*>(setting->variable), c.value); break;
        case KV_DBL: EXPECT_EQ(*static_cast<double*>(setting->variable), c.value); break;
        case KV_BLN: EXPECT_EQ(*static_cast<bool*>(setting->variable), c.value != 0); break;
        default: FAIL();
        }
        EXPECT_STREQ(app_settings.find(c.key)->str(), c.used);
        const std::string change = std::string(c.key) + " '" + c.text + "' -> " + c.used;
        EXPECT_NE(std::string(last_warning_text).find(change), std::string::npos) << last_warning_text;
    }
}

TEST_F(SettingsStoreTest, EveryBadValueOfAFileIsNamedAndGoodOnesPassWithoutAWarning)
{
    ConsoleCapture console;
    write_text(locdata + "varnex.ini", read_text(VARNEX_FIXTURES_DIR "/settings/default_varnex.ini"));
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_STREQ(last_warning_text, "") << "every default lies in its range";

    write_text(locdata + "varnex.ini",
               "\"INI_spot_tau\" 0.5\n\"INI_interp\" 1\n\"INI_spot_time\" nan\n\"INI_avg_secs\" -20000\n");
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(INI_spot_tau, 0.5);
    EXPECT_EQ(INI_interp, 1);
    EXPECT_STREQ(last_warning_text,
                 "Unusable values in varnex.ini replaced: INI_spot_time 'nan' -> 10, INI_avg_secs '-20000' -> 0");
}

// A varnex.ini of binary garbage around two settings: the settings are read, the skipped lines are
// told once, the console gets no raw control character and no broken UTF-8 (a value's is escaped
// in the list of changes too), and the save writes back what a fresh save writes, no garbage key.
TEST_F(SettingsStoreTest, AFileOfBinaryGarbageIsToldOnceEscapedAndNotWrittenBack)
{
    ASSERT_TRUE(save_settings((dir / "fresh/").c_str()));
    const std::string fresh = read_text(dir / "fresh/varnex.ini");

    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        garbage += static_cast<char>(seed >> 24);
    }
    write_text(locdata + "varnex.ini", "\"INI_max_FPS\" 30\n" + garbage + "\n\"INI_spot_time\" \x1b\xff\n\"INI_spot_time\" \xff\xfe\n");
    ConsoleCapture console;
    EXPECT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(INI_max_FPS, 30);
    const std::string said = console.take();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(said.substr(start, end - start));
    ASSERT_EQ(lines.size(), 2u) << said;
    EXPECT_EQ(lines[0].rfind(std::string(app_settings.last_error), 0), 0u);
    EXPECT_NE(lines[0].find(" lines of '" + locdata + "varnex.ini' were skipped: "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Unusable values in varnex.ini replaced: INI_spot_time '\\xFF\\xFE' -> 10");
    for (const std::string& line : lines)
        EXPECT_EQ(controls_escaped(line), line);

    INI_max_FPS = 20;   // the default, as in the fresh save
    ASSERT_TRUE(save_settings(locdata.c_str()));
    EXPECT_EQ(read_text(locdata + "varnex.ini"), fresh);
}

// A settings file of a gigabyte is read only up to the bound that a settings file may hold, says
// so with its name and what the save will do, and the save keeps the whole file beside the settings
// file of its usual size that it puts in its place.
TEST_F(SettingsStoreTest, AHugeFileIsReadOnlyUpToTheBoundAndKeptWholeBesideTheNewOne)
{
    write_text(locdata + "varnex.ini", "\"INI_max_FPS\" 30\n");
    fs::resize_file(locdata + "varnex.ini", uint64_t{1} << 30);
    ConsoleCapture console;
    EXPECT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(INI_max_FPS, 30);
    EXPECT_STREQ(app_settings.last_error, ("File '" + locdata + "varnex.ini' is larger than a settings file may be "
                                           "(10000 lines, 1 MiB): what follows line 1 was not read; the next save "
                                           "keeps the whole file as '" + locdata + "varnex.ini.old' and writes a new one").c_str());
    ASSERT_TRUE(save_settings(locdata.c_str()));
    EXPECT_LT(fs::file_size(locdata + "varnex.ini"), 64u << 10);
    EXPECT_EQ(fs::file_size(locdata + "varnex.ini.old"), uint64_t{1} << 30);
}

// Values that no writer of the program stores but that its readers give a meaning: a frame rate
// of 0 or below (the shortest frame period), a font size the layout steps down from.
TEST_F(SettingsStoreTest, NumbersTheProgramGivesAMeaningPassAsTheyStand)
{
    const struct {
        const char* key;
        const char* text;
        double* variable;
        double value;
    } cases[] = {
        {"INI_max_FPS", "0", &INI_max_FPS, 0},
        {"INI_max_FPS", "-3", &INI_max_FPS, -3},
        {"INI_max_FPS", "0.5", &INI_max_FPS, 0.5},
        {"INI_max_FPS", "1000000", &INI_max_FPS, 1e6},
        {"INI_font_points", "200", &INI_font_points, 200},
        {"INI_font_points", "-4", &INI_font_points, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        defaults.restore();
        const std::string line = "\"" + std::string(c.key) + "\" " + c.text + "\n";
        write_text(locdata + "varnex.ini", line);
        ConsoleCapture console;
        ASSERT_TRUE(load_settings(locdata.c_str()));
        EXPECT_STREQ(last_warning_text, "");
        EXPECT_EQ(*c.variable, c.value);
        ASSERT_TRUE(save_settings(locdata.c_str()));
        EXPECT_NE(read_text(locdata + "varnex.ini").find(line), std::string::npos);
    }
}

// Replacing a hostile value leaves the integration limits in order, as every writer of them does.
TEST_F(SettingsStoreTest, IntegrationLimitsComeInOrder)
{
    const struct {
        const char* lower;
        const char* upper;
        double lowest;
        double highest;
    } cases[] = {
        {"nan", "100", 100, 300},     // the default lower limit lies above the upper one
        {"1e300", "5", 5, 1e8},       // so does the bound
        {"4000", "2000", 2000, 4000}, // a hand edit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " " + c.upper);
        defaults.restore();
        write_text(locdata + "varnex.ini", std::string("\"INI_lower_int_offset\" ") + c.lower +
                                               "\n\"INI_upper_int_offset\" " + c.upper + "\n");
        ConsoleCapture console;
        ASSERT_TRUE(load_settings(locdata.c_str()));
        EXPECT_EQ(INI_lower_int_offset, c.lowest);
        EXPECT_EQ(INI_upper_int_offset, c.highest);
        EXPECT_EQ(parse_double(app_settings.find("INI_lower_int_offset")->str()), c.lowest);
        EXPECT_EQ(parse_double(app_settings.find("INI_upper_int_offset")->str()), c.highest);
    }
}

// A noise marker that start-up would read as no finite number is named with the other values
// and becomes a free marker slot.
TEST_F(SettingsStoreTest, NoiseMarkersThatAreNoNumberAreNamed)
{
    write_text(locdata + "varnex.ini", "\"noise_marker\" nan\n\"noise_marker\" 5.000000\n\"noise_marker\" abc\n"
                                       "\"INI_spot_time\" nan\n\"noise_marker\" -inf\n\"noise_marker\" 0\n");
    ConsoleCapture console;
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_STREQ(last_warning_text, "Unusable values in varnex.ini replaced: INI_spot_time 'nan' -> 10, "
                                    "noise_marker 'nan' -> 0, noise_marker 'abc' -> 0, noise_marker '-inf' -> 0");
    std::vector<std::string> markers;
    for (const KVAL* e = app_settings.first(); e != nullptr; e = app_settings.next(e)) {
        if (std::strcmp(e->name, NOISE_MARKER_KEY) == 0)
            markers.emplace_back(e->str());
    }
    EXPECT_EQ(markers, (std::vector<std::string>{"0", "5.000000", "0", "0", "0"}));
}

TEST_F(SettingsStoreTest, MissingFileKeepsTheDefaultsWithoutAnError)
{
    EXPECT_FALSE(load_settings(locdata.c_str()));
    EXPECT_STREQ(app_settings.last_error, "");
    EXPECT_EQ(INI_cursor_meas, 'h');
}

TEST_F(SettingsStoreTest, ListsAreRewrittenFromTheirSources)
{
    write_text(locdata + "varnex.ini",
               "\"VXM_source\" /old/closed.vxm\n\"noise_marker\" 5.000000\n\"recent_script\" 1.0,/old.js\n");
    ASSERT_TRUE(load_settings(locdata.c_str()));
    settings_list_sources.plot_paths = [] { return std::vector<std::string>{"/m/a.vxm", "", "/m/c.vxm"}; };
    settings_list_sources.legend_parameters = [] {
        return std::vector<LEGEND_PARAMETER_TEXT>{{0x02000001, "Notes", ""}, {0x80000000, "Trace", "x"}};
    };
    settings_list_sources.recent_scripts = [] { return std::vector<RECENT_SCRIPT_TEXT>{{60000.5, "/s/a.js"}}; };
    settings_list_sources.noise_markers = [] { return std::vector<double>{0, 0.1, 0.00005, 1e6, 0, 0, 0, 0, 0, 0}; };

    ASSERT_TRUE(save_settings(locdata.c_str()));
    const std::string text = read_text(locdata + "varnex.ini");
    EXPECT_EQ(text.find("/old"), std::string::npos);
    EXPECT_NE(text.find("\"COLOR_AUX_8\" RGB(120,120,120)\n"
                        "\"VXM_source\" /m/a.vxm\n"
                        "\"VXM_source\" /m/c.vxm\n"
                        "\"viewable_parameter\" 0x02000001 \"Notes\" \n"
                        "\"viewable_parameter\" 0x80000000 \"Trace\" x\n"
                        "\"recent_script\" 60000.500000,/s/a.js\n"
                        "\"noise_marker\" 0.100000\n"
                        "\"noise_marker\" 1000000.000000\n"),
              std::string::npos)
        << text;
}

// A file of as many keys of its own as the bound allows, read whole, is written back with every
// setting and list of the program besides, and reads back whole again, each time: the program's
// own lines never push a file beyond the bound, nor is the file kept aside start after start.
TEST_F(SettingsStoreTest, AFileAtTheBoundWithTheProgramsOwnLinesReadsBackWholeStartAfterStart)
{
    std::string text;
    for (int i = 1; i <= KV_FILE_MAX_LINES; ++i)
        text += "\"Key" + std::to_string(i) + "\" value " + std::to_string(i) + "\n";
    write_text(locdata + "varnex.ini", text);
    settings_list_sources.plot_paths = [] { return std::vector<std::string>{"/m/a.vxm", "/m/b.vxm"}; };
    settings_list_sources.recent_scripts = [] { return std::vector<RECENT_SCRIPT_TEXT>{{60000.5, "/s/a.js"}}; };
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        forget_repeatable_entries();   // as in a new process
        ASSERT_TRUE(load_settings(locdata.c_str()));
        EXPECT_STREQ(app_settings.last_error, "");
        ASSERT_NE(app_settings.find("Key10000"), nullptr);
        EXPECT_STREQ(app_settings.find("Key10000")->str(), "value 10000");
        ASSERT_TRUE(save_settings(locdata.c_str()));
        const std::string saved = read_text(locdata + "varnex.ini");
        EXPECT_NE(saved.find(text), std::string::npos);
        EXPECT_NE(saved.find("\"VXM_source\" /m/b.vxm\n\"recent_script\" 60000.500000,/s/a.js\n"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(locdata + "varnex.ini.old"));
}

TEST_F(SettingsStoreTest, SaveCreatesAMissingSettingsFolderWithItsParents)
{
    const std::string deep = (dir / "gone" / "config" / "varnex").string() + "/";
    EXPECT_TRUE(save_settings(deep.c_str()));
    EXPECT_EQ(read_text(deep + "varnex.ini"), read_text(VARNEX_FIXTURES_DIR "/settings/default_varnex.ini"));
}

TEST_F(SettingsStoreTest, SaveThatFailsPartWayKeepsTheOldFileAndReportsIt)
{
    ACQ_OPTS acq;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> chan(acq, {"aux1_chan", "Temperature"});
    acq_options_store = &acq;
    ASSERT_TRUE(save_settings(locdata.c_str()));
    const std::string settings_before = read_text(locdata + "varnex.ini");
    const std::string options_before = read_text(locdata + "acqopts.ini");

    INI_max_FPS = 60;
    acq.put("aux1_chan", std::string(3000, 'v').c_str());
    // Files may grow to 1000 bytes only: the write fails part-way.
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = save_settings(locdata.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    // The file grew past its limit: no disk is full.
    EXPECT_FALSE(saved);
    EXPECT_EQ(std::string(app_settings.last_error), "Write failure on '" + locdata + "varnex.ini': File too large");
    EXPECT_EQ(std::string(acq.last_error), "Write failure on '" + locdata + "acqopts.ini': File too large");
    EXPECT_EQ(read_text(locdata + "varnex.ini"), settings_before);
    EXPECT_EQ(read_text(locdata + "acqopts.ini"), options_before);
    std::vector<std::string> names = files();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"acqopts.ini", "varnex.ini"}));
}

TEST_F(SettingsStoreTest, LongestLineIsCutSafelyIntoATextSetting)
{
    // The reader takes lines of up to 2046 characters; the setting holds 1023 and its neighbours
    // stay untouched.
    const std::string value(2046 - std::strlen("\"INI_last_script\" "), 's');
    write_text(locdata + "varnex.ini", "\"INI_last_script\" " + value + "\n");
    ASSERT_TRUE(load_settings(locdata.c_str()));
    EXPECT_EQ(std::strlen(INI_last_script), SETTING_TEXT_SIZE - 1u);
    EXPECT_EQ(std::string(INI_last_script), value.substr(0, SETTING_TEXT_SIZE - 1));
    EXPECT_STREQ(INI_last_driver, "");
    EXPECT_STREQ(INI_selected_mask, "");
    ASSERT_TRUE(save_settings(locdata.c_str()));
    EXPECT_NE(read_text(locdata + "varnex.ini").find("\"INI_last_script\" " + value.substr(0, 1023) + "\n"),
              std::string::npos);
}

// A whole number in the setting's range unlike its default: the wanted one when it lies in the
// range, else the bound farther from the default.
double whole_in_range(const VALUE_SETTING& s, double wanted, double default_value)
{
    if (wanted >= s.lowest && wanted <= s.highest)
        return wanted;
    return default_value == s.lowest ? s.highest : s.lowest;
}

// Gives every setting a value unlike its default, within its range.
void set_distinct_values()
{
    int n = 0;
    for (const VALUE_SETTING& s : value_settings) {
        ++n;
        switch (s.type) {
        case KV_STR:
            std::snprintf(static_cast<char*>(s.variable), SETTING_TEXT_SIZE, "text %d \"q\" 'é' ;x", n);
            break;
        case KV_S32: {
            auto* number = static_cast<int32_t*>(s.variable);
            *number = static_cast<int32_t>(whole_in_range(s, -1000 * n - 7, *number));
            break;
        }
        case KV_HEX: {
            auto* word = static_cast<uint32_t*>(s.variable);
            *word = static_cast<uint32_t>(whole_in_range(s, 0xF0000000u + 0x1234u * n, *word));
            break;
        }
        case KV_DBL: {
            // Sixteen significant digits, so that a lost digit shows.
            const double wanted = (n % 2 ? -1.0 : 1.0) * 1.234567890123456e-7 * n;
            *static_cast<double*>(s.variable) = wanted >= s.lowest && wanted <= s.highest
                                                    ? wanted
                                                    : s.lowest + (s.highest - s.lowest) * 0.1234567890123456;
            break;
        }
        case KV_BLN: *static_cast<bool*>(s.variable) = !*static_cast<bool*>(s.variable); break;
        default: FAIL() << s.name;
        }
    }
    for (int i = 0; i < COLOR_SETTING_COUNT; ++i)
        *color_settings[i].color = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
}

TEST_F(SettingsStoreTest, RoundTripKeepsEveryValueInACommaDecimalLocale)
{
    set_distinct_values();
    ASSERT_TRUE(save_settings(locdata.c_str()));
    const SETTINGS_SNAPSHOT saved;
    defaults.restore();
    {
        COMMA_DECIMAL_LOCALE comma;
        ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
        ASSERT_TRUE(load_settings(locdata.c_str()));
    }

    // The five settings that last one run come back off; everything else as saved.
    for (int i = 0; i < VALUE_SETTING_COUNT; ++i) {
        const VALUE_SETTING& s = value_settings[i];
        if (s.variable == &INI_show_imag || s.variable == &INI_show_raw_opts || s.variable == &INI_show_slopes ||
            s.variable == &INI_delete_attrs || s.variable == &INI_monkey_lives) {
            EXPECT_EQ(std::memcmp(s.variable, defaults.values[i].data(), defaults.values[i].size()), 0) << s.name;
        } else {
            EXPECT_EQ(std::memcmp(s.variable, saved.values[i].data(), saved.values[i].size()), 0) << s.name;
        }
    }
    for (int i = 0; i < COLOR_SETTING_COUNT; ++i)
        EXPECT_EQ(*color_settings[i].color, saved.colors[i]) << color_settings[i].name;
}

}  // namespace
