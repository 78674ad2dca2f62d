// A new user's first measurement, with the whole program in this process beside its plug-ins:
// offscreen, a simulated Brisvale 77300A on the USB bus, Acquire -> Brisvale 77300A from the menu
// bar, dialog 51 answered with a short duration and all three measurements, the shipped segment
// table; the run ends by itself with "Acquisition complete", File -> Save writes a .VXM and
// File -> Load reads it back into a second plot, which must hold the same phase record, noise
// stages, floors, spurs and attributes. Then segment tables that cannot work, for a simulated
// 77300A and a simulated 6640A: runs refused, the program going on to runs that complete.
//
// The program's clocks (and so the host timer the plug-in paces its publications and checks by)
// follow the simulated bus's virtual clock, which the instrument's stream drives: the run covers
// the same signal time however busy the machine is. Waits on the wall clock only bound the test.
#include "calvaro/front/dialog_ids.h"
#include "core/kv_store.h"
#include "core/reporting.h"
#include "core/usb/usb_device_table.h"
#include "gui_user.h"
#include "gui_waits.h"
#include "model/display_trace.h"
#include "model/plot_table.h"
#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"
#include "platform/usb/usb_backend_select.h"
#include "platform/usb/usb_simulator.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The File menu's "Load .VXM file ..." and "Save image or .VXM file ..." entries.
constexpr int FILE_LOAD = 1;
constexpr int FILE_SAVE = 2;

// Signal seconds of the run (100 points a second at the default bandwidth).
constexpr int RUN_SECONDS = 5;

// A DUT 1 Hz high with white PM, a 1 kHz PM tone and a 2 kHz AM tone, split to jacks 3 and 4
// (the model's inputs 0 and 2), against two quieter references on jacks 1 and 2 (inputs 1 and 3):
// every noise stage has a floor under its trace, and each kind of spur has its tone.
constexpr const char* SCENARIO = "in0=10000001:-3:1000:0.001:-130\n"
                                 "am0=2000:0.002\n"
                                 "src2=0\n"
                                 "in1=10e6:-3:0:0:-150\n"
                                 "in3=10e6:-3:0:0:-150\n";

const USB_SIM_CONTROL* bus = nullptr;
int64_t clock_offset_us = 0;

int64_t program_us() { return clock_offset_us + bus->now_us(); }
int64_t program_ms() { return program_us() / 1000; }

// Answers an instrument's acquisition dialog: the measurements checked, a duration in seconds, OK.
void start_run(ModalUnderTest& m, const std::vector<int>& measures, int seconds)
{
    UiDialog* d = m.dialog();
    for (int id : measures) {
        if (dialog_check(d, id) == 0)
            ui_test_press(d, id);
    }
    dialog_set_text(d, IDC_DURATION, std::to_string(seconds).c_str());
    ui_test_choose(d, IDC_DURATION_TYPE, 0);   // Seconds
    m.press(id_ok);
}

// What a plot holds, copied on the GUI thread under its lock.
struct PLOT_COPY {
    std::vector<double> phase;   // raw phase of record 0
    struct STAGE {
        int updated, averages, points, first_visible, last_visible;
        std::vector<double> offsets, pm, pm_floor, am, am_floor;
        bool operator==(const STAGE&) const = default;
    };
    std::vector<STAGE> stages;
    struct FLOORS {
        int count;
        std::vector<double> offsets, levels;
        bool operator==(const FLOORS&) const = default;
    };
    FLOORS floors[2];   // PM, AM
    struct SPURS {
        std::vector<double> levels, offsets, lower_widths, upper_widths, lower_noise, upper_noise;
        std::vector<std::string> labels;
        bool operator==(const SPURS&) const = default;
    };
    SPURS spurs[2];
    std::multimap<std::string, std::string> attributes;   // those a file keeps
};

