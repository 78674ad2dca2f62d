// The user's masks file: a start gives the user one to read, and editing hands it to the
// desktop's opener.
#include "shell/mask_files.h"

#include "core/console_capture.h"
#include "core/reporting.h"
#include "core/wait_until.h"
#include "model/vxm_test_support.h"   // ScratchFolder
#include "platform/sys/fifo_guard.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/scoped_env.h"
#include "shell/shell_flags.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// While it lives, the calling thread has only the rights that files' modes give it, as a user's
// program has: a test run by root would otherwise open a file whose mode lets nobody read it.
class ModeRightsOnly {
public:
    ModeRightsOnly()
    {
        EXPECT_EQ(syscall(SYS_capget, &header, saved), 0) << std::strerror(errno);
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        EXPECT_EQ(syscall(SYS_capset, &header, reduced), 0) << std::strerror(errno);
    }
    ~ModeRightsOnly() { syscall(SYS_capset, &header, saved); }
    ModeRightsOnly(const ModeRightsOnly&) = delete;
    ModeRightsOnly& operator=(const ModeRightsOnly&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};   // the calling thread
    __user_cap_data_struct saved[2]{};
};

// A masks.txt that does not open for reading gives way to the default masks, which its user can
// then read; one that is a FIFO is never opened, so it cannot hold up the start; a readable one
// is kept. Only the kept one is called found.
TEST(MaskFiles, AStartCopiesTheDefaultMasksOverAMasksFileThatDoesNotOpenForReading)
{
    ScratchFolder shipped;
    const std::string defaults = "mask Shipped\nt (1,-100) (1000,-150)\n";
    std::ofstream(shipped.path("default_masks.txt")) << defaults;
    const std::string own = "mask Mine\nt (1,-90) (1000,-140)\n";
    struct CASE {
        const char* name;
        std::function<void(const std::string&)> make;   // turns the FIFO at the path into the case's masks.txt
        bool kept;
    };
    const auto write_own = [&](const std::string& path, fs::perms mode) {
        fs::remove(path);
        std::ofstream(path) << own;
        fs::permissions(path, mode);
    };
    const CASE cases[] = {
        {"a FIFO", [](const std::string&) {}, false},
        {"missing", [](const std::string& path) { fs::remove(path); }, false},
        {"unreadable", [&](const std::string& path) { write_own(path, fs::perms::none); }, false},
        {"write-only", [&](const std::string& path) { write_own(path, fs::perms::owner_write); }, false},
        {"readable", [&](const std::string& path) { write_own(path, fs::perms::owner_read); }, true},
    };
    const auto opens = [](const std::string& path) {
        const READ_OPENING opening = open_regular_file(path.c_str());
        if (opening.descriptor >= 0)
            close(opening.descriptor);
        return opening.descriptor >= 0;
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FifoGuard fifo("masks.txt");
        const MASK_FILES files{fifo.path, shipped.path("default_masks.txt"), shipped.path("standard_masks.txt")};
        ModeRightsOnly as_user;
        c.make(fifo.path);
        ASSERT_EQ(opens(fifo.path), c.kept);
        ConsoleCapture console;
        EXPECT_TRUE(fifo.returns_in_time([&] { provide_user_masks(files); }));
        const std::string said = console.take();

        EXPECT_EQ(said.find(fifo.path + " found") != std::string::npos, c.kept) << said;
        EXPECT_EQ(said.find(fifo.path + " not found, copying from " + files.default_masks) != std::string::npos, !c.kept)
            << said;
        std::string text;
        READ_OPENING opening;
        EXPECT_TRUE(read_regular_file(fifo.path.c_str(), text, opening)) << opening.reason();
        EXPECT_EQ(text, c.kept ? own : defaults);
    }
}

TEST(MaskFiles, EditingHandsMasksTxtToTheDesktopOpener)
{
    ScratchFolder dir;
    // A stand-in opener early in PATH writes its argument where the test can see it.
    const std::string seen = dir.path("seen");
    std::ofstream(dir.path("xdg-open")) << "#!/bin/sh\nprintf '%s' \"$1\" > " << seen << ".part && mv " << seen
                                        << ".part " << seen << "\n";
    fs::permissions(dir.path("xdg-open"), fs::perms(0755));
    ScopedEnv path("PATH", (dir.folder.string() + ":" + std::getenv("PATH")).c_str());
    const APP_FOLDERS saved = app_folders;
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", dir.folder.c_str());

    edit_mask_file();
    const std::string masks = dir.folder.string() + "/masks.txt";
    EXPECT_EQ(std::string(status_text), "Editing " + masks);
    EXPECT_TRUE(wait_until([&] { return fs::exists(seen); }));
    std::ifstream in(seen);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, masks);
    app_folders = saved;
}

}  // namespace
