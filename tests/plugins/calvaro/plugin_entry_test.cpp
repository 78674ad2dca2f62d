// The plug-in's entry on a recording fake host: the 39 services bound by name, the acquire
// entry's ways in and out as a table (each context destroyed exactly once), the destroy
// callback's boxes, and the built Calvaro_64.vxl with its five exports.
#include "calvaro/front/acq_context.h"
#include "calvaro/front/acquire_entry.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "core/udp_transceiver.h"
#include "instrument_sim.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "plugins/plugin_module.h"
#include "run_host.h"

#include <gtest/gtest.h>

#include "platform/sys/device_claim.h"
#include "tree_paths.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FAKE_HOST {
    int slots = 4;
    bool init_accepts = true;
    bool update_accepts = true;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    int channels = 0;
    int flags = 0;
    void* user = nullptr;
    VXL_DESTROY_CALLBACK destroy = nullptr;
    std::map<std::string, std::string> options;   // what the update saw
    DRIVER_RECORD* record = reinterpret_cast<DRIVER_RECORD*>(0x1234);
    std::string driver_name;
    int interface_version = 0, menu_group = 0;
    VXL_ACQUIRE_ENTRY acquire = nullptr;
    VXL_EXTRA_ENTRY extra = nullptr;
};
FAKE_HOST fake;

void line(const char* fmt, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, fmt, args);
    fake.lines.emplace_back(text);
}
void print(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    line(fmt, args);
    va_end(args);
}
int available_slots() { return fake.slots; }
bool init_acquisition(VXL_ACQ*, const char* name, int channels, VXL_THREAD_PROC, void* user, VXL_DESTROY_CALLBACK destroy,
                      int flags)
{
    fake.calls.push_back(std::string("init ") + name);
    fake.channels = channels;
    fake.flags = flags;
    fake.user = user;
    fake.destroy = destroy;
    return fake.init_accepts;
}
bool update_acquisition_parameters(VXL_ACQ*, const VXL_STORE* view)
{
    fake.calls.push_back("update");
    for (int n = 0; n < view->count(view); ++n)
        fake.options[view->name(view, n)] = view->value(view, n);
    return fake.update_accepts;
}
// The host's cancellation hands the context back through the destroy callback.
void cancel_acquisition(VXL_ACQ*)
{
    fake.calls.push_back("cancel");
    fake.destroy(fake.user);
}
void start_acquisition(VXL_ACQ*) { fake.calls.push_back("start"); }
bool finish_acquisition(VXL_ACQ*, int code)
{
    fake.calls.push_back("finish " + std::to_string(code));
    return true;
}
DRIVER_RECORD* register_driver_ex(VXL_MODULE, const char* name, int version, int group, int, VXL_ACQUIRE_ENTRY acquire,
                                  VXL_EXTRA_ENTRY extra)
{
    fake.driver_name = name;
    fake.interface_version = version;
    fake.menu_group = group;
    fake.acquire = acquire;
    fake.extra = extra;
    return fake.record;
}
void unregister_driver(DRIVER_RECORD* record) { fake.calls.push_back(record == fake.record ? "unregister" : "?"); }
void never_called() {}

std::set<std::string> missing;
std::vector<std::string> looked_up;

void* resolve(const char* name)
{
    looked_up.emplace_back(name);
    if (missing.count(name))
        return nullptr;
    static const std::map<std::string, void*> known = {
        {"VX_available_slots", reinterpret_cast<void*>(available_slots)},
        {"VX_init_acquisition", reinterpret_cast<void*>(init_acquisition)},
        {"VX_update_acquisition_parameters", reinterpret_cast<void*>(update_acquisition_parameters)},
        {"VX_cancel_acquisition", reinterpret_cast<void*>(cancel_acquisition)},
        {"VX_start_acquisition", reinterpret_cast<void*>(start_acquisition)},
        {"VX_finish_acquisition", reinterpret_cast<void*>(finish_acquisition)},
        {"VX_register_driver_ex", reinterpret_cast<void*>(register_driver_ex)},
        {"VX_unregister_driver", reinterpret_cast<void*>(unregister_driver)},
        {"VX_failure_printf", reinterpret_cast<void*>(print)},
        {"VX_status_printf", reinterpret_cast<void*>(print)},
        {"VX_warning_printf", reinterpret_cast<void*>(print)},
        {"VX_debug_printf", reinterpret_cast<void*>(print)},
    };
    auto at = known.find(name);
    return at != known.end() ? at->second : reinterpret_cast<void*>(never_called);
}

