// The end that nobody answers (SIGTERM): no question; every run stopped as the user's stop
// stops it, within seconds even when its thread does not answer; every plot with unsaved points
// kept in a new file of its own in Recovered/ of the settings folder, which loads back with its
// points and never replaces an earlier file, whatever the plot's name holds; the settings saved
// whatever the keys, before the plots as well as after; a plot that could not be kept (a folder
// that is a link or open to others, a file too large, no memory, a full disk) reported with its
// reason and its own file and the end going on with exit code 1, with no note left when no file was
// kept; a nearly full disk keeping as many plots as it holds; an end killed while it writes leaving
// only whole files; the plots written side by side, each once, numbered in their order and named as
// they are kept; the next start opening the kept plots once, as many as find a slot, or naming their
// folder, removing only the temporary files whose writers are gone and reading no folder that others
// may have written. A second close signal at the exit question asks for that end.
#include "shell/plot_loading.h"
#include "shell/recovery_files.h"
#include "shell/recovery_note.h"
#include "shell/startup.h"

#include "core/console_capture.h"
#include "core/safe_file.h"
#include "platform/sys/close_signals.h"
#include "platform/sys/process_tag.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "render/layout/main_layout.h"
#include "render/pane_drawing.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

#include "file_text.h"
#include "progress_wait.h"
#include "shared_folder_view.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The date and time that the recovery files' names start with, read after the text in what was
// said.
std::string when_of(const std::string& said, const std::string& before)
{
    const size_t at = said.find(before);
    return at == std::string::npos ? "" : said.substr(at + before.size(), std::string("yyyy-MM-dd HH-mm-ss").size());
}

// The bytes that the recovery folder's files hold: they grow while the end writes.
long long bytes_in_recovery_folder()
{
    long long bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(recovery_folder(), ec))
        bytes += static_cast<long long>(entry.file_size(ec));
    return bytes;
}

class UnaskedExitTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", folder.folder.c_str());
        // Shift held: an exit asked by the keys would keep the settings as they were.
        ui::set_key_state_source([](int key) { return key == vk::shift; });
        quit_requested = false;
        exit_code = 0;
        end_unasked = true;
        INI_delete_attrs = 1;
        install_plot_path_source();
        ui_test_arm();
    }
    void TearDown() override
    {
        release_runs = true;
        worker_wait = worker_wait_real;
        for (SOURCE& s : sources) {
            while (s.worker_lingering())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        end_unasked = false;
        exit_code = 0;
        INI_delete_attrs = 0;
        ui::set_key_state_source(nullptr);
        ShellTest::TearDown();
    }

    // An unsaved plot at the slot named `name` with n phase samples.
    static SOURCE& unsaved_plot(int slot, const char* name, int n)
    {
        sources[slot].close();
        sources[slot].reset();
        SOURCE& s = add_plot(slot, "", true);
        s.attributes.addstr("Trace", nullptr, name, 0x05000001, 0);
        s.tau0 = 0.1;
        s.record_length = std::max(n, 1);
        s.n_records = 1;
        EXPECT_TRUE(s.create_phase_records());
        for (int i = 0; i < n; ++i)
            s.add_phase(i * 1e-9);
        return s;
    }

    // The .VXM files of the recovery folder, with the points each loads back with.
    std::multiset<int> recovered_points(std::vector<std::string>* names = nullptr) const
    {
        std::multiset<int> points;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recovery_folder(), ec)) {
            if (entry.path().extension() != ".vxm")
                continue;
            SOURCE& reader = sources[MAX_SOURCES - 1];
            EXPECT_EQ(load_now(reader, entry.path().string(), false), STATE_COMPLETE) << entry.path();
            points.insert(reader.P[0] ? reader.P[0]->count : -1);
            reader.close();
            reader.reset();
            if (names)
                names->push_back(entry.path().filename().string());
        }
        return points;
    }

    // The names in the recovery folder, sorted.
    static std::vector<std::string> folder_entries()
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recovery_folder(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Kept files of a few points each in the folder, named by a finished note (its last line
    // empty); the files' paths.
    static std::vector<std::string> plant_kept(const fs::path& into, const std::vector<std::string>& names)
    {
        std::string note;
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            write_bytes((into / name).string(), "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n");
            note += name + "\n";
            paths.push_back((into / name).string());
        }
        write_bytes((into / ".recovered-planted").string(), note + "\n");
        return paths;
    }

    // The files that the notes of the recovery folder name, in their order (a finished note's empty
    // last line names none).
    static std::vector<std::string> noted_files()
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recovery_folder(), ec)) {
            if (!entry.path().filename().string().starts_with(RECOVERY_NOTE_PREFIX))
                continue;
            const std::string text = read_all(entry.path());
            for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
                if (end > at)
                    files.push_back(recovery_folder() + text.substr(at, end - at));
            }
        }
        return files;
    }

    // The paths of the loaded plots, once their loads have ended, sorted.
    static std::vector<std::string> opened_paths()
    {
        std::vector<std::string> paths;
        for (SOURCE& s : sources) {
            wait_for_worker(s);
            if (s.in_use)
                paths.emplace_back(s.path);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // What a start that takes the kept plots says on the status line once the loads it began
    // have ended.
    static std::string take_kept_plots(bool open, const std::vector<std::string>& given = {})
    {
        status_text[0] = '\0';
        take_recovered_plots(open, given);
        for (SOURCE& s : sources)
            wait_for_worker(s);
        return status_text;
    }

    bool asked_anything() const { return !ui_test_messages().empty() || !ui_test_unexpected_modals().empty(); }

    ScratchFolder folder;
    static inline std::atomic<bool> release_runs{false};
};

TEST_F(UnaskedExitTest, KeepsEveryPlotWithUnsavedPointsInAFileOfItsOwnAsksNothingAndSavesTheSettings)
{
    ConsoleCapture console;
    INI_max_FPS = 43;
    // A run going, an edited plot of the same name, a saved plot, and a run still setting up.
    SOURCE& run = unsaved_plot(0, "Oscillator", 50);
    run.hSourceThread = run_ending_in(run, STATE_COMPLETE);
    unsaved_plot(1, "Oscillator", 30);
    add_plot(2, folder.path("kept.vxm"));
    unsaved_plot(3, "Setting up", 0);

    EXPECT_EQ(exit_application(), 1);
    EXPECT_FALSE(asked_anything());
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(count_loaded_sources(), 0);

    struct stat info {};
    ASSERT_EQ(::lstat(recovery_folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    EXPECT_EQ(recovered_points(&names), (std::multiset<int>{30, 50}));
    ASSERT_EQ(names.size(), 2u);
    const std::string console_text = console.take();
    const std::string settings = read_all(folder.folder / "varnex.ini");
    EXPECT_NE(settings.find("\"INI_max_FPS\" 43"), std::string::npos) << settings;
    for (const std::string& name : names) {
        EXPECT_NE(name.find("Oscillator"), std::string::npos) << name;
        // Each path is printed, and the next start opens the file.
        EXPECT_NE(console_text.find("Unsaved plot saved as " + recovery_folder() + name), std::string::npos)
            << console_text;
        EXPECT_NE(settings.find("\"VXM_source\" " + recovery_folder() + name + "\n"), std::string::npos) << settings;
    }

    // A second end with a plot of the same name keeps the earlier files as they were.
    const std::string first = read_all(fs::path(recovery_folder()) / names[0]);
    unsaved_plot(0, "Oscillator", 40);
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(recovered_points(), (std::multiset<int>{30, 40, 50}));
    EXPECT_EQ(read_all(fs::path(recovery_folder()) / names[0]), first);
}

// Plots of one name are written side by side, as many at once as there are processors, each once:
// their files are numbered in the plots' order, and each is named as soon as it is kept.
TEST_F(UnaskedExitTest, PlotsOfOneNameAreWrittenSideBySideEachOnceNumberedInTheirOrderAndNamedAsKept)
{
    static const int plots = 4;
    static const int together = static_cast<int>(std::min<unsigned>(plots, std::max(1u, std::thread::hardware_concurrency())));
    static std::atomic<int> writes;
    static std::atomic<bool> gave_up;
    static std::atomic<bool> named_late;
    writes = 0;
    gave_up = false;
    named_late = false;
    // Each write waits until as many writes as may run at once have begun; written one after
    // another, the first waits in vain while nothing moves. The last plot's write then waits until
    // the others' files are named.
    save_vxm_write_hook = [](SOURCE& plot) {
        ++writes;
        if (!gave_up && !wait_while_progressing([] { return writes >= together; }, [] { return writes.load(); },
                                                std::chrono::seconds(10)))
            gave_up = true;
        if (&plot != &sources[plots - 1])
            return;
        const auto console = [] { return read_all("/proc/self/fd/" + std::to_string(::fileno(console_stream()))); };
        const auto named = [&console] {
            const std::string text = console();
            size_t lines = 0;
            for (size_t at = text.find("Unsaved plot saved as "); at != std::string::npos;
                 at = text.find("Unsaved plot saved as ", at + 1))
                ++lines;
            return lines;
        };
        if (!wait_while_progressing([&named] { return named() >= plots - 1; }, bytes_in_recovery_folder,
                                    std::chrono::seconds(10)))
            named_late = true;
    };
    ConsoleCapture console;
    for (int slot = 0; slot < plots; ++slot)
        unsaved_plot(slot, "Plot", 10 + slot);
    EXPECT_EQ(exit_application(), 1);
    save_vxm_write_hook = nullptr;
    EXPECT_FALSE(gave_up) << "the plots were not written side by side";
    EXPECT_FALSE(named_late) << "the files kept were not named until the last was";
    EXPECT_EQ(writes, plots);
    const std::string text = console.take();
    const std::string when = when_of(text, "Unsaved plot saved as " + recovery_folder());
    for (int i = 0; i < plots; ++i) {
        const std::string name = when + " Plot" + (i == 0 ? "" : " (" + std::to_string(i + 1) + ")") + ".vxm";
        SCOPED_TRACE(name);
        EXPECT_NE(text.find("Unsaved plot saved as " + recovery_folder() + name + "\n"), std::string::npos) << text;
        SOURCE& reader = sources[MAX_SOURCES - 1];
        EXPECT_EQ(load_now(reader, recovery_folder() + name, false), STATE_COMPLETE);
        EXPECT_EQ(reader.P[0] ? reader.P[0]->count : -1, 10 + i);
        reader.close();
        reader.reset();
    }
    EXPECT_EQ(folder_entries().size(), static_cast<size_t>(plots) + 1);
    EXPECT_EQ(exit_code, 0);
}

TEST_F(UnaskedExitTest, ARunWhoseThreadDoesNotStopIsGivenUpWithinSecondsAndItsPointsAreKept)
{
    static std::vector<uint32_t> waits;
    waits.clear();
    worker_wait = [](WORKER_THREAD&, uint32_t timeout_ms) {
        waits.push_back(timeout_ms);
        return false;
    };
    SOURCE& run = unsaved_plot(0, "Hung", 25);
    auto worker = std::make_unique<WORKER_THREAD>();
    std::string error;
    ASSERT_TRUE(worker->create(
        [] {
            while (!release_runs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        error));
    worker->start();
    run.command = CMD_ACQUIRE;
    run.hSourceThread = std::move(worker);

    EXPECT_EQ(exit_application(), 1);
    uint64_t waited_ms = 0;
    for (uint32_t ms : waits)
        waited_ms += ms;
    EXPECT_LE(waited_ms, 3000u);
    EXPECT_EQ(recovered_points(), std::multiset<int>{25});
    EXPECT_EQ(exit_code, 0);
}

// A recovery folder is used only as the lock folder is: one of the user's own, closed to others,
// never through a link.
TEST_F(UnaskedExitTest, APlotThatCannotBeKeptIsReportedWithItsReasonAndTheEndGoesOnWithExitCodeOne)
{
    const fs::path elsewhere = folder.folder / "elsewhere";
    const struct {
        const char* what;
        void (*make)(const fs::path& recovered, const fs::path& elsewhere);
        const char* reason;
        const char* advice;
    } cases[] = {
        {"a link to another folder",
         [](const fs::path& recovered, const fs::path& target) { fs::create_directory_symlink(target, recovered); },
         "it is a link", "move it away"},
        {"a file", [](const fs::path& recovered, const fs::path&) { write_bytes(recovered.string(), "x"); },
         "it is not a folder", "move it away"},
        {"a folder of the user's own open to others",
         [](const fs::path& recovered, const fs::path&) {
             fs::create_directory(recovered);
             ::chmod(recovered.c_str(), 0777);
         },
         "it is open to other accounts", "check what it holds, then close it to other accounts (chmod 700 "},
        {"a folder of another account",
         [](const fs::path& recovered, const fs::path&) {
             fs::create_directory(recovered);
             ::chmod(recovered.c_str(), 0700);
             ASSERT_EQ(::chown(recovered.c_str(), 4242, 4242), 0);
         },
         "it is owned by another account", "that account or root must remove it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        fs::create_directories(elsewhere);
        const fs::path recovered = fs::path(recovery_folder()).parent_path();
        c.make(recovered, elsewhere);
        exit_code = 0;
        unsaved_plot(0, "Lost", 10);
        EXPECT_EQ(exit_application(), 1);
        EXPECT_EQ(exit_code, 1);
        const std::string said = console.take();
        EXPECT_NE(said.find("Couldn't use the folder " + recovery_folder() + " for the unsaved plots: " + c.reason),
                  std::string::npos)
            << said;
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_TRUE(fs::exists(folder.folder / "varnex.ini"));
        // Nor does a start read what such a folder holds: it says why and what to do, and leaves it.
        std::vector<std::string> planted;
        if (fs::is_directory(recovered))
            planted = plant_kept(recovered, {"planted.vxm"});
        // The whole advice is in a box and on the terminal; the status line holds its gist, whole
        // within the smallest window.
        std::string boxed;
        ui_test_expect_modal([&boxed](ModalUnderTest& m) {
            boxed = m.text();
            m.press(id_ok);
        });
        const std::string shown = take_kept_plots(true);
        const std::string refused = "Plots kept at an end in " + recovery_folder() + " are left unread there: " +
                                    c.reason + "; " + c.advice;
        EXPECT_EQ(boxed.rfind(refused, 0), 0u) << boxed;
        EXPECT_NE(console.take().find(boxed), std::string::npos);
        EXPECT_EQ(shown, std::string("Plots kept at an end are left unread in Recovered/: ") + c.reason);
        layout_main_window_for_client(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT);
        EXPECT_LE(main_font_px + kwl_text_width(main_font, shown.c_str(), false), MIN_CLIENT_WIDTH - 20) << shown;
        // A start that runs a script asks nothing.
        EXPECT_EQ(take_kept_plots(false), shown);
        EXPECT_EQ(count_loaded_sources(), 0);
        for (const std::string& path : planted)
            EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::exists(recovered / ".recovered-planted"), !planted.empty());
        fs::remove_all(elsewhere);
        fs::remove_all(recovered);
        fs::remove(folder.folder / "varnex.ini");
    }
}

// Whatever a plot's name holds, its recovery file is named from it without line breaks or the
// characters of paths, keeps letters of every script, loads back with its points, and the settings
// are saved listing it.
TEST_F(UnaskedExitTest, EveryPlotIsKeptWhateverItsNameHolds)
{
    ConsoleCapture console;
    unsaved_plot(0, "line1\nline2", 11);
    unsaved_plot(1, "\xD0\x93\xD0\xB5\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80", 12);
    unsaved_plot(2, "\xCE\xA4\xCE\xB1\xCE\xBB\xCE\xB1\xCE\xBD\xCF\x84\xCF\x89\xCF\x84\xCE\xAE\xCF\x82", 13);
    unsaved_plot(3, "\xE6\x8C\xAF\xE8\x8D\xA1\xE5\x99\xA8/B", 14);
    // A plot loaded from a file whose name holds a line break, then changed.
    std::snprintf(unsaved_plot(4, "Loaded\tplot", 15).path, sizeof sources[4].path, "%s",
                  folder.path("two\nlines.vxm").c_str());

    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(exit_code, 0);
    std::vector<std::string> names;
    EXPECT_EQ(recovered_points(&names), (std::multiset<int>{11, 12, 13, 14, 15}));
    std::sort(names.begin(), names.end());
    const std::string expected[] = {
        " \xCE\xA4\xCE\xB1\xCE\xBB\xCE\xB1\xCE\xBD\xCF\x84\xCF\x89\xCF\x84\xCE\xAE\xCF\x82.vxm",
        " \xD0\x93\xD0\xB5\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80.vxm",
        " \xE6\x8C\xAF\xE8\x8D\xA1\xE5\x99\xA8 B.vxm",
        " line1 line2.vxm",
        " two lines.vxm",
    };
    std::vector<std::string> ends;
    for (const std::string& name : names)
        ends.push_back(name.substr(name.find(' ', name.find(' ') + 1)));
    std::sort(ends.begin(), ends.end());
    std::vector<std::string> wanted(std::begin(expected), std::end(expected));
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(ends, wanted);
    const std::string said = console.take();
    for (const char* plot : {"line1 line2", "Loaded plot"}) {
        EXPECT_NE(said.find("Line breaks and other control characters in 'Trace' of plot \"" + std::string(plot) +
                            "\" were saved as spaces in " + recovery_folder()),
                  std::string::npos)
            << said;
    }
    const std::string settings = read_all(folder.folder / "varnex.ini");
    for (const std::string& name : names)
        EXPECT_NE(settings.find("\"VXM_source\" " + recovery_folder() + name + "\n"), std::string::npos) << settings;
}

// Plots that no file can hold keep no file and leave no note for the next start; each failure
// names its file and the system's reason.
TEST_F(UnaskedExitTest, FilesTooLargeLeaveNoNoteAndEveryFailureNamesItsFileAndReason)
{
    for (const bool one_fits : {false, true}) {
        SCOPED_TRACE(one_fits);
        ConsoleCapture console;
        exit_code = 0;
        unsaved_plot(0, "Big A", 40000);
        unsaved_plot(1, "Big B", 40000);
        if (one_fits)
            unsaved_plot(2, "Small", 5);
        // A file-size limit that the small plot is within.
        rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_EQ(exit_application(), 1);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(exit_code, 1);
        const std::string said = console.take();
        for (const char* name : {"Big A", "Big B"}) {
            const std::string failure = "Could not write to file " + recovery_folder();
            const size_t at = said.find(failure + when_of(said, failure) + " " + name + ".vxm: " + std::strerror(EFBIG));
            EXPECT_NE(at, std::string::npos) << said;
        }
        std::vector<std::string> names;
        EXPECT_EQ(recovered_points(&names), one_fits ? std::multiset<int>{5} : std::multiset<int>{});
        const std::vector<std::string> entries = folder_entries();
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const std::string& name) { return name.rfind(".recovered-", 0) == 0; }),
                  one_fits ? 1 : 0);
        EXPECT_EQ(entries.size(), names.size() + (one_fits ? 1 : 0));
        EXPECT_EQ(take_kept_plots(true), one_fits ? "1 plot left unsaved when Varnex last ended was saved in " +
                                                        recovery_folder() + " and opened again"
                                                  : "");
        EXPECT_EQ(opened_paths().size(), one_fits ? 1u : 0u);
        empty_slots();
        EXPECT_EQ(folder_entries(), std::vector<std::string>(names.begin(), names.end()));
        for (const std::string& name : names)
            fs::remove(fs::path(recovery_folder()) / name);
    }
}

// A plot whose write cannot have its memory is named with its file and the reason; the others are
// kept and the program goes on to its end.
TEST_F(UnaskedExitTest, APlotThatCannotHaveTheMemoryToBeWrittenIsNamedAndTheOthersAreKept)
{
    ConsoleCapture console;
    save_vxm_write_hook = [](SOURCE& plot) {
        if (&plot == &sources[1])
            throw std::bad_alloc();
    };
    for (int slot = 0; slot < 3; ++slot)
        unsaved_plot(slot, "Plot", 10 + slot);
    EXPECT_EQ(exit_application(), 1);
    save_vxm_write_hook = nullptr;
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(recovered_points(), (std::multiset<int>{10, 12}));
    const std::string said = console.take();
    const std::string failure = "Could not write to file " + recovery_folder();
    EXPECT_NE(said.find(failure + when_of(said, failure) + " Plot (2).vxm: " + std::strerror(ENOMEM)), std::string::npos)
        << said;
}

// An end in a child process whose settings folder is a small file system of its own (a mount
// namespace of its own), with three plots named "Big" of `points`, `points` + 1 and `points` + 2
// points: the child's exit code, 0 when the first `expected` plots were kept, each under the name
// chosen for it in the plots' order and loading back with its points, and each plot after them had
// its own file named for a full disk; 77 when no file system can be mounted here.
int end_on_a_small_disk(const std::string& locdata, const char* size, int points, int expected)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string options = std::string("size=") + size + ",mode=0700";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", locdata.c_str(), "tmpfs", 0, options.c_str()) != 0)
            std::_Exit(77);
        ConsoleCapture console;
        exit_application();
        const std::string said = console.take();
        const std::string folder = recovery_folder();
        std::string when = when_of(said, "Unsaved plot saved as " + folder);
        if (when.empty())
            when = when_of(said, "Could not write to file " + folder);
        int kept = 0;
        bool right = exit_code == (expected == 3 ? 0 : 1);
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder + when + " Big" + (i == 0 ? "" : " (" + std::to_string(i + 1) + ")") + ".vxm";
            const bool saved = said.find("Unsaved plot saved as " + path + "\n") != std::string::npos;
            const bool lost =
                said.find("Could not write to file " + path + " -- disk full\n") != std::string::npos;
            SOURCE& reader = sources[MAX_SOURCES - 1];
            const bool loads = saved && load_now(reader, path, false) == STATE_COMPLETE && reader.P[0] &&
                               reader.P[0]->count == points + i;
            reader.close();
            reader.reset();
            right = right && saved == (i < expected) && saved != lost && saved == loads && fs::exists(path) == saved;
            kept += saved ? 1 : 0;
        }
        if (!right)
            std::fprintf(stderr, "%d plots kept of 3; said:\n%s\n", kept, said.c_str());
        std::_Exit(right ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A nearly full disk keeps as many plots as it holds, the first in the plots' order, and names the
// file of each plot it could not hold. A plot that found no room while the others were written
// beside it, the space their files took meanwhile since freed, is written again alone and kept.
TEST_F(UnaskedExitTest, ANearlyFullDiskKeepsAsManyPlotsAsItHoldsAndNamesEachLostFile)
{
    // Files of about 1.6 MB each, two of which fit in 4 MB beside the settings.
    constexpr int points = 60000;
    for (int slot = 0; slot < 3; ++slot)
        unsaved_plot(slot, "Big", points + slot);
    const int nearly_full = end_on_a_small_disk(folder.folder.string(), "4m", points, 2);
    if (nearly_full == 77)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(nearly_full, 0);

    // The first plot's write finds the disk full of what the others' writes held, given back once
    // they are done.
    static std::atomic<int> first_plot_writes;
    first_plot_writes = 0;
    save_vxm_write_hook = [](SOURCE& plot) {
        const fs::path taken = fs::path(recovery_folder()).parent_path().parent_path() / "taken";
        if (&plot != &sources[0])
            return;
        if (++first_plot_writes > 1) {
            fs::remove(taken);
            return;
        }
        const auto kept = [] {
            long long files = 0;
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(recovery_folder(), ec))
                files += entry.path().extension() == ".vxm" ? 1 : 0;
            return files;
        };
        wait_while_progressing([&kept] { return kept() == 2; }, kept, std::chrono::seconds(10));
        FILE* filler = std::fopen(taken.c_str(), "w");
        const std::string block(4096, 'x');
        while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0)
            ;
        if (filler != nullptr)
            std::fclose(filler);
    };
    for (int slot = 0; slot < 3; ++slot)
        unsaved_plot(slot, "Big", points + slot);
    EXPECT_EQ(end_on_a_small_disk(folder.folder.string(), "8m", points, 3), 0);
    save_vxm_write_hook = nullptr;
}

