// Where the runtime folder goes: $XDG_RUNTIME_DIR only while it is a folder of the user's own closed
// to others, else the fallback in /tmp, said once; and the advice a refused lock folder gives, which
// is the one that helps where it stands.
#include "platform/sys/device_claim.h"
#include "platform/sys/runtime_folder.h"

#include "as_account.h"
#include "core/temp_folder.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t ANOTHER_ACCOUNT = 4242;

std::string fallback_of(uid_t account) { return "/tmp/varnex-" + std::to_string(account) + "/"; }

void make_folder(const std::string& path, mode_t mode, uid_t owner)
{
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;   // past the umask
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
}

// $XDG_RUNTIME_DIR holds the runtime folder only as a folder, not a link, of the user's own that
// no one else may enter; any other value is passed over for the fallback with its reason, which the
// start says once.
TEST(RuntimePlace, XdgRuntimeDirIsUsedOnlyWhenItIsAFolderOfTheUsersOwnClosedToOthers)
{
    const TempFolder root("runtime-place");
    const std::string base = root.path.string() + "/";
    const uid_t me = getuid();
    struct ROW {
        const char* what;
        std::function<void()> plant;
        std::string value;     // $XDG_RUNTIME_DIR
        const char* refusal;   // "": used
        bool needs_root;
    };
    const ROW rows[] = {
        {"a folder of the user's own, closed", [&] { make_folder(base + "own", 0700, me); }, base + "own", "", false},
        {"the same with a trailing '/'", [] {}, base + "own/", "", false},
        {"a folder of the user's own open to others", [&] { make_folder(base + "open", 0777, me); }, base + "open",
         "it is open to other accounts", false},
        {"a link to the user's closed folder", [&] { ASSERT_EQ(symlink((base + "own").c_str(), (base + "link").c_str()), 0); },
         base + "link", "it is a link", false},
        {"the link with a trailing '/'", [] {}, base + "link/", "it is a link", false},
        {"another account's closed folder", [&] { make_folder(base + "other", 0700, ANOTHER_ACCOUNT); }, base + "other",
         "it is owned by another account", true},
        {"another account's folder open to all", [&] { make_folder(base + "shared", 0777, ANOTHER_ACCOUNT); },
         base + "shared", "it is owned by another account", true},
        {"a file", [&] { std::ofstream{base + "file"}; }, base + "file", "it is not a folder", false},
        {"nothing", [] {}, base + "missing", "No such file or directory", false},
        {"a relative path", [] {}, "own", "it is not an absolute path", false},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needs_root && geteuid() != 0)
            continue;
        row.plant();
        const ScopedEnv runtime("XDG_RUNTIME_DIR", row.value.c_str());
        const RUNTIME_PLACE place = runtime_place();
        EXPECT_EQ(place.xdg, row.value);
        EXPECT_EQ(place.xdg_refusal, row.refusal);
        if (row.refusal[0] == '\0') {
            EXPECT_EQ(place.folder, base + "own/varnex/");
            EXPECT_EQ(runtime_dir_notice(), "");
        } else {
            EXPECT_EQ(place.folder, fallback_of(me));
            EXPECT_EQ(runtime_dir_notice(), "XDG_RUNTIME_DIR " + row.value + " is not used for the program's locks: " +
                                                row.refusal + "; they are kept in " + fallback_of(me) + " instead");
        }
        EXPECT_EQ(runtime_folder_path(), place.folder);
    }
    const ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(runtime_place().folder, fallback_of(me));
    EXPECT_EQ(runtime_dir_notice(), "");
    const ScopedEnv empty("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(runtime_place().folder, fallback_of(me));
    EXPECT_EQ(runtime_dir_notice(), "");
}

