// Editing the user's masks file: it is handed to the desktop's opener.
#include "shell/mask_files.h"

#include "core/reporting.h"
#include "core/wait_until.h"
#include "model/vxm_test_support.h"   // ScratchFolder
#include "platform/sys/scoped_env.h"
#include "shell/shell_flags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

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