// SIGKILL (a sender's grace running out) at any moment of the recovery leaves no file under a
// measurement's name that does not load, and the settings as the end found them; the next start
// opens what was kept and removes what was left unfinished, saying so.
// The plots are written side by side: the end is killed once killed_at - 1 of them are kept and
// noted, while the others are still being written.
TEST_F(UnaskedExitTest, AnEndKilledWhileItWritesThePlotsLeavesOnlyWholeFilesAndItsSettings)
{
    for (const int killed_at : {1, 2, 3}) {
        SCOPED_TRACE(killed_at);
        INI_max_FPS = 40 + killed_at;
        for (int slot = 0; slot < 3; ++slot)
            unsaved_plot(slot, ("Run " + std::to_string(slot)).c_str(), 100 + slot);
        EXPECT_EXIT(
            {
                static std::atomic<int> writes = 0;
                static int kill_at = 0;
                kill_at = killed_at;
                save_vxm_write_hook = [](SOURCE&) {
                    const int turn = ++writes;
                    if (turn < kill_at)
                        return;
                    while (turn > kill_at)
                        ::pause();
                    // The note names what was kept, once it has its name; the bytes written in the
                    // folder show the writes go on.
                    const auto noted = [] {
                        int lines = 0;
                        std::error_code ec;
                        for (const auto& entry : fs::directory_iterator(recovery_folder(), ec))
                            if (const std::string name = entry.path().filename().string();
                                name.starts_with(".recovered-") && !name.ends_with(".tmp")) {
                                const std::string text = read_all(entry.path());
                                lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
                            }
                        return lines;
                    };
                    if (!wait_while_progressing([&noted] { return noted() >= kill_at - 1; }, bytes_in_recovery_folder,
                                                std::chrono::seconds(20)))
                        std::_Exit(3);
                    ::kill(::getpid(), SIGKILL);
                };
                exit_application();
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");
        empty_slots();
        std::vector<std::string> names;
        const std::multiset<int> kept = recovered_points(&names);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(kept.size(), static_cast<size_t>(killed_at - 1));
        for (const int points : kept)
            EXPECT_TRUE(points >= 100 && points <= 102) << points;
        EXPECT_NE(read_all(folder.folder / "varnex.ini").find("\"INI_max_FPS\" " + std::to_string(40 + killed_at)),
                  std::string::npos);
        // The writes begun and not finished: as many as the processors let run at once.
        const std::vector<std::string> left = folder_entries();
        const auto unfinished =
            std::count_if(left.begin(), left.end(), [](const std::string& name) { return name.ends_with(".tmp"); });
        EXPECT_GE(unfinished, 1);
        status_text[0] = '\0';
        take_recovered_plots(true, {});
        for (SOURCE& s : sources)
            wait_for_worker(s);
        const std::string plots = killed_at == 1 ? ""
                                  : killed_at == 2 ? "1 plot left unsaved when Varnex last ended was saved in " +
                                                         recovery_folder() + " and opened again; "
                                                   : "2 plots left unsaved when Varnex last ended were saved in " +
                                                         recovery_folder() + " and opened again; ";
        EXPECT_EQ(std::string(status_text), plots + "Varnex was ended while it saved plots in " + recovery_folder() +
                                                ": " + std::to_string(unfinished) + " unfinished file(s) removed");
        EXPECT_EQ(count_loaded_sources(), killed_at - 1);
        EXPECT_EQ(folder_entries(), std::vector<std::string>(names.begin(), names.end()));
        empty_slots();
        for (const std::string& name : names)
            fs::remove(fs::path(recovery_folder()) / name);
    }
}

TEST_F(UnaskedExitTest, NothingUnsavedWritesNoFile)
{
    add_plot(0, folder.path("kept.vxm"));
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(fs::exists(recovery_folder()));
}

// A start removes a temporary file of a save only on two signs that its writer is gone (the table
// of SafeFile.ASweepRemovesATemporaryFileOnlyOnTwoSignsThatItsWriterIsGone): a bare process id, as
// earlier versions name their files, says nothing (another container, another machine), and a file
// whose lock is free is removed once it has stood still for long. What is not a regular file of the
// user's own is never opened through, waited on or removed.
TEST_F(UnaskedExitTest, AStartRemovesOnlyTheTemporaryFilesWhoseWritersAreGone)
{
    const fs::path recovered = recovery_folder();
    fs::create_directory(recovered);
    ::chmod(recovered.c_str(), 0700);
    // Above any process id the system gives.
    const std::string unseen = ".4194305.";
    const std::string own = "." + std::to_string(::getpid()) + ".";
    const fs::path outside = folder.folder / "outside.vxm";
    write_bytes(outside.string(), "kept");
    std::vector<int> held;
    const struct {
        const char* what;
        std::string name;
        std::function<void(const fs::path&)> make;
        bool removed;
    } cases[] = {
        {"a live writer the start cannot see as a process", "Held.vxm" + unseen + "0.tmp",
         [&held](const fs::path& path) {
             write_bytes(path.string(), "partial");
             held.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
             ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
         },
         false},
        {"a writer gone, with a process id nobody has", "Gone.vxm" + unseen + "1.tmp",
         [](const fs::path& path) {
             write_bytes(path.string(), "partial");
             ASSERT_TRUE(age(path, STILL_SECONDS));
         },
         true},
        {"a writer gone, with this program's own process id", "Mine.vxm" + own + "2.tmp",
         [](const fs::path& path) {
             write_bytes(path.string(), "partial");
             ASSERT_TRUE(age(path, STILL_SECONDS));
         },
         true},
        {"a writer gone a moment ago, with a process id nobody has", "Recent.vxm" + unseen + "6.tmp",
         [](const fs::path& path) { write_bytes(path.string(), "partial"); }, false},
        {"a link", "Link.vxm" + unseen + "3.tmp",
         [&outside](const fs::path& path) { fs::create_symlink(outside, path); }, false},
        {"a FIFO", "Fifo.vxm" + unseen + "4.tmp",
         [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
        {"another account's file", "Theirs.vxm" + unseen + "5.tmp",
         [](const fs::path& path) {
             write_bytes(path.string(), "partial");
             ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
         },
         false},
    };
    for (const auto& c : cases)
        c.make(recovered / c.name);
    // A save of this program that is still being written.
    SAFE_FILE live;
    ASSERT_TRUE(live.open((recovered / "Live.vxm").c_str()));
    std::fputs("points\n", live.stream());
    const std::vector<std::string> before = folder_entries();

    status_text[0] = '\0';
    take_recovered_plots(true, {});
    EXPECT_EQ(std::string(status_text),
              "Varnex was ended while it saved plots in " + recovery_folder() + ": 2 unfinished file(s) removed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fs::exists(fs::symlink_status(recovered / c.name)), !c.removed);
    }
    EXPECT_EQ(folder_entries().size(), before.size() - 2);
    EXPECT_EQ(read_all(outside), "kept");
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(read_all(recovered / "Live.vxm"), "points\n");
    for (const int fd : held)
        ::close(fd);
}

// A start that runs a script leaves the plots the last ends kept closed and noted, naming their
// folder each time; the next start that shows the window opens them, but for those it was given
// already, says how many and where, and takes them once.
TEST_F(UnaskedExitTest, TheNextStartOpensTheKeptPlotsOnceAndAStartThatRunsAScriptNamesTheirFolder)
{
    unsaved_plot(0, "First", 20);
    unsaved_plot(1, "Second", 30);
    EXPECT_EQ(exit_application(), 1);
    empty_slots();
    std::vector<std::string> names;
    recovered_points(&names);
    ASSERT_EQ(names.size(), 2u);
    std::sort(names.begin(), names.end());
    for (int script_start = 0; script_start < 2; ++script_start) {
        EXPECT_EQ(take_kept_plots(false, {"run.js"}), "2 plots left unsaved when Varnex last ended were saved in " +
                                                          recovery_folder() +
                                                          "; the next start without a script opens them again");
        EXPECT_EQ(count_loaded_sources(), 0);
    }
    const std::string given = recovery_folder() + names[0];
    add_plot(0, given);
    EXPECT_EQ(take_kept_plots(true, {given}),
              "2 plots left unsaved when Varnex last ended were saved in " + recovery_folder() + " and opened again");
    EXPECT_EQ(opened_paths(), (std::vector<std::string>{given, recovery_folder() + names[1]}));
    empty_slots();
    for (const bool open : {true, false}) {
        EXPECT_EQ(take_kept_plots(open), "");
        EXPECT_EQ(count_loaded_sources(), 0);
    }
    EXPECT_EQ(folder_entries(), std::vector<std::string>(names.begin(), names.end()));
}

// An end still adding to its note marks it as live: a start beside it, which sees the end's lock or
// (through another view of the folder) does not, opens none of its plots and says that they wait;
// the start after the end opens each of them once.
TEST_F(UnaskedExitTest, APlotIsOfferedOnceThoughItsEndAddsToItsNoteAfterAStartLooked)
{
    for (const VIEW view : {VIEW::locks_as_they_are, VIEW::locks_of_another_view}) {
        SCOPED_TRACE(static_cast<int>(view));
        fs::remove_all(recovery_folder());
        fs::create_directory(recovery_folder());
        ::chmod(recovery_folder().c_str(), 0700);
        const std::vector<std::string> kept = plant_kept(recovery_folder(), {"a.vxm", "b.vxm"});
        fs::remove(fs::path(recovery_folder()) / ".recovered-planted");
        const SharedFolderView seen(view);
        std::vector<std::string> opened;
        {
            RECOVERY_NOTE note(recovery_folder());
            note.name({kept[0]});
            EXPECT_EQ(take_kept_plots(true),
                      "Plots that Varnex may still be saving in " + recovery_folder() + " wait there for a later start");
            for (const std::string& path : opened_paths())
                opened.push_back(path);
            empty_slots();
            note.name(kept);
        }
        EXPECT_EQ(take_kept_plots(true), "2 plots left unsaved when Varnex last ended were saved in " +
                                             recovery_folder() + " and opened again");
        for (const std::string& path : opened_paths())
            opened.push_back(path);
        empty_slots();
        take_recovered_plots(true, {});
        EXPECT_EQ(count_loaded_sources(), 0);
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(opened, kept);
    }
}

// Where a lock cannot be asked (NFS without its lock daemon), the notes that their ends finished are
// read and taken all the same, and temporary files of writers gone long ago are removed.
TEST_F(UnaskedExitTest, AFinishedNoteIsReadWhereItsLockCannotBeAsked)
{
    unsaved_plot(0, "First", 20);
    unsaved_plot(1, "Second", 30);
    EXPECT_EQ(exit_application(), 1);
    empty_slots();
    // A writer of this boot and namespace, with a process id nobody has.
    const std::string own = this_process_tag();
    const fs::path left =
        fs::path(recovery_folder()) / ("Left.vxm.4194305-1" + own.substr(own.find('-', own.find('-') + 1)) + ".0.tmp");
    write_bytes(left.string(), "partial");
    ASSERT_TRUE(age(left, STILL_SECONDS));
    const SharedFolderView nfs(VIEW::locks_not_asked);
    for (const bool open : {false, true}) {
        EXPECT_EQ(take_kept_plots(open).rfind("2 plots left unsaved when Varnex last ended were saved in " +
                                                  recovery_folder() +
                                                  (open ? " and opened again" : "; the next start without a script"),
                                              0),
                  0u);
    }
    EXPECT_EQ(opened_paths().size(), 2u);
    empty_slots();
    EXPECT_EQ(take_kept_plots(true), "");
    EXPECT_FALSE(fs::exists(left));
}

// A start with fewer free plot slots than kept plots opens what fits, says how many wait in its own
// words (not as the error of a load refused for want of a slot), and leaves those noted for the next
// start.
TEST_F(UnaskedExitTest, KeptPlotsThatFindNoFreeSlotWaitForTheNextStart)
{
    fs::create_directory(recovery_folder());
    ::chmod(recovery_folder().c_str(), 0700);
    const std::vector<std::string> kept = plant_kept(recovery_folder(), {"a.vxm", "b.vxm", "c.vxm"});
    for (int slot = 0; slot < MAX_SOURCES - 1; ++slot)
        add_plot(slot, "taken.vxm");
    ConsoleCapture console;
    EXPECT_EQ(take_kept_plots(true), "3 plots left unsaved when Varnex last ended were saved in " + recovery_folder() +
                                         "; 1 opened again, 2 plots wait there for a start with free plot slots");
    const std::string said = console.take();
    EXPECT_EQ(said.find("Too many plots"), std::string::npos) << said;
    const std::vector<std::string> opened = opened_paths();
    EXPECT_EQ(opened.size(), static_cast<size_t>(MAX_SOURCES));
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kept[0]), 1);
    empty_slots();
    EXPECT_EQ(take_kept_plots(true),
              "2 plots left unsaved when Varnex last ended were saved in " + recovery_folder() + " and opened again");
    EXPECT_EQ(opened_paths(), (std::vector<std::string>{kept[1], kept[2]}));
}

// The end notes its files in the plots' order whatever order their writes end in, so that the next
// start opens them in that order and leaves the last of them waiting.
TEST_F(UnaskedExitTest, TheEndNotesItsPlotsInTheirOrderWhateverOrderTheirWritesEndIn)
{
    static const int plots = 3;
    if (std::thread::hardware_concurrency() < plots)
        GTEST_SKIP() << "the plots' writes cannot all run side by side here";
    static std::atomic<bool> gave_up;
    gave_up = false;
    // Each plot's write goes on only once the plots after it are noted: the last plot is kept first.
    save_vxm_write_hook = [](SOURCE& plot) {
        const size_t after = static_cast<size_t>(plots - 1 - (&plot - sources));
        if (!wait_while_progressing([after] { return noted_files().size() >= after; }, bytes_in_recovery_folder,
                                    std::chrono::seconds(10)))
            gave_up = true;
    };
    for (int slot = 0; slot < plots; ++slot)
        unsaved_plot(slot, ("Plot " + std::to_string(slot)).c_str(), 10 + slot);
    ConsoleCapture console;
    EXPECT_EQ(exit_application(), 1);
    save_vxm_write_hook = nullptr;
    ASSERT_FALSE(gave_up) << "the plots' writes did not end in the order asked";
    const std::string when = when_of(console.take(), "Unsaved plot saved as " + recovery_folder());
    std::vector<std::string> in_order;
    for (int slot = 0; slot < plots; ++slot)
        in_order.push_back(recovery_folder() + when + " Plot " + std::to_string(slot) + ".vxm");
    EXPECT_EQ(noted_files(), in_order);
    // The note is finished once, after its last name: its one empty line is its last.
    for (const auto& entry : fs::directory_iterator(recovery_folder())) {
        if (entry.path().filename().string().starts_with(RECOVERY_NOTE_PREFIX)) {
            const std::string text = read_all(entry.path());
            EXPECT_EQ(text.find("\n\n"), text.size() - 2) << text;
        }
    }

    empty_slots();
    for (int slot = 0; slot < MAX_SOURCES - 1; ++slot)
        add_plot(slot, "taken.vxm");
    take_kept_plots(true);
    const std::vector<std::string> opened = opened_paths();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), in_order[0]), 1);
    EXPECT_EQ(noted_files(), std::vector<std::string>(in_order.begin() + 1, in_order.end()));
}