int destroyed_contexts()
{
    return static_cast<int>(std::count_if(fake.lines.begin(), fake.lines.end(), [](const std::string& l) {
        return l.find("Acq context") != std::string::npos && l.find("destroyed") != std::string::npos;
    }));
}

// A preset handed in by the host: a few option texts.
class PRESET : public VXL_STORE {
public:
    explicit PRESET(std::vector<std::pair<std::string, std::string>> entries) : VXL_STORE{}, entries(std::move(entries))
    {
        store = this;
        count = [](const VXL_STORE* v) { return static_cast<int>(self(v).entries.size()); };
        name = [](const VXL_STORE* v, int n) { return self(v).entries[static_cast<size_t>(n)].first.c_str(); };
        value = [](const VXL_STORE* v, int n) { return self(v).entries[static_cast<size_t>(n)].second.c_str(); };
    }

private:
    static const PRESET& self(const VXL_STORE* v) { return *static_cast<const PRESET*>(v); }
    std::vector<std::pair<std::string, std::string>> entries;
};

// Answers the message boxes that open while `action` runs (at most `expected` + 1 of them) and
// returns "caption|text" of each; a box never waits for a user.
struct BOX {
    std::string caption, text;
    unsigned style;
};
template <class F>
std::vector<BOX> boxes_during(size_t expected, F action)
{
    ui_test_reset();
    auto seen = std::make_shared<std::vector<BOX>>();
    for (size_t i = 0; i <= expected; ++i)
        ui_test_expect_modal([seen](ModalUnderTest& m) {
            seen->push_back({m.title(), m.text(), m.style()});
            m.cancel();
        });
    action();
    ui_test_reset();
    return *seen;
}

std::vector<FOUND_DEVICE> one_unit()
{
    return {{"Brisvale 77300A (58526 447544)", false}};
}

class PluginEntry : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        saved = calvaro_host;
        fake = FAKE_HOST{};
        missing.clear();
        ASSERT_TRUE(bind_host_services(resolve));
        calvaro_device_scan = one_unit;
        folder = std::filesystem::temp_directory_path() / ("calvaro-entry-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        set_option_folder((folder.string() + "/").c_str());
    }
    void TearDown() override
    {
        calvaro_host = saved;
        calvaro_acquisition_dialog = default_dialog;
        std::filesystem::remove_all(folder);
        UiTest::TearDown();
    }
    void write_options(const std::string& text) { std::ofstream(folder / CALVARO_OPTION_FILE) << text; }
    std::string saved_options()
    {
        std::ifstream in(folder / CALVARO_OPTION_FILE);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    CALVARO_HOST saved{};
    CALVARO_DIALOG default_dialog = calvaro_acquisition_dialog;
    std::filesystem::path folder;
};

constexpr unsigned NO_DIALOG = 0x1, PRESET_GIVEN = 0x4, NO_SAVE = 0x8, ALWAYS = 0x40000000;
const char* const NO_NOISE = "\"Measure PM Noise\" False\n\"Measure AM Noise\" False\n";

TEST_F(PluginEntry, BindsTheThirtyNineServicesInOrder)
{
    looked_up.clear();
    ASSERT_TRUE(bind_host_services(resolve));
    ASSERT_EQ(looked_up.size(), 39u);
    for (int i = 0; i < CALVARO_SERVICE_COUNT; ++i)
        EXPECT_EQ(looked_up[static_cast<size_t>(i)], host_service_name(i));
    EXPECT_EQ(looked_up.front(), "VX_register_driver_ex");
    EXPECT_EQ(looked_up.back(), "VX_process_lin_aux_channel_string");

    // A host without VX_tweak: refused with its name, and the binding stays as it was.
    missing = {"VX_tweak"};
    const auto before = calvaro_host.available_slots;
    fake.lines.clear();
    EXPECT_FALSE(bind_host_services(resolve));
    EXPECT_EQ(fake.lines, std::vector<std::string>{"VX_tweak != NULL"});
    EXPECT_EQ(calvaro_host.available_slots, before);
}