// A refused lock folder says what helps where it stands, in one round. The fallback in /tmp, which
// another account may take first, is avoided by a runtime folder of the user's own closed to other
// accounts, and one that another account holds is its owner's or root's to remove; with
// $XDG_RUNTIME_DIR set but passed over, the advice says why it was. A folder under a $XDG_RUNTIME_DIR of the user's
// own was put there by the user: removed, it is made anew. One of the user's own that is open, or
// shut to the user, wants mode 700. Another account's mode-700 $XDG_RUNTIME_DIR is passed over for
// the fallback, so the claims go on there.
TEST(LockFolderAdvice, IsTheAdviceThatHelpsWhereTheFolderStands)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting folders for another account needs root";
    const uid_t account = 3100000 + static_cast<uid_t>(getpid());   // no one else's
    const std::string fallback = fallback_of(account);
    const std::string planted = fallback.substr(0, fallback.size() - 1);
    const TempFolder root("lock-folder-advice");
    std::filesystem::permissions(root.path, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::string run = root.path.string() + "/run";   // the account's own, closed
    const std::string shared = root.path.string() + "/shared";
    const std::string XDG_ADVICE =
        " -- setting XDG_RUNTIME_DIR to a folder of your own closed to other accounts (chmod 700) avoids it";
    const std::string FOREIGN_ADVICE = " -- its owner or root must remove it, or" + XDG_ADVICE.substr(3);
    const std::string CHMOD_ADVICE = " -- giving it mode 700 (chmod 700) avoids it";
    struct ROW {
        const char* what;
        std::function<void()> plant;
        const std::string* runtime;
        std::string said;
    };
    const ROW rows[] = {
        {"unset, the fallback a link of root's",
         [&] {
             make_folder(run, 0700, account);
             ASSERT_EQ(symlink(run.c_str(), planted.c_str()), 0);
         },
         nullptr, "Can't use the lock folder " + fallback + ": it is a link" + FOREIGN_ADVICE},
        {"unset, the fallback a link of the user's own",
         [&] {
             make_folder(run, 0700, account);
             ASSERT_EQ(symlink(run.c_str(), planted.c_str()), 0);
             ASSERT_EQ(lchown(planted.c_str(), account, account), 0);
         },
         nullptr, "Can't use the lock folder " + fallback + ": it is a link" + XDG_ADVICE},
        {"unset, the fallback another account's mode-700 folder", [&] { make_folder(planted, 0700, ANOTHER_ACCOUNT); },
         nullptr, "Can't use the lock folder " + fallback + ": it is owned by another account" + FOREIGN_ADVICE},
        {"unset, the fallback the user's own open to others", [&] { make_folder(planted, 0777, account); }, nullptr,
         "Can't use the lock folder " + fallback + ": it is open to other accounts" + CHMOD_ADVICE},
        {"another account's open folder, the fallback a link",
         [&] {
             make_folder(shared, 0777, ANOTHER_ACCOUNT);
             make_folder(run, 0700, account);
             ASSERT_EQ(symlink(run.c_str(), planted.c_str()), 0);
         },
         &shared,
         "Can't use the lock folder " + fallback + ": it is a link -- its owner or root must remove it, or "
             "XDG_RUNTIME_DIR " + shared + " is not used (it is owned by another account); setting it to a folder of "
             "your own closed to other accounts (chmod 700) avoids it"},
        {"another account's mode-700 folder, the fallback free", [&] { make_folder(shared, 0700, ANOTHER_ACCOUNT); },
         &shared, ""},
        {"the user's own, its folder a link",
         [&] {
             make_folder(run, 0700, account);
             make_folder(run + "/elsewhere", 0700, account);
             ASSERT_EQ(symlink((run + "/elsewhere").c_str(), (run + "/varnex").c_str()), 0);
         },
         &run, "Can't use the lock folder " + run + "/varnex/: it is a link -- removing it avoids it: it is made anew"},
        {"the user's own, its folder open to others",
         [&] {
             make_folder(run, 0700, account);
             make_folder(run + "/varnex", 0777, account);
         },
         &run, "Can't use the lock folder " + run + "/varnex/: it is open to other accounts" + CHMOD_ADVICE},
        {"the user's own, its folder shut to the user",
         [&] {
             make_folder(run, 0700, account);
             make_folder(run + "/varnex", 0000, account);
         },
         &run, "Can't use the lock folder " + run + "/varnex/: Permission denied" + CHMOD_ADVICE},
        {"the user's own but not writable", [&] { make_folder(run, 0500, account); }, &run,
         "Can't use the lock folder " + run +
             "/varnex/: Permission denied -- unsetting XDG_RUNTIME_DIR, or setting it to another folder of your own, "
             "avoids it"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        row.plant();
        EXPECT_EQ(as_account(account, row.runtime, claims_refusal), row.said);
        std::error_code ignored;
        std::filesystem::remove_all(planted, ignored);
        std::filesystem::remove_all(run, ignored);
        std::filesystem::remove_all(shared, ignored);
    }
}

}  // namespace
