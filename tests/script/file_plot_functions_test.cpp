// FileLoad, FileExportASCIIData, FileImageURI, FileExecuteWait, the FileClose* functions and
// MaskLoadFile on the sample measurement and small fixtures.
#include "script_test_support.h"

#include "core/app_lock.h"
#include "core/console_capture.h"
#include "core/wait_until.h"
#include "model/host/temp_files.h"
#include "model/limit_masks.h"
#include "platform/sys/fake_opener.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/ui_app.h"
#include "render/layout/main_layout.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"
#include "tree_paths.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string SAMPLE = std::string(VARNEX_SOURCE_DIR) + "/data/samples/tic_noise_floor.vxm";

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(contents(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A small measurement file: 200 points of phase at 1 s.
void write_small_measurement(const std::string& path)
{
    auto plot = std::make_unique<SOURCE>();
    plot->attributes.adddbl("Sample Interval", nullptr, "1", 0x32200040, 0);
    plot->attributes.addnum("Trace History", nullptr, "1", 0x50000000, 0);
    plot->apply_attributes(false);
    plot->n_records = 1;
    plot->record_length = 200;
    ASSERT_TRUE(plot->create_phase_records());
    for (int i = 0; i < 200; ++i)
        plot->P[0]->add_sample(1e-9 * std::sin(i), FullMode::refuse, false);
    ASSERT_TRUE(plot->save_vxm(path.c_str(), {.quiet = true}));
}

class FilePlotFunctions : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Each poll of a wait moves the script clock by its length and lets real threads run;
        // while loads are meant to end in time, it first waits for every loader to end, so a
        // busy machine cannot make the script's wait run out.
        loads_end_in_time = false;
        script_timing.sleep_ms = [](int64_t ms) {
            slept_ms += ms;
            now_us += ms * 1000;
            if (loads_end_in_time) {
                for (SOURCE& s : sources)
                    wait_for_worker(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    static inline bool loads_end_in_time = false;
    std::string js_folder() const { return "'" + folder.folder.string() + "'"; }
};

TEST_F(FilePlotFunctions, LoadBindsOnlyAPlotThatLoaded)
{
    SCRIPT_SLOT& slot = live_script();
    write_small_measurement(folder.path("good.vxm"));
    write_bytes(folder.path("damaged.vxm"), "not a measurement file\n");
    FifoGuard fifo("pipe.vxm");
    const struct {
        std::string folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {js_folder(), "plain", "throw: FileLoad() failed"},
        {js_folder(), "a.txt", "throw: FileLoad() failed -- unsupported file suffix"},
        {js_folder(), "damaged.vxm", "throw: FileLoad() failed"},
        {"'" + fifo.folder.path.string() + "'", "pipe.vxm", "throw: FileLoad() failed"},
    };
    loads_end_in_time = true;
    for (const auto& c : cases) {
        std::string result;
        EXPECT_TRUE(fifo.returns_in_time([&] { result = eval(slot, "FileLoad(" + c.folder + ", '" + c.name + "')"); }))
            << c.name << ": the load waited on its file";
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(slot.bound_plot, nullptr) << c.name << ": nothing is bound";
        EXPECT_EQ(eval(slot, "FileNumLoadedPlots()"), "0") << c.name << ": a failed load leaves no plot";
    }

    EXPECT_EQ(eval(slot, "FileLoad(" + js_folder() + ", 'good.vxm')"), folder.path("good.vxm"));
    ASSERT_NE(slot.bound_plot, nullptr);
    EXPECT_EQ(slot.bound_plot->script, &slot);
    EXPECT_EQ(slot.bound_plot->bind_time_us, now_us);
    EXPECT_EQ(eval(slot, "AcqNumAcquiredPoints()"), "200");
    EXPECT_EQ(std::string(status_text), "Loaded " + folder.path("good.vxm"));
    EXPECT_EQ(eval(slot, "FileLoad(" + js_folder() + ", 'good.vxm')"), "throw: Script is already bound to a plot");
}

// A load made slow on the script clock: its loader waits for its slot's lock, which the script's
// own thread holds until the clock has moved on by the time given, or until a stop waits for the
// loader (the loader then sees the stop at once).
class SlowLoad : public FilePlotFunctions {
protected:
    static inline int64_t release_at_ms = 0;
    static inline std::vector<std::unique_ptr<SOURCE_LOCK>> held;
    static void hold()
    {
        for (SOURCE& s : sources)
            held.push_back(std::make_unique<SOURCE_LOCK>(s));
    }
    static void release() { held.clear(); }
    static void sleep(int64_t ms)
    {
        slept_ms += ms;
        now_us += ms * 1000;
        if (slept_ms >= release_at_ms)
            release();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    static bool wait_released(WORKER_THREAD& worker, uint32_t timeout_ms)
    {
        release();
        return worker.wait(timeout_ms);
    }
};

// A load that takes longer than any fixed wait binds its plot once it has read the file; a close
// request during the wait ends it, stops the load and closes its plot.
TEST_F(SlowLoad, IsWaitedForUntilItEndsOrTheProgramIsAskedToClose)
{
    SCRIPT_SLOT& slot = live_script();
    write_small_measurement(folder.path("slow.vxm"));
    script_timing.sleep_ms = SlowLoad::sleep;
    release_at_ms = 60'000;
    hold();
    EXPECT_EQ(eval(slot, "FileLoad(" + js_folder() + ", 'slow.vxm')"), folder.path("slow.vxm"));
    release();
    EXPECT_GE(slept_ms, 60'000) << "the load was waited for as long as it took";
    ASSERT_NE(slot.bound_plot, nullptr);
    EXPECT_EQ(eval(slot, "AcqNumAcquiredPoints()"), "200");
    EXPECT_EQ(std::string(status_text), "Loaded " + folder.path("slow.vxm"));
    eval(slot, "ScriptUnbind()");
    for (SOURCE& s : sources) {
        s.close();
        s.reset();
    }

    slept_ms = 0;
    release_at_ms = INT64_MAX;
    worker_wait = wait_released;
    hold();
    script_timing.sleep_ms = [](int64_t ms) {
        SlowLoad::sleep(ms);
        if (slept_ms >= 20'000)
            ui::request_close();
    };
    EXPECT_EQ(eval(slot, "FileLoad(" + js_folder() + ", 'slow.vxm')"), "throw: FileLoad() failed");
    worker_wait = worker_wait_real;
    EXPECT_TRUE(ui::take_close_request()) << "the request is left for the main loop";
    EXPECT_EQ(slept_ms, 20'000) << "the wait ended at the request";
    EXPECT_EQ(slot.bound_plot, nullptr);
    EXPECT_EQ(count_loaded_sources(), 0);
    for (SOURCE& s : sources)
        EXPECT_EQ(s.hSourceThread, nullptr);
}

// A file cut in its phase record loads what it holds, and the status line keeps what it lacks.
TEST_F(FilePlotFunctions, ACutFileLoadsAndTheStatusSaysWhatIsMissing)
{
    SCRIPT_SLOT& slot = live_script();
    loads_end_in_time = true;
    write_small_measurement(folder.path("whole.vxm"));
    std::ifstream whole(folder.path("whole.vxm"), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(whole), {});
    write_bytes(folder.path("cut.vxm"), bytes.substr(0, bytes.rfind('\n', bytes.size() / 2) + 1));

    EXPECT_EQ(eval(slot, "FileLoad(" + js_folder() + ", 'cut.vxm')"), folder.path("cut.vxm"));
    EXPECT_NE(std::string(status_text).find("ends early"), std::string::npos) << status_text;
}

TEST_F(FilePlotFunctions, ExportsFollowTheViewAndTheDescriptor)
{
    SCRIPT_SLOT& slot = live_script();
    ASSERT_EQ(load_now(sources[0], SAMPLE, false), STATE_COMPLETE);
    place_new_plot(sources[0]);
    sources[0].in_use = 1;
    slot.bound_plot = &sources[0];
    const int points = sources[0].P[0]->count;
    const bool headers = INI_QY_headers;
    INI_QY_headers = false;
    const struct {
        int view;
        const char* descriptor;
        const char* first_line_has;   // a text the first line holds
        char separator;               // between the first line's columns; 0: one column
    } cases[] = {
        {'p', "", "", 0},
        {'p', "T,", "0.", ','},
        {'p', "M", "", ' '},
        {'f', "T", "", ' '},
        {'a', "#", "", ' '},
        {'a', "#,", "", ','},
    };
    for (const auto& c : cases) {
        const std::string trace = std::string(1, static_cast<char>(c.view)) + " '" + c.descriptor + "'";
        INI_measurement = c.view;
        const std::string path = folder.path("export.txt");
        fs::remove(path);
        EXPECT_EQ(eval(slot, std::string("FileExportASCIIData('") + c.descriptor + "', " + js_folder() + ", 'export.txt')"), path) << trace;
        const std::vector<std::string> lines = lines_of(path);
        ASSERT_FALSE(lines.empty()) << trace;
        if (c.view != 'a') {
            EXPECT_EQ(static_cast<int>(lines.size()), c.view == 'f' ? points - 1 : points) << trace;
        }
        if (c.separator == 0)
            EXPECT_EQ(lines[0].find_first_of(" ,"), std::string::npos) << trace << ": " << lines[0];
        else
            EXPECT_NE(lines[0].find(c.separator), std::string::npos) << trace << ": " << lines[0];
    }
    INI_measurement = 'a';
    EXPECT_EQ(eval(slot, "var t = [], s = []; AcqGetXDEVBins('a', t, s); t.length"),
              std::to_string(lines_of(folder.path("export.txt")).size())) << "one row per bin";

    INI_measurement = 'P';
    EXPECT_EQ(eval(slot, "FileExportASCIIData('', " + js_folder() + ", 'n.txt')").rfind("throw: FileExportASCIIData() failed: ", 0), 0u);
    EXPECT_FALSE(fs::exists(folder.path("n.txt")));
    INI_measurement = 'Z';
    EXPECT_EQ(eval(slot, "FileExportASCIIData('', " + js_folder() + ", 'n.txt')"),
              "throw: FileExportASCIIData() failed -- unsupported measurement type");
    slot.bound_plot = nullptr;
    EXPECT_EQ(eval(slot, "FileExportASCIIData('', " + js_folder() + ", 'n.txt')"),
              "throw: No measurement is associated with this script instance");
    INI_QY_headers = headers;
    INI_measurement = 'a';
}

TEST_F(FilePlotFunctions, TheWindowAsPngText)
{
    layout_main_window_for_client(641, 400);
    void (*previous)(int) = frame_drawer;
    frame_drawer = [](int flags) { render_frame(&plot_state, flags); };
    SCRIPT_SLOT& slot = live_script();
    const std::string text = eval(slot, "FileImageURI()");
    frame_drawer = previous;
    EXPECT_EQ(text.rfind("iVBORw0KGgo", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.size() % 4, 0u);

    // A picture larger than 4,000,000 bytes is refused whole, never returned cut.
    auto* saved = script_host.save_image_or_vxm;
    script_host.save_image_or_vxm = [](int, const char* path) {
        write_bytes(path, std::string(4'000'001, 'p'));
        return true;
    };
    const std::string refused = eval(slot, "FileImageURI()");
    script_host.save_image_or_vxm = saved;
    EXPECT_EQ(refused.rfind("throw: FileImageURI: Can't read ", 0), 0u) << refused.substr(0, 80);
    delete_temp_files();   // as the program's exit does
}

// A warning of the save (a line break of an attribute written as a space) stays on the status line
// after the script's save, as after one from the menu.
TEST_F(FilePlotFunctions, AWarningOfTheSaveStaysOnTheStatusLine)
{
    SCRIPT_SLOT& slot = live_script();
    auto* saved = script_host.save_image_or_vxm;
    script_host.save_image_or_vxm = [](int, const char* path) {
        VX_warning_printf("Something of %s was saved as spaces", path);
        return true;
    };
    const std::string path = eval(slot, "FileSave('" + folder.folder.string() + "', 'a.png')");
    script_host.save_image_or_vxm = saved;
    EXPECT_EQ(std::string(status_text), "Something of " + path + " was saved as spaces");
}

TEST_F(FilePlotFunctions, ExecuteWaitPassesThePathAndTheSplitParameters)
{
    SCRIPT_SLOT& slot = live_script();
    const std::string stub = folder.path("stub tool.sh");
    const std::string record = folder.path("argv.txt");
    write_bytes(stub, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + "'\n");
    ::chmod(stub.c_str(), 0700);
    EXPECT_EQ(eval(slot, "FileExecuteWait('" + stub + "', 'one \"two words\"', 'three')"), "true");
    EXPECT_EQ(contents(record), "[" + stub + "]\n[one]\n[two words]\n[three]\n");
    EXPECT_STREQ(status_text, ("Executed " + stub + " one \"two words\" three, result = true").c_str());
    EXPECT_EQ(eval(slot, "FileExecuteWait('" + folder.path("missing") + "')"), "false");
    EXPECT_EQ(eval(slot, "FileExecuteWait('" + stub + "', '" + std::string(4100, 'p') + "')"), "false")
        << "a command line that does not fit is refused, not cut";
}

int close_wake[2] = {-1, -1};
std::atomic<bool> close_noted{false};

// As take_close_signal does: the descriptor drained, then the note taken.
bool take_close_note()
{
    char bytes[8];
    while (::read(close_wake[0], bytes, sizeof bytes) > 0) {
    }
    return close_noted.exchange(false);
}

// A close signal while a script waits for a program ends the wait at once and leaves the program
// running; while the request waits for the main loop, nothing more is started. The program runs
// until the test lets it go: after the wait, or some seconds after the signal when the wait goes on.
TEST_F(FilePlotFunctions, ExecuteWaitStopsWaitingWhenTheProgramIsAskedToCloseAndLeavesTheProgramRunning)
{
    ASSERT_EQ(::pipe2(close_wake, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_TRUE(ui::watch_close_signals(close_wake[0], take_close_note));
    SCRIPT_SLOT& slot = live_script();
    const std::string started = folder.path("started");
    const std::string release = folder.path("release");
    const std::string ended = folder.path("ended");
    const std::string stub = folder.path("tool.sh");
    write_bytes(stub, "#!/bin/sh\necho $$ > '" + started + ".part' && mv '" + started + ".part' '" + started +
                          "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.02; done\ntouch '" + ended + "'\n");
    ::chmod(stub.c_str(), 0700);
    std::atomic<bool> returned{false};
    // Once the program runs, the signal, as the handler notes it.
    std::thread signal([&] {
        if (!wait_until([&] { return fs::exists(started); }))
            return;
        close_noted = true;
        EXPECT_EQ(::write(close_wake[1], "x", 1), 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!returned && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!returned)
            write_bytes(release, "");
    });
    EXPECT_EQ(eval(slot, "FileExecuteWait('" + stub + "')"), "true");
    returned = true;
    signal.join();
    EXPECT_FALSE(fs::exists(ended)) << "the wait went on to the program's end";
    const pid_t program = std::stoi(contents(started));
    EXPECT_EQ(::kill(program, 0), 0) << "the program was not left running";
    write_bytes(release, "");
    EXPECT_TRUE(wait_until([&] { return fs::exists(ended); }));
    EXPECT_TRUE(ui::close_request_pending());
    EXPECT_EQ(eval(slot, "FileExecuteWait('" + stub + "')"), "false");
    EXPECT_TRUE(ui::take_close_request());
    EXPECT_FALSE(ui::watch_close_signals(-1, take_close_note));
    ::close(close_wake[0]);
    ::close(close_wake[1]);
}

// The file is there; the desktop's opener is not.
TEST_F(FilePlotFunctions, ExecuteWithoutTheDesktopsOpenerSaysItIsNotInstalled)
{
    SCRIPT_SLOT& slot = live_script();
    const std::string document = folder.path("notes.txt");
    write_bytes(document, "notes\n");
    ScopedEnv no_opener("PATH", folder.path("empty").c_str());
    ConsoleCapture console;
    EXPECT_EQ(eval(slot, "FileExecute('" + document + "')"), "false");
    const std::string said = console.take();
    EXPECT_NE(said.find("Cannot open " + document + ": the desktop's opener xdg-open is not installed"),
              std::string::npos)
        << said;
}

// The opener started, so the script hears true; that it then failed is a warning, given once it
// has ended, and nothing waits for it.
TEST_F(FilePlotFunctions, ExecuteWithAFailingOpenerWarnsOnceItHasEnded)
{
    ASSERT_TRUE(ui_startup());
    SCRIPT_SLOT& slot = live_script();
    const std::string document = folder.path("notes.txt");
    write_bytes(document, "notes\n");
    write_fake_opener(folder.path("bin"), "exit 4");
    ScopedEnv failing_opener("PATH", folder.path("bin").c_str());
    ConsoleCapture console;
    last_warning_text[0] = '\0';
    last_warning_ms = 0;
    EXPECT_EQ(eval(slot, "FileExecute('" + document + "')"), "true");
    const std::string reported = "Cannot open " + document + ": the desktop's opener xdg-open failed (exit status 4)";
    EXPECT_TRUE(wait_until([&] {
        ui_run_pending_calls();
        std::lock_guard hold(app_lock);
        return reported == last_warning_text;
    })) << last_warning_text;
}

TEST_F(FilePlotFunctions, ClosingPlotsOfTheRunTheSlotAndAll)
{
    SCRIPT_SLOT& slot = live_script();
    EXPECT_EQ(eval(slot, "FileClosePlot()"), "throw: FileClosePlot(): No measurement is associated with this script instance");
    SOURCE& first = add_plot(0, "", true);
    SOURCE& second = add_plot(1);
    SOURCE& other_run = add_plot(2);
    add_plot(3);
    for (SOURCE* s : {&first, &second, &other_run}) {
        s->script = &slot;
        s->bind_time_us = 7;
    }
    other_run.bind_time_us = 8;
    slot.bound_plot = &second;
    EXPECT_EQ(eval(slot, "FileCloseAllChannels()"), "undefined");
    EXPECT_EQ(order(), (std::vector<int>{2, 3})) << "the plots of the bound plot's run, unsaved or not";
    slot.bound_plot = &sources[3];
    EXPECT_EQ(eval(slot, "FileCloseAllChannels()"),
              "throw: FileCloseAllChannels(): Currently-bound plot was not acquired in this session");
    EXPECT_EQ(eval(slot, "FileClosePlot(5)"), "undefined");
    EXPECT_STREQ(alert_text, "No trace selected");
    EXPECT_EQ(eval(slot, "FileClosePlot(1)"), "undefined");
    EXPECT_EQ(order(), (std::vector<int>{2}));
    add_plot(4);
    EXPECT_EQ(eval(slot, "FileCloseAllPlots(); FileNumLoadedPlots()"), "0");
}

TEST_F(FilePlotFunctions, MaskFilesLoadBesideTheUsersMasks)
{
    SCRIPT_SLOT& slot = live_script();
    const std::string saved_locdata = app_folders.LOCDATA;
    const std::string saved_comdocs = app_folders.COMDOCS;
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", folder.path("user").c_str());
    std::snprintf(app_folders.COMDOCS, sizeof app_folders.COMDOCS, "%s/data/", VARNEX_SOURCE_DIR);
    fs::create_directories(folder.path("user"));
    write_bytes(folder.path("user/extra.txt"), "mask Script test mask\na [1, 100, 2, 1e-9]\n");
    EXPECT_EQ(eval(slot, "MaskLoadFile('extra.txt')"), "undefined") << alert_text;
    {
        std::lock_guard hold(app_lock);
        EXPECT_NE(mask_table.find("Script test mask"), nullptr);
    }
    // A file that does not load throws what the status line says.
    EXPECT_EQ(eval(slot, "MaskLoadFile('no such masks.txt')"),
              "throw: Couldn't load mask file " + std::string(app_folders.COMDOCS) +
                  "no such masks.txt: No such file or directory");
    write_bytes(folder.path("user/long.txt"), "mask Long\n" + std::string(600, 'a') + "\n");
    EXPECT_EQ(eval(slot, "MaskLoadFile('long.txt')"),
              "throw: Line longer than 510 characters in " + folder.path("user/long.txt") + ", line 2");
    fs::create_directories(folder.path("user/folder.txt"));
    EXPECT_EQ(eval(slot, "MaskLoadFile('folder.txt')"),
              "throw: Couldn't load mask file " + folder.path("user/folder.txt") + ": it is a folder");
    FifoGuard fifo("pipe.txt");
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", fifo.folder.path.c_str());
    std::string result;
    EXPECT_TRUE(fifo.returns_in_time([&] { result = eval(slot, "MaskLoadFile('pipe.txt')"); }));
    EXPECT_EQ(result, "throw: Couldn't load mask file " + fifo.path + ": it is a FIFO, not a regular file");
    EXPECT_EQ(std::string(alert_text), "Couldn't load mask file " + fifo.path + ": it is a FIFO, not a regular file");
    const std::string long_name(300, 'm');
    EXPECT_EQ(eval(slot, "MaskLoadFile('" + long_name + "')"),
              "throw: Couldn't load mask file " + std::string(app_folders.COMDOCS) + long_name + ": File name too long");
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s", saved_locdata.c_str());
    std::snprintf(app_folders.COMDOCS, sizeof app_folders.COMDOCS, "%s", saved_comdocs.c_str());
}

}  // namespace