PLOT_COPY::FLOORS floors_of(const FLOOR_TABLE& t)
{
    PLOT_COPY::FLOORS f{t.count, {}, {}};
    for (int i = 0; i < t.entries(); ++i) {
        f.offsets.push_back(t.offset_Hz[i]);
        f.levels.push_back(t.level_dBc[i]);
    }
    return f;
}

PLOT_COPY::SPURS spurs_of(const SPUR_TABLE& t)
{
    PLOT_COPY::SPURS s;
    for (int i = 0; i < t.count; ++i) {
        s.levels.push_back(t.level_dBc[i]);
        s.offsets.push_back(t.offset_Hz[i]);
        s.lower_widths.push_back(t.lower_width_Hz[i]);
        s.upper_widths.push_back(t.upper_width_Hz[i]);
        s.lower_noise.push_back(t.lower_noise_dBc[i]);
        s.upper_noise.push_back(t.upper_noise_dBc[i]);
        s.labels.emplace_back(t.label[i]);
    }
    return s;
}

PLOT_COPY copy_of(SOURCE& s)
{
    SOURCE_LOCK hold(s);
    PLOT_COPY c;
    if (s.P[0])
        c.phase.assign(s.P[0]->raw(), s.P[0]->raw() + s.P[0]->count);
    const FPNREC& n = s.FPN;
    for (int st = 0; st < n.n_stages && n.has_stage(st); ++st) {
        const auto column = [&](int flag) {
            const double* p = n.column(st, flag);
            return p ? std::vector<double>(p, p + n.n_points[st]) : std::vector<double>{};
        };
        c.stages.push_back({n.updated[st], n.averages[st], n.n_points[st], n.first_visible[st], n.last_visible[st],
                            column(0), column(FPN_PM), column(FPN_PM_FLOOR), column(FPN_AM), column(FPN_AM_FLOOR)});
    }
    c.floors[0] = floors_of(s.PN_floor);
    c.floors[1] = floors_of(s.AM_floor);
    c.spurs[0] = spurs_of(s.PN_spurs);
    c.spurs[1] = spurs_of(s.AM_spurs);
    for (const KVAL* a = s.attributes.first(); a != nullptr; a = s.attributes.next(a)) {
        if ((a->flags & KVF_NOT_SAVED) == 0)
            c.attributes.emplace(a->name, a->str());
    }
    return c;
}

// Starts the simulated bus of this process with the shipped device table's classes, the unit
// that VARNEX_SIMULATE names on it; the plug-in's own look at the bus then finds it running.
const USB_SIM_CONTROL* start_bus()
{
    static std::vector<USB_TABLE_ENTRY> table =
        load_usb_device_table(std::string(VARNEX_SOURCE_DIR) + "/data/usb_devices.txt", "");
    std::vector<USB_CLASS_IDS> classes;
    for (const USB_TABLE_ENTRY& e : table)
        classes.push_back({e.name.c_str(), e.vendor_id, e.product_id});
    std::string failure;
    if (usb_backend_start(classes, failure) == nullptr || !failure.empty())
        return nullptr;
    return usb_simulator_control();
}