// A start that leaves kept plots waiting notes them anew, each once however often the notes named
// it, before it takes the notes that named them: a start ended between leaves them noted twice, not
// in no note. The next start opens each once.
TEST_F(UnaskedExitTest, AStartNotesTheWaitingPlotsOnceBeforeItTakesTheNotesThatNamedThem)
{
    const fs::path recovered = recovery_folder();
    fs::create_directory(recovered);
    ::chmod(recovered.c_str(), 0700);
    const std::vector<std::string> kept = plant_kept(recovered, {"a.vxm", "b.vxm", "c.vxm"});
    std::string twice_a;
    for (int i = 0; i < 10000; ++i)
        twice_a += "a.vxm\n";
    write_bytes((recovered / ".recovered-planted").string(), twice_a + "b.vxm\nc.vxm\n\n");
    write_bytes((recovered / ".recovered-second").string(), "c.vxm\n" + twice_a + "\n");
    for (int slot = 0; slot < MAX_SOURCES; ++slot)
        add_plot(slot, "taken.vxm");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, recovered.c_str(), IN_MODIFY | IN_DELETE), 0);

    EXPECT_EQ(take_kept_plots(true), "3 plots left unsaved when Varnex last ended were saved in " + recovery_folder() +
                                         "; none opened again, 3 plots wait there for a start with free plot slots");
    // What happened in the folder, in its order.
    std::vector<std::string> happened;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (const char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            happened.push_back(std::string(event->mask & IN_DELETE ? "removed " : "written ") + event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    const auto first = [&happened](const std::string& what) {
        return std::find_if(happened.begin(), happened.end(),
                            [&what](const std::string& event) { return event.starts_with(what); }) -
               happened.begin();
    };
    // The new note, written through the descriptor of a file made without a name, is named by its
    // inode number.
    EXPECT_LT(first("written "), first("removed .recovered-")) << testing::PrintToString(happened);
    // It is complete at once, so the same write finishes it: nothing is written once the old go.
    EXPECT_TRUE(std::none_of(happened.begin() + first("removed .recovered-"), happened.end(),
                             [](const std::string& event) { return event.starts_with("written "); }))
        << testing::PrintToString(happened);
    for (const auto& entry : fs::directory_iterator(recovered)) {
        if (entry.path().filename().string().starts_with(RECOVERY_NOTE_PREFIX)) {
            EXPECT_TRUE(read_all(entry.path()).ends_with(".vxm\n\n")) << entry.path();
        }
    }
    std::vector<std::string> noted = noted_files();
    std::sort(noted.begin(), noted.end());
    EXPECT_EQ(noted, kept);

    empty_slots();
    EXPECT_EQ(take_kept_plots(true),
              "3 plots left unsaved when Varnex last ended were saved in " + recovery_folder() + " and opened again");
    EXPECT_EQ(opened_paths(), kept);
}

// The status line counts the kept plots that opened, not those whose loads began: a kept file that
// is no measurement (corrupted, or planted) is refused and counted apart, and a file named by its
// note many times is loaded once.
TEST_F(UnaskedExitTest, TheStartCountsTheKeptPlotsThatOpened)
{
    const fs::path recovered = recovery_folder();
    fs::create_directory(recovered);
    ::chmod(recovered.c_str(), 0700);
    const std::vector<std::string> kept = plant_kept(recovered, {"good.vxm", "bad.vxm"});
    write_bytes(kept[1], "no measurement\n");
    std::string note;
    for (int i = 0; i < 20000; ++i)
        note += "good.vxm\n";
    write_bytes((recovered / ".recovered-planted").string(), note + "bad.vxm\n\n");
    ConsoleCapture console;
    EXPECT_EQ(take_kept_plots(true), "2 plots left unsaved when Varnex last ended were saved in " + recovery_folder() +
                                         "; 1 opened again, 1 could not be opened");
    const std::string said = console.take();
    EXPECT_NE(said.find(kept[1] + " is not a measurement file"), std::string::npos) << said;
    int loaded = 0;
    for (const SOURCE& s : sources)
        loaded += s.in_use && s.state == STATE_COMPLETE;
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(count_loaded_sources(), 2);
}

// The empty note that ends of the version before left is named by the start that opens plots,
// once; a start that runs a script names it and leaves it.
TEST_F(UnaskedExitTest, TheNoteOfAnEarlierVersionNamesTheFolderOnce)
{
    fs::create_directory(recovery_folder());
    ::chmod(recovery_folder().c_str(), 0700);
    write_bytes(recovery_folder() + "2026-12-15 13-00-00 Plot.vxm", "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n");
    write_bytes(recovery_folder() + ".unannounced", "");
    const std::string named = "Plots left unsaved when Varnex last ended were saved in " + recovery_folder();
    const struct {
        bool open;
        bool named;
    } starts[] = {{false, true}, {true, true}, {true, false}};
    for (const auto& start : starts) {
        EXPECT_EQ(take_kept_plots(start.open), start.named ? named : "");
    }
    EXPECT_EQ(count_loaded_sources(), 0);
}

// A close signal that comes while the exit question is open asks for the end without it, as
// SIGTERM does; the question then counts as not answered.
TEST_F(UnaskedExitTest, ASecondCloseSignalAtTheExitQuestionAsksForTheEndWithoutIt)
{
    ASSERT_TRUE(install_close_signal_handlers());
    end_unasked = false;
    unsaved_plot(0, "Oscillator", 20);
    for (const int number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        take_unasked_end();
        ShownMessage seen;
        ui_test_expect_modal([&](ModalUnderTest& m) {
            seen = {m.title(), m.text(), m.style()};
            std::raise(number);
            m.press(id_no);
        });
        EXPECT_EQ(exit_application(), 0);
        EXPECT_EQ(seen.text, "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?");
        EXPECT_TRUE(take_unasked_end());
        // Outside the question the signal asks it again.
        std::raise(number);
        EXPECT_FALSE(take_unasked_end());
        take_close_signal();
    }
    EXPECT_FALSE(fs::exists(recovery_folder()));
}

}  // namespace