TEST_F(PluginEntry, RequestsAsATable)
{
    struct ROW {
        const char* name;
        unsigned flags;
        std::string file;
        std::vector<std::pair<std::string, std::string>> preset;
        int dialog_answer;   // -1: the default dialog seam
        int slots;
        bool update_accepts;
        bool result;
        std::vector<std::string> calls;
        int channels;
        unsigned run_flags;   // bits expected in the run's flag word
    };
    const std::vector<ROW> rows = {
        {"0x1 valid", NO_DIALOG, NO_NOISE, {}, -1, 4, true, true, {"init Brisvale 77300A ...", "update", "start"}, 1, 0},
        {"0x1 invalid", NO_DIALOG, std::string(NO_NOISE) + "\"Output Decimation\" 0\n", {}, -1, 4, true, false, {}, 0, 0},
        {"0x4 preset", NO_DIALOG | PRESET_GIVEN, "\"Duration\" 5\n", {{"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}, {"Duration", "77"}},
         -1, 4, true, true, {"init Brisvale 77300A ...", "update", "start"}, 1, 0},
        {"0x8", NO_DIALOG | NO_SAVE, NO_NOISE, {}, -1, 4, true, true, {"init Brisvale 77300A ...", "update", "start"}, 1, 0},
        {"no free slot", NO_DIALOG, NO_NOISE, {}, -1, 0, true, false, {}, 0, 0},
        {"role 7", NO_DIALOG, std::string(NO_NOISE) + "\"Role\" 7\n\"Secondary Stability Plots\" True\n", {}, -1, 4, true, true,
         {"init Brisvale 77300A ...", "update", "start"}, 1, 0x3000},
        {"count 0", 0, std::string(NO_NOISE) + "\"Stability Channel Count\" 0\n", {}, 1, 4, true, true,
         {"init Brisvale 77300A ...", "update", "start"}, 1, 0},
        {"refused update", NO_DIALOG, NO_NOISE, {}, -1, 4, false, false, {"init Brisvale 77300A ...", "update", "cancel"}, 1, 0},
        {"dialog cancelled", 0, NO_NOISE, {}, 0, 4, true, false, {}, 0, 0},
        {"module asked for", 0, NO_NOISE, {}, 2, 4, true, false, {}, 0, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        fake = FAKE_HOST{};
        fake.slots = row.slots;
        fake.update_accepts = row.update_accepts;
        write_options(row.file);
        if (row.dialog_answer >= 0) {
            static int answer;
            answer = row.dialog_answer;
            calvaro_acquisition_dialog = [](ACQ_CONTEXT&, VXL_WINDOW) { return answer; };
        } else {
            calvaro_acquisition_dialog = default_dialog;
        }
        const PRESET preset(row.preset);
        bool result = false;
        const std::vector<BOX> boxes = boxes_during(1, [&] {
            result = calvaro_acquire(nullptr, nullptr, row.preset.empty() ? nullptr : &preset, row.flags | ALWAYS);
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(fake.calls, row.calls);
        if (result) {
            EXPECT_EQ(fake.channels, row.channels);
            EXPECT_EQ(static_cast<unsigned>(fake.flags) & 0x3000u, row.run_flags);
            EXPECT_EQ(destroyed_contexts(), 0);   // the run owns it now
            fake.destroy(fake.user);              // as the host does when the run's thread has ended
        }
        // Whatever the way out, the context is gone exactly once (and a box-free run shows none).
        EXPECT_EQ(destroyed_contexts(), row.slots == 0 ? 0 : 1);
        const std::string name = row.name;
        if (name == "no free slot") {
            EXPECT_NE(std::find(fake.lines.begin(), fake.lines.end(), "Too many plots -- must close one or more first"),
                      fake.lines.end());
        }
        if (name == "0x4 preset") {
            EXPECT_EQ(fake.options["Duration"], "77");
            EXPECT_NE(saved_options().find("\"Duration\" 77\n"), std::string::npos);   // the file was not read first
        }
        if (name == "0x8") {
            EXPECT_EQ(saved_options(), row.file);
        }
        if (name == "0x1 valid") {
            EXPECT_NE(saved_options().find("\"Role\""), std::string::npos);   // every option saved
        }
        if (name == "module asked for") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_EQ(boxes[0].text.find("Internal reference module not available for connection"), 0u);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// An option file that cannot be read or saved (a folder in its place) is named with its reason
// either way: a request without a dialog, such as a retrigger, which nobody may be there to
// answer, says so in failure lines and runs; one that shows its dialog shows each in a box.
TEST_F(PluginEntry, AnUnusableOptionFileIsAFailureLineWithoutADialogAndABoxWithOne)
{
    std::filesystem::create_directory(folder / CALVARO_OPTION_FILE);
    const std::string path = (folder / CALVARO_OPTION_FILE).string();
    const std::vector<std::string> errors = {"File '" + path + "' could not be opened for reading: it is a folder",
                                             "File '" + path + "' could not be opened for writing: Is a directory"};
    calvaro_acquisition_dialog = [](ACQ_CONTEXT&, VXL_WINDOW) { return 1; };
    const PRESET preset({{"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}});
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "with its dialog" : "without a dialog");
        fake = FAKE_HOST{};
        bool started = false;
        const std::vector<BOX> boxes = boxes_during(errors.size(), [&] {
            started = calvaro_acquire(nullptr, nullptr, &preset, (dialog ? 0 : NO_DIALOG) | ALWAYS);
        });
        ASSERT_TRUE(started);
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"init Brisvale 77300A ...", "update", "start"}));
        fake.destroy(fake.user);
        std::vector<std::string> shown;
        for (const BOX& box : boxes)
            shown.push_back(box.caption + ": " + box.text);
        std::vector<std::string> lines;
        std::copy_if(fake.lines.begin(), fake.lines.end(), std::back_inserter(lines),
                     [](const std::string& l) { return l.rfind("File '", 0) == 0; });
        const std::vector<std::string> boxed = {"Error: " + errors[0], "Error: " + errors[1]};
        EXPECT_EQ(shown, dialog ? boxed : std::vector<std::string>());
        EXPECT_EQ(lines, dialog ? std::vector<std::string>() : errors);
    }
}

// "Internal reference..." of a unit in use: the configuration dialog opens over the run that holds
// the unit, which it joins while it is open (without such a run the table above shows the box).
TEST_F(PluginEntry, TheModuleOfARunningMeasurementOpensOverItsRun)
{
    write_options(std::string(NO_NOISE) + "\"Device ID\" 58710.300003\n");
    calvaro_acquisition_dialog = [](ACQ_CONTEXT&, VXL_WINDOW) { return 2; };
    ACQ_CONTEXT run(0);
    ASSERT_TRUE(intref_link_publish("58710.300003", &run));
    bool configuration = false;
    int open_dialogs = 0;
    ui_test_expect_modal([&](ModalUnderTest& config) {
        configuration = dialog_has_control(config.dialog(), IDC_IR1_MODE);
        open_dialogs = intref_dialog_open_count;
        config.press(id_cancel);
    });
    EXPECT_FALSE(calvaro_acquire(nullptr, nullptr, nullptr, ALWAYS));
    EXPECT_TRUE(configuration);
    EXPECT_EQ(open_dialogs, 1);
    EXPECT_TRUE(fake.calls.empty());                              // no run was started
    EXPECT_TRUE(intref_link_withdraw(&run, [](int) {}, 1));       // the dialog left the run's row
}

TEST_F(PluginEntry, TheDestroyCallbacksBoxes)
{
    struct ROW {
        unsigned flags;
        bool calibration;
        bool overrun;
        std::vector<std::string> captions;
        bool daemon = true;   // the power-profiles daemon answers
    };
    const ROW rows[] = {
        {0, false, false, {}},
        {0, true, false, {"Error"}},
        {0, false, true, {"Acquisition error"}},
        {0, false, true, {"Acquisition error"}, false},
        {0x10000000, true, true, {"Error"}},   // a script's run shows no overrun box
    };
    FAKE_POWER_BUS power;
    set_power_profile_bus(&power);
    for (const ROW& row : rows) {
        power.daemon = row.daemon;
        auto* context = new ACQ_CONTEXT(row.flags);
        context->calibration_interrupted = row.calibration;
        context->overrun.happened = row.overrun;
        context->overrun.packet_index = 7;
        context->overrun.packet_count = 2048;
        context->overrun.packet_start[0] = 2;
        context->overrun.packet_start[5] = 1;
        std::snprintf(context->overrun.status_text, sizeof context->overrun.status_text, "FIFO text");
        std::vector<std::string> captions;
        for (const BOX& box : boxes_during(row.captions.size(), [&] { calvaro_destroy_context(context); })) {
            captions.push_back(box.caption);
            if (box.caption == "Acquisition error") {
                EXPECT_EQ(box.text.substr(0, 72), "USB data overrun in packet 7/2048 of type 0x02, status 0x01\nFIFO text\nSu");
                EXPECT_EQ(box.style, 0x252000u);
                // Advice this system can follow, and none that only another one offers.
                for (const char* kept : {"Disable measurement types", "System Power Plan", "lower data rate",
                                         "Close unnecessary applications", "different USB port"})
                    EXPECT_NE(box.text.find(kept), std::string::npos) << kept;
                for (const char* dropped : {"Windows", "BIOS", "drivers"})
                    EXPECT_EQ(box.text.find(dropped), std::string::npos) << dropped;
                // The power plan's advice says when the plan can do nothing here.
                EXPECT_EQ(box.text.find("needs power-profiles-daemon,\n\t  which is not running") != std::string::npos,
                          !row.daemon)
                    << box.text;
            }
        }
        EXPECT_EQ(captions, row.captions);
    }
    set_power_profile_bus(nullptr);
}

// The simulated unit's default supply (12 V) and power (24 W) lie outside the self-test's limits.
TEST_F(PluginEntry, SelfTestConnectsWithItsReloadAndRuns)
{
    UNIT stale("58970.000002|stale=512");
    EXPECT_EQ(calvaro_self_test(const_cast<char*>("58970.000002"), 0x1), 0xC0u);
    EXPECT_FALSE(device_claimed("58970.000002"));
    CV_IO_CONTEXT look("58970.000002", 32, 0x100000);
    ASSERT_TRUE(look.connect());
    EXPECT_NE(lines_with(journal(look), "R 212"), "");   // the self-test reloaded the FPGA once
    look.disconnect();

    // A connected context stays connected.
    UNIT unit("58970.000003");
    CV_IO_CONTEXT connected("58970.000003", 32, 0x100000);
    ASSERT_TRUE(connected.connect());
    EXPECT_EQ(calvaro_self_test(&connected, 0x2), 0xC0u);
    EXPECT_EQ(connected.status, 0u);
    EXPECT_TRUE(connected.is_usable());
    EXPECT_EQ(connected.quiet, 0);
}

TEST(PluginModule, FiveExportsAndStartUp)
{
    EXPECT_EQ(exported_symbols(CALVARO_VXL_PATH), (std::set<std::string>{"VXL_BIST", "VXL_CMD_acquire",
                                                                       "VXL_destroy_thread_context", "VXL_shutdown",
                                                                       "VXL_startup"}));

    const OPENED_PLUGIN plugin(CALVARO_VXL_PATH);
    ASSERT_NE(plugin.module, nullptr) << dlerror();
    ASSERT_TRUE(plugin.startup && plugin.shutdown);
    APP_FOLDERS folders{};
    fake = FAKE_HOST{};
    missing = {"VX_tweak"};
    EXPECT_EQ(plugin.startup(resolve, &folders, nullptr), 0);   // refused, and the program goes on
    EXPECT_EQ(fake.acquire, nullptr);
    missing.clear();
    EXPECT_EQ(plugin.startup(resolve, &folders, nullptr), 1);
    EXPECT_EQ(fake.driver_name, "Brisvale 77300A ...");
    EXPECT_EQ(fake.interface_version, 0x80);
    EXPECT_EQ(fake.menu_group, 1);
    EXPECT_EQ(reinterpret_cast<void*>(fake.acquire), plugin.symbol("VXL_CMD_acquire"));
    EXPECT_EQ(reinterpret_cast<void*>(fake.extra), plugin.symbol("VXL_BIST"));
    plugin.shutdown();
    EXPECT_EQ(fake.calls, std::vector<std::string>{"unregister"});
}

// Asked for (DEBUG_UCON), the plug-in's own debug console forwards to port 45101 of localhost
// from start-up to shut-down, and names the plug-in.
TEST(PluginModule, ItsOwnDebugConsole)
{
    UDPXCVR listener(45101);
    ASSERT_TRUE(listener.set_receive_timeout(2000));
    ASSERT_EQ(listener.bound_port(), 45101);
    struct stat before {};
    fstat(STDOUT_FILENO, &before);
    const OPENED_PLUGIN plugin(CALVARO_VXL_PATH);
    ASSERT_NE(plugin.module, nullptr) << dlerror();
    APP_FOLDERS folders{};
    fake = FAKE_HOST{};
    missing.clear();
    setenv("DEBUG_UCON", "1", 1);
    EXPECT_EQ(plugin.startup(resolve, &folders, nullptr), 1);
    unsetenv("DEBUG_UCON");
    std::string received;
    char datagram[1024];
    for (long n; received.find("Calvaro_64.vxl on ") == std::string::npos &&
                 (n = listener.receive(datagram, sizeof datagram, nullptr)) > 0;)
        received.append(datagram, static_cast<size_t>(n));
    plugin.shutdown();
    struct stat after {};
    fstat(STDOUT_FILENO, &after);
    EXPECT_NE(received.find("Calvaro_64.vxl on "), std::string::npos) << received;
    EXPECT_EQ(after.st_ino, before.st_ino);   // standard output is back
}

}  // namespace
