// A runtime folder of the test's own ($XDG_RUNTIME_DIR while the object lives) with something
// planted where the program's lock folder or one of its lock files goes: by another account (a
// file of another owner, which only root can make) or by mistake. A FIFO planted at a lock file
// comes with its guard, so that a call that waits on it fails at once instead of hanging.
#pragma once

#include "core/temp_folder.h"
#include "fifo_guard.h"
#include "scoped_env.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

class PlantedLocks {
public:
    enum KIND {
        FOLDER_LINK,             // the lock folder is a link to a mode-700 folder of the user's own
        FOLDER_OF_ANOTHER,       // the lock folder is owned by another account
        FOLDER_OPEN,             // the lock folder is open to others
        FILE_AS_FOLDER,          // a regular file stands in the lock folder's place
        FOLDER_AT_LOCK,          // a folder stands at the lock file's name
        LINK_AT_LOCK,            // a link at the lock file's name, to a file not there
        LOCK_OF_ANOTHER,         // the lock file is owned by another account
        FIFO_AT_LOCK,            // a FIFO at the lock file's name
    };

    struct CASE {
        KIND kind;
        const char* what;
        const char* reason;   // what the refusal says is wrong
        const char* advice;   // what it says helps, the folder being under a $XDG_RUNTIME_DIR of the user's own
    };
    static constexpr const char* REMADE = "removing it avoids it: it is made anew";
    static constexpr const char* REMOVED = "removing it avoids it";
    static constexpr CASE CASES[] = {
        {FOLDER_LINK, "a link to a mode-700 folder of the user's own", "it is a link", REMADE},
        {FOLDER_OF_ANOTHER, "a folder owned by another account", "it is owned by another account", REMADE},
        {FOLDER_OPEN, "a folder open to others", "it is open to other accounts", "giving it mode 700 (chmod 700) avoids it"},
        {FILE_AS_FOLDER, "a file in the folder's place", "it is not a folder", REMADE},
        {FOLDER_AT_LOCK, "a folder at the lock file", "it is a folder", REMOVED},
        {LINK_AT_LOCK, "a link at the lock file", "it is a link", REMOVED},
        {LOCK_OF_ANOTHER, "a lock file owned by another account", "it is owned by another account", REMOVED},
        {FIFO_AT_LOCK, "a FIFO at the lock file", "it is a FIFO, not a regular file", REMOVED},
    };

    // Whether the case can be planted here: a file of another owner needs root.
    static bool can_plant(const CASE& c)
    {
        return (c.kind != FOLDER_OF_ANOTHER && c.kind != LOCK_OF_ANOTHER) || geteuid() == 0;
    }

    // Plants the case; `lock_file` is the lock file's name in the folder ("varnex-claim-<serial>.lock").
    PlantedLocks(const CASE& c, const std::string& lock_file)
        : root("planted-locks"), runtime_env("XDG_RUNTIME_DIR", root.path.c_str()), c(c),
          folder((root.path / "varnex").string()), lock((root.path / "varnex" / lock_file).string())
    {
        if (c.kind == FOLDER_LINK) {
            make_folder(own(), 0700);
            symlink_or_abort(own(), folder);
            return;
        }
        if (c.kind == FILE_AS_FOLDER) {
            std::ofstream{folder};
            return;
        }
        make_folder(folder, c.kind == FOLDER_OPEN ? 0777 : 0700);
        if (c.kind == FOLDER_OF_ANOTHER)
            chown_or_abort(folder);
        else if (c.kind == FOLDER_AT_LOCK)
            make_folder(lock, 0700);
        else if (c.kind == LINK_AT_LOCK)
            symlink_or_abort(elsewhere(), lock);
        else if (c.kind == LOCK_OF_ANOTHER) {
            std::ofstream{lock};
            chown_or_abort(lock);
        }
        else if (c.kind == FIFO_AT_LOCK)
            fifo.emplace(lock_file, folder);
    }

    // Whether the case's refusal is of the lock folder rather than of the lock file.
    static bool refuses_folder(const CASE& c) { return c.kind <= FILE_AS_FOLDER; }
    bool folder_refused() const { return refuses_folder(c); }

    // The refusal of a claim whose lock file this is.
    std::string refusal() const
    {
        const std::string path = folder_refused() ? folder + "/" : lock;
        return "Can't use the lock " + std::string(folder_refused() ? "folder " : "file ") + path + ": " + c.reason +
               " -- " + c.advice;
    }

    // Whether nothing was made through a planted link: the user's folder it points at is empty and
    // the file the lock file's link names is not there.
    bool nothing_made_through_a_link() const
    {
        return !std::filesystem::exists(elsewhere()) &&
               (!std::filesystem::exists(own()) || std::filesystem::is_empty(own()));
    }

    // Runs the call; at a FIFO, true only when it returned without waiting for the FIFO's writer.
    bool returns_in_time(const std::function<void()>& call) const
    {
        if (fifo)
            return fifo->returns_in_time(call);
        call();
        return true;
    }

private:
    std::string own() const { return (root.path / "own").string(); }
    std::string elsewhere() const { return (root.path / "elsewhere.lock").string(); }

    static void make_folder(const std::string& path, mode_t mode)
    {
        if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0)   // past the umask
            fail(path);
    }
    static void symlink_or_abort(const std::string& target, const std::string& path)
    {
        if (symlink(target.c_str(), path.c_str()) != 0)
            fail(path);
    }
    static void chown_or_abort(const std::string& path)
    {
        constexpr uid_t ANOTHER_ACCOUNT = 4242;
        if (chown(path.c_str(), ANOTHER_ACCOUNT, ANOTHER_ACCOUNT) != 0)
            fail(path);
    }
    [[noreturn]] static void fail(const std::string& path)
    {
        std::perror(path.c_str());
        std::abort();
    }

    TempFolder root;
    ScopedEnv runtime_env;
    const CASE c;
    const std::string folder;
    const std::string lock;
    std::optional<FifoGuard> fifo;
};