class AcquireTrial : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("varnex_trial_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        for (const char* sub : {"config", "state", "data", "home", "work"})
            fs::create_directories(folder / sub);
        std::ofstream(folder / "scenario.txt") << SCENARIO;
        char serial[32];
        std::snprintf(serial, sizeof serial, "%05d.%06d", static_cast<int>(::getpid() % 100000), 770001);
        unit = serial;
        const std::map<std::string, std::string> environment = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"HOME", (folder / "home").string()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_STATE_HOME", (folder / "state").string()},
            {"XDG_DATA_HOME", (folder / "data").string()},
            {"VARNEX_LOG", (folder / "log.txt").string()},
            {"VARNEX_SIMULATE", simulated_units()},
            {"VARNEX_SIM_CLOCK", "virtual"},
            {"VARNEX_SIM_CALVARO", (folder / "scenario.txt").string()},
        };
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::unsetenv("VARNEX_SIM_DRIVER");
        fs::current_path(folder / "work");
        // A new user's program opens no plots: none that an earlier trial's run left listed.
        replace_settings_list(PLOT_PATH_KEY, {});
        const bool bus_running = bus != nullptr;
        bus = start_bus();
        ASSERT_NE(bus, nullptr);
        // The process has one bus, which the first trial started with its units: a later trial
        // plugs those of its units that the bus lacks.
        static std::set<std::string> units_on_bus;
        std::istringstream words(simulated_units());
        for (std::string word; words >> word;) {
            const bool new_unit = units_on_bus.insert(word).second;
            if (bus_running && new_unit) {
                const size_t colon = word.find(':');
                ASSERT_EQ(bus->plug(word.substr(0, colon).c_str(), word.substr(colon + 1).c_str(), USB_SIM_GOOD), 0)
                    << word;
            }
        }
        // The program's clocks go on from where they stand, at the bus clock's pace.
        clock_offset_us = monotonic_us() - bus->now_us();
        real_clocks = set_clock_sources({program_ms, program_us, nullptr});
    }

    void TearDown() override
    {
        set_clock_sources(real_clocks);
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(folder);
    }

    // The VARNEX_SIMULATE text of the units on the bus.
    virtual std::string simulated_units() const { return "calvaro:" + unit; }

    std::string read_log() const
    {
        std::ifstream in(folder / "log.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The program's log line holding the text, from the text on; empty when there is none.
    std::string log_line(const std::string& text) const
    {
        const std::string log = read_log();
        const size_t at = log.find(text);
        return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
    }
    // Waits on the wall clock until the program has logged the text, at most `seconds`.
    bool wait_for_log(const std::string& text, int seconds) const { return !wait_for_line(text, 1, seconds).empty(); }
    // Waits on the wall clock until the program has logged the text `times` times, at most
    // `seconds`; the line of the last from the text on, empty when it did not come.
    std::string wait_for_line(const std::string& text, int times, int seconds) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const std::string log = read_log();
            size_t at = std::string::npos;
            int seen = 0;
            for (size_t from = 0; seen < times && (at = log.find(text, from)) != std::string::npos; from = at + 1)
                ++seen;
            if (seen == times)
                return log.substr(at, log.find('\n', at) - at);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    fs::path folder;
    std::string unit;
    CLOCK_SOURCES real_clocks{};
};

std::string attribute(const PLOT_COPY& c, const char* name)
{
    const auto at = c.attributes.find(name);
    return at != c.attributes.end() ? at->second : "(none)";
}

TEST_F(AcquireTrial, FirstMeasurementOfTheSimulatedUnitCompletesAndItsVxmReloadsTheSame)
{
    const fs::path saved = folder / "work" / "first run.vxm";
    std::string dialog_title, dialog_device;
    bool dialog_seen = false;
    PLOT_COPY acquired, reloaded;
    std::string complete_status, saved_status, ended_line;
    int plots_after_load = 0;
    std::vector<std::string> unexpected;
    std::string failure;

    std::thread user([&] {
        const auto fail = [&](const std::string& why) {
            failure = why;
            post_to_gui_thread([] { quit_requested = 1; });
        };
        // The window is up once the GUI thread answers and the menu bar lists the instrument.
        if (!wait_on_gui([&] { return menu_action(brisvale) != nullptr; }, 120))
            return fail("Acquire -> Brisvale 77300A is not in the menu bar");
        expect_modal([&](ModalUnderTest& m) {
            dialog_seen = true;
            dialog_title = m.title();
            dialog_device = dialog_text(m.dialog(), IDC_DEVICE);
            start_run(m, {IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM}, RUN_SECONDS);
        });
        if (!click_menu(brisvale))
            return fail("Acquire -> Brisvale 77300A could not be clicked");

        // The run ends by itself; a sanitized build on a loaded machine is slow, hence the bound.
        // The main loop reaps the ended run and logs its final state.
        if (!wait_for_log("Plot 0 thread ended in state ", 600))
            return fail("the run did not end");
        ended_line = log_line("Plot 0 thread ended in state ");
        run_on_gui_thread([&] {
            complete_status = status_text;
            acquired = copy_of(*source_at_display_position(0));
        });

        expect_modal([&](ModalUnderTest& m) { m.choose(saved.string()); });
        if (!click_menu([](const ui::MenuEntry& e) { return entry_id(e, FILE_SAVE); }))
            return fail("File -> Save is not in the menu bar");
        if (!wait_on_gui([&] { return std::string(status_text).find("Saved") == 0; }, 120))
            return fail("nothing was saved");
        run_on_gui_thread([&] { saved_status = status_text; });

        expect_modal([&](ModalUnderTest& m) { m.choose(saved.string()); });
        if (!click_menu([](const ui::MenuEntry& e) { return entry_id(e, FILE_LOAD); }))
            return fail("File -> Load is not in the menu bar");
        if (!wait_for_log("Plot 1 thread ended in state 5: " + saved.string(), 120))
            return fail("the file did not load");
        run_on_gui_thread([&] {
            plots_after_load = count_loaded_sources();
            reloaded = copy_of(*source_at_display_position(1));
            unexpected = ui_test_unexpected_modals();
            ui_test_reset();
            exit_code = 0;
            quit_requested = 1;   // as a script's FileExitApplication(0) ends the program
        });
    });
    const int code = varnex_main({});
    user.join();
    ASSERT_TRUE(failure.empty()) << failure << "\n" << read_log();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();

    ASSERT_TRUE(dialog_seen);
    EXPECT_EQ(dialog_title, "Acquire data from Brisvale 77300A");
    EXPECT_EQ(dialog_device, "Brisvale 77300A (" + unit + ")");
    ASSERT_EQ(ended_line, "Plot 0 thread ended in state 5:") << read_log();
    EXPECT_EQ(complete_status, "Acquisition complete");
    EXPECT_EQ(saved_status, "Saved " + saved.string());
    EXPECT_EQ(plots_after_load, 2);

    // What the run measured, to compare: every point, stages with averages, floors and both spurs.
    EXPECT_EQ(acquired.phase.size(), static_cast<size_t>(100 * RUN_SECONDS));
    ASSERT_FALSE(acquired.stages.empty());
    EXPECT_GE(acquired.stages.front().averages, 3);
    EXPECT_GT(acquired.floors[0].count, 0);
    EXPECT_GT(acquired.floors[1].count, 0);
    ASSERT_FALSE(acquired.spurs[0].labels.empty());
    ASSERT_FALSE(acquired.spurs[1].labels.empty());
    // What the user sees of the DUT: 1 Hz high at 10 MHz, its PM tone of index 1e-3 at
    // 20 log10(1e-3 / 2) = -66.02 dBc and its AM tone of depth 2e-3 at -60.00 dBc.
    const double slope = (acquired.phase.back() - acquired.phase.front()) / ((acquired.phase.size() - 1) * 0.01);
    EXPECT_NEAR(slope, 1e-7, 1e-9);
    const auto spur_near = [](const PLOT_COPY::SPURS& s, double hz) {
        for (size_t i = 0; i < s.offsets.size(); ++i) {
            if (std::fabs(std::fabs(s.offsets[i]) - hz) < 25)
                return s.levels[i];
        }
        return 0.0;
    };
    EXPECT_NEAR(spur_near(acquired.spurs[0], 1000), -66.02, 0.3);
    EXPECT_NEAR(spur_near(acquired.spurs[1], 2000), -60.00, 0.3);
    EXPECT_EQ(attribute(acquired, "Driver"), "Brisvale 77300A ...");
    EXPECT_EQ(attribute(acquired, "Segment Table"), "Default 77300A table");   // the shipped table's tag

    EXPECT_EQ(reloaded.phase, acquired.phase);
    // A file keeps the stages that hold data: the leading ones, from the highest offsets down;
    // the lowest stages of a run this short have not finished a frame.
    size_t with_data = 0;
    while (with_data < acquired.stages.size() && acquired.stages[with_data].updated)
        ++with_data;
    EXPECT_GE(with_data, 3u);
    for (size_t st = with_data; st < acquired.stages.size(); ++st)
        EXPECT_EQ(acquired.stages[st].averages, 0) << "stage " << st;
    // A file's offset of -1 MHz or below reads as 1e-30 (older files mark bins so): the wideband
    // stage's lower half reaches -1.24 MHz, bins it never shows.
    ASSERT_EQ(reloaded.stages.size(), with_data);
    for (size_t st = 0; st < with_data; ++st) {
        PLOT_COPY::STAGE expected = acquired.stages[st];
        for (int b = 0; b < expected.points; ++b) {
            double& offset = expected.offsets[static_cast<size_t>(b)];
            if (offset <= -1e6) {
                EXPECT_TRUE(b < expected.first_visible || b > expected.last_visible) << "stage " << st << " bin " << b;
                offset = 1e-30;
            }
        }
        EXPECT_TRUE(reloaded.stages[st] == expected) << "stage " << st;
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(reloaded.floors[k] == acquired.floors[k]) << (k ? "AM" : "PM") << " floor";
        EXPECT_TRUE(reloaded.spurs[k] == acquired.spurs[k]) << (k ? "AM" : "PM") << " spurs";
    }
    EXPECT_EQ(reloaded.attributes, acquired.attributes);
}

// Segment tables edited into ones that cannot work, for each instrument (a 1-point row, a row of
// 2^31 points, "Overlapped" on): the program runs from a copy of its data, whose current tables
// the test edits. Each run is refused with a message naming the row and goes no further; the
// program goes on, and the next run, with the shipped table selected again, completes.
class HostileTableTrial : public AcquireTrial {
protected:
    void SetUp() override
    {
        AcquireTrial::SetUp();
        data = folder / "data";
        fs::copy(VARNEX_SOURCE_DIR "/data", data, fs::copy_options::recursive);
        ::setenv("VARNEX_DATA", data.c_str(), 1);
        // The 6640A's dialog takes its first run only with a unit chosen: the one plugged.
        fs::create_directories(folder / "config" / "varnex");
        std::ofstream(folder / "config" / "varnex" / "Calvaro.ini") << "\"Overlapped\" True\n";
        std::ofstream(folder / "config" / "varnex" / "Nordane_6640A.ini")
            << "\"Overlapped\" True\n\"Device ID\" " << nordane_unit() << "\n";
    }
    void TearDown() override
    {
        ::unsetenv("VARNEX_DATA");
        AcquireTrial::TearDown();
    }
    std::string simulated_units() const override { return "calvaro:" + unit + " nordane:" + nordane_unit(); }
    std::string nordane_unit() const
    {
        char serial[32];
        std::snprintf(serial, sizeof serial, "%05d.%06d", static_cast<int>(::getpid() % 100000), 660001);
        return serial;
    }

    // Runs the program with both instruments in its menu bar and the user's steps on a thread of
    // their own, which then ends the program; steps that fail say why. The program must end with
    // code 0 and no modal window unanswered.
    void run_with_instruments(const std::function<std::string()>& steps)
    {
        std::vector<std::string> unexpected;
        std::string failure;
        std::thread user([&] {
            failure = wait_on_gui([] { return menu_action(brisvale) != nullptr && menu_action(nordane) != nullptr; },
                                  120)
                          ? steps()
                          : "the instruments are not in the menu bar";
            if (!failure.empty()) {
                post_to_gui_thread([] { quit_requested = 1; });
                return;
            }
            run_on_gui_thread([&] {
                unexpected = ui_test_unexpected_modals();
                ui_test_reset();
                exit_code = 0;
                quit_requested = 1;
            });
        });
        const int code = varnex_main({});
        user.join();
        ASSERT_TRUE(failure.empty()) << failure << "\n" << read_log();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    }
    // A run of two seconds with the measurements checked, from the instrument's menu entry; the
    // line that ends the program's nth run.
    std::string run_to_end(bool (*instrument)(const ui::MenuEntry&), const std::vector<int>& measures, int nth) const
    {
        expect_modal([measures](ModalUnderTest& m) { start_run(m, measures, 2); });
        if (!click_menu(instrument))
            return "(no menu entry)";
        // A sanitized build on a loaded machine is slow, hence the bound.
        return wait_for_line("thread ended in state ", nth, 600);
    }

    fs::path table(const char* name) const { return data / "Segment tables" / name; }
    // The shipped table with the rows after it, as the current table; the line of the first row.
    long edit_current(const char* shipped, const char* current, const std::string& rows) const
    {
        std::ifstream in(table(shipped));
        const std::string text(std::istreambuf_iterator<char>(in), {});
        std::ofstream(table(current)) << text << rows;
        return std::count(text.begin(), text.end(), '\n') + 1;
    }
    void select_shipped(const char* shipped, const char* current) const
    {
        fs::copy_file(table(shipped), table(current), fs::copy_options::overwrite_existing);
    }

    fs::path data;
};

TEST_F(HostileTableTrial, ATableThatCannotWorkRefusesTheRunAndTheShippedOneWorksAfterIt)
{
    constexpr int NORDANE_MEASURES[] = {1214, 1215, 1216};   // stability, PM and AM noise
    const long calvaro_line = edit_current("DEFAULT_77300A_PN.TXT", "CURRENT_77300A_PN.TXT",
                                           "nbseg 0.005 0.05 1 10 LP8/80% HP2/1%\n"
                                           "wbseg 50000 1000000 2 1 None HP2/1%\n"
                                           "nbseg 0.0005 0.005 2147483648 10 LP8/80% HP2/1%\n");
    const long nordane_line = edit_current("DEFAULT_NORDANE_PN.TXT", "CURRENT_NORDANE_PN.TXT",
                                           "seg 0.1 1 1 10 LP10/80% HP2/0.6%\n"
                                           "seg 0.01 0.1 2147483648 10 LP10/80% HP2/0.6%\n");
    std::string ended[4];
    ASSERT_NO_FATAL_FAILURE(run_with_instruments([&] {
        const std::vector<int> calvaro_measures = {IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM};
        ended[0] = run_to_end(brisvale, calvaro_measures, 1);
        select_shipped("DEFAULT_77300A_PN.TXT", "CURRENT_77300A_PN.TXT");
        ended[1] = run_to_end(brisvale, calvaro_measures, 2);
        const std::vector<int> nordane_measures(std::begin(NORDANE_MEASURES), std::end(NORDANE_MEASURES));
        ended[2] = run_to_end(nordane, nordane_measures, 3);
        select_shipped("DEFAULT_NORDANE_PN.TXT", "CURRENT_NORDANE_PN.TXT");
        ended[3] = run_to_end(nordane, nordane_measures, 4);
        return std::string();
    }));
    const std::string log = read_log();
    EXPECT_EQ(ended[0].rfind("thread ended in state 8:", 0), 0u) << log;
    EXPECT_NE(log.find("Segment table line " + std::to_string(calvaro_line) +
                       " (nbseg): FFT points 1 is outside 3 to 65536 (0 or less for none)"),
              std::string::npos)
        << log;
    EXPECT_EQ(ended[1].rfind("thread ended in state 5:", 0), 0u) << log;
    EXPECT_EQ(ended[2].rfind("thread ended in state 8:", 0), 0u) << log;
    EXPECT_NE(log.find("Couldn't load segment table (line " + std::to_string(nordane_line) +
                       ": FFT length 1 is outside 2 to 65536 (0 or less for none))"),
              std::string::npos)
        << log;
    EXPECT_EQ(ended[3].rfind("thread ended in state 5:", 0), 0u) << log;
}

// What a run on a table of one row showed: its stage's bins, the phase-noise view's trace and
// marker offsets, and the stage's offsets in the .VXM saved of it.
struct ROW_RUN {
    std::string ended;
    int points = 0, first_visible = 0, last_visible = -1;
    std::vector<double> offsets, drawn, markers, saved;
    double column = 0;   // the ratio of the frequencies of adjacent pixel columns
};

// The offsets of the visible bins of every stage of a .VXM's text: a stage's line of each bin
// begins with its offset, and the lines of its raw channels after it lie further in.
std::vector<double> saved_visible_offsets(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<double> offsets;
    for (std::string line; std::getline(in, line);) {
        int points = 0, first = 0, last = 0;
        if (std::sscanf(line.c_str(), "FPN %d %d %d", &points, &first, &last) != 3)
            continue;
        for (int bin = 0; bin < points && std::getline(in, line);) {
            if (line.rfind("      ", 0) == 0)
                continue;
            if (bin >= first && bin <= last)
                offsets.push_back(std::strtod(line.c_str(), nullptr));
            ++bin;
        }
    }
    return offsets;
}

// Rows reaching beyond the bins they have, on each simulated instrument: one out to 100 kHz from a
// decimated output whose Nyquist frequency lies near 12 kHz, one from -5 kHz, and on the 77300A one
// ending at that Nyquist frequency as the table's nominal clock gives it, which the unit's measured
// clock puts just below the Nyquist frequency of the run. Each run completes; the phase-noise view's
// trace (what it draws and exports) and its marker table, and the .VXM saved of the run, hold no
// offset above the row's highest bin or below 0 Hz; the row at the Nyquist frequency saves its
// highest bin where it was measured.
TEST_F(HostileTableTrial, RowsReachingBeyondTheirBinsDrawAndSaveOnlyTheBinsTheyHave)
{
    constexpr int NORDANE_PM = 1215;
    const std::string calvaro_head = "tag Beyond\nnbcic 5 1 48 460 114489725 100000\n";
    struct ROW {
        bool calvaro;
        std::string table;
        bool saves_highest_bin = false;   // the highest offset saved is the highest bin's own
    };
    const ROW rows[] = {
        {true, calvaro_head + "nbseg 5000 100000 1024 10 LP10/58% None\n"},
        {true, calvaro_head + "nbseg -5000 5000 1024 10 LP10/58% None\n"},
        {true, calvaro_head + "nbseg 5000 12444.535326086956 1024 10 LP10/58% None\n", true},
        {false, "tag Beyond\nseg 5000 100000 1024 10 LP10/55% None\n"},
        {false, "tag Beyond\nseg -5000 5000 1024 10 LP10/55% None\n"},
    };
    ROW_RUN runs[std::size(rows)];
    ASSERT_NO_FATAL_FAILURE(run_with_instruments([&]() -> std::string {
        for (size_t k = 0; k < std::size(rows); ++k) {
            const ROW& row = rows[k];
            ROW_RUN& seen = runs[k];
            const std::string run = "run " + std::to_string(k);
            std::ofstream(table(row.calvaro ? "CURRENT_77300A_PN.TXT" : "CURRENT_NORDANE_PN.TXT")) << row.table;
            seen.ended = run_to_end(row.calvaro ? brisvale : nordane, {row.calvaro ? IDC_MEASURE_PM : NORDANE_PM},
                                    static_cast<int>(k) + 1);
            if (seen.ended.rfind("thread ended in state 5:", 0) != 0)
                return run + " ended so: " + seen.ended;
            // The run's plot, selected, in the phase-noise view, once a frame has drawn its trace.
            const int position = static_cast<int>(k);
            run_on_gui_thread([position] {
                INI_selected_source = position;
                deferred_view = 'P';
                redraw_request = 1;
            });
            const auto drawn = [position] {
                const DISPLAY_TRACE& trace = source_at_display_position(position)->display_traces[TRACE_PM_NOISE];
                return INI_measurement == 'P' && trace.count > 0 && trace.n_markers > 0;
            };
            if (!wait_on_gui(drawn, 120))
                return run + " drew no phase-noise trace";
            run_on_gui_thread([&seen, position] {
                SOURCE& plot = *source_at_display_position(position);
                SOURCE_LOCK hold(plot);
                const FPNREC& noise = plot.FPN;
                seen.points = noise.n_points[0];
                seen.first_visible = noise.first_visible[0];
                seen.last_visible = noise.last_visible[0];
                const double* offsets = noise.column(0, 0);
                seen.offsets.assign(offsets, offsets + seen.points);
                const DISPLAY_TRACE& trace = plot.display_traces[TRACE_PM_NOISE];
                seen.column = trace.offset[1] / trace.offset[0];
                for (int i = 0; i < std::min(trace.count, DISPLAY_TRACE_POINTS); ++i) {
                    if (trace.offset[i] != DBL_MAX && trace.value[i] != DBL_MAX)
                        seen.drawn.push_back(trace.offset[i]);
                }
                seen.markers.assign(trace.marker_offset, trace.marker_offset + trace.n_markers);
            });
            const fs::path saved = folder / "work" / (run + ".vxm");
            expect_modal([&saved](ModalUnderTest& m) { m.choose(saved.string()); });
            if (!click_menu([](const ui::MenuEntry& e) { return entry_id(e, FILE_SAVE); }))
                return "File -> Save is not in the menu bar";
            if (!wait_on_gui([&] { return std::string(status_text) == "Saved " + saved.string(); }, 120))
                return run + " was not saved";
            seen.saved = saved_visible_offsets(saved);
        }
        return std::string();
    }));
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].table);
        const ROW_RUN& seen = runs[k];
        ASSERT_EQ(seen.points, 1024);
        // Bins 513 and 514 lie where the shift puts them: the bin width apart.
        const double width = seen.offsets[514] - seen.offsets[513];
        const double highest = 511 * width * (1 + 1e-12);
        ASSERT_GT(width, 20);
        for (int j = seen.first_visible; j <= seen.last_visible; ++j) {
            EXPECT_GE(seen.offsets[static_cast<size_t>(j)], 0) << j;
            EXPECT_LE(seen.offsets[static_cast<size_t>(j)], highest) << j;
        }
        // The view's trace holds a value for each pixel column its line crosses, at the column's
        // frequency: the line to the highest bin ends within two columns past it.
        ASSERT_FALSE(seen.drawn.empty());
        EXPECT_GT(*std::min_element(seen.drawn.begin(), seen.drawn.end()), 0);
        EXPECT_LE(*std::max_element(seen.drawn.begin(), seen.drawn.end()), highest * seen.column * seen.column);
        ASSERT_FALSE(seen.markers.empty());
        for (double marker : seen.markers)
            EXPECT_LE(marker, highest);
        ASSERT_EQ(seen.saved.size(), static_cast<size_t>(seen.last_visible - seen.first_visible + 1));
        EXPECT_GE(*std::min_element(seen.saved.begin(), seen.saved.end()), 0);
        EXPECT_LE(*std::max_element(seen.saved.begin(), seen.saved.end()), highest);
        if (rows[k].saves_highest_bin) {
            EXPECT_NEAR(seen.saved.back(), 511 * width, 0.01);
        }
    }
}

}  // namespace
