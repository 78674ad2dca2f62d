#include "platform/sys/runtime_folder.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FOLDER_FAULT {
    std::string reason;   // empty: nothing that a look can tell
    ENTRY_FAULT fault;
};

// What is wrong with the folder of the stat, looked at without following a link: a folder of the
// user's own is mended by its mode, anything else was put there by the user or, beyond the user's
// reach, by another account.
FOLDER_FAULT folder_fault(const struct stat& info)
{
    const bool own = info.st_uid == ::getuid();
    const ENTRY_FAULT fault = !own                    ? ENTRY_FAULT::FOREIGN
                              : S_ISDIR(info.st_mode) ? ENTRY_FAULT::OPEN
                                                      : ENTRY_FAULT::PLANTED;
    return {private_folder_fault(info), fault};
}

// Why $XDG_RUNTIME_DIR may not hold the runtime folder; "" when it may.
std::string runtime_dir_fault(const std::string& value)
{
    if (value[0] != '/')
        return "it is not an absolute path";
    // Without its last '/', which would have a link of that name followed.
    const size_t end = value.find_last_not_of('/');
    const std::string folder = end == std::string::npos ? "/" : value.substr(0, end + 1);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        char text[256];
        return format_system_error(text, sizeof text, errno);
    }
    return folder_fault(info).reason;
}

// The advice that helps with an entry of the runtime folder's path; "" when none does.
std::string advice(bool file, ENTRY_FAULT fault)
{
    if (fault == ENTRY_FAULT::OPEN || (fault == ENTRY_FAULT::LOCKED_OUT && !file))
        return "giving it mode 700 (chmod 700) avoids it";
    if (file)
        return fault == ENTRY_FAULT::FAILED ? "" : "removing it avoids it";
    const RUNTIME_PLACE place = runtime_place();
    // Under a runtime folder of the user's own, only the user (or the system) put it there.
    if (!place.xdg.empty() && place.xdg_refusal.empty())
        return fault == ENTRY_FAULT::PLANTED || fault == ENTRY_FAULT::FOREIGN
                   ? "removing it avoids it: it is made anew"
                   : "unsetting XDG_RUNTIME_DIR, or setting it to another folder of your own, avoids it";
    const char* own_folder = "a folder of your own closed to other accounts (chmod 700)";
    const std::string elsewhere =
        place.xdg.empty() ? "setting XDG_RUNTIME_DIR to " + std::string(own_folder) + " avoids it"
                          : "XDG_RUNTIME_DIR " + place.xdg + " is not used (" + place.xdg_refusal + "); setting it to " +
                                own_folder + " avoids it";
    // The fallback in /tmp, whose sticky bit keeps another account's entry from anyone but it and root.
    return fault == ENTRY_FAULT::FOREIGN ? "its owner or root must remove it, or " + elsewhere : elsewhere;
}

}  // namespace

RUNTIME_PLACE runtime_place()
{
    RUNTIME_PLACE place;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        place.xdg = runtime;
    if (!place.xdg.empty()) {
        place.xdg_refusal = runtime_dir_fault(place.xdg);
        if (place.xdg_refusal.empty()) {
            place.folder = place.xdg + (place.xdg.back() == '/' ? "" : "/") + "varnex/";
            return place;
        }
    }
    place.folder = "/tmp/varnex-" + std::to_string(::getuid()) + "/";
    return place;
}

std::string runtime_folder_path() { return runtime_place().folder; }

std::string runtime_dir_notice()
{
    const RUNTIME_PLACE place = runtime_place();
    if (place.xdg_refusal.empty())
        return {};
    return "XDG_RUNTIME_DIR " + place.xdg + " is not used for the program's locks: " + place.xdg_refusal +
           "; they are kept in " + place.folder + " instead";
}

std::string runtime_entry_refusal(const char* entry, const std::string& path, const std::string& reason,
                                  ENTRY_FAULT fault)
{
    const std::string text = "Can't use the lock " + std::string(entry) + " " + path + ": " + reason;
    const std::string help = advice(std::strcmp(entry, "file") == 0, fault);
    return help.empty() ? text : text + " -- " + help;
}

RUNTIME_FOLDER::RUNTIME_FOLDER(bool make) : path_(runtime_folder_path())
{
    // Without its last '/', which would have a link of that name followed.
    const std::string folder = path_.substr(0, path_.size() - 1);
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(errno, false);
        return;
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int open_error = errno;
    struct stat info {};
    if (descriptor >= 0 ? ::fstat(descriptor, &info) != 0 : ::lstat(folder.c_str(), &info) != 0) {
        const int error = descriptor >= 0 ? errno : open_error;
        if (descriptor >= 0)
            ::close(descriptor);
        if (make || error != ENOENT)
            fail(error, false);
        else
            error_ = ENOENT;
        return;
    }
    const FOLDER_FAULT fault = folder_fault(info);
    if (descriptor >= 0 && fault.reason.empty()) {
        descriptor_ = descriptor;
        return;
    }
    if (descriptor >= 0)
        ::close(descriptor);
    if (fault.reason.empty()) {
        fail(open_error, true);
        return;
    }
    error_ = EACCES;
    unsafe_ = true;
    refusal_ = runtime_entry_refusal("folder", path_, fault.reason, fault.fault);
}

void RUNTIME_FOLDER::fail(int error, bool own_entry)
{
    char text[256];
    error_ = error;
    const bool shut = own_entry && (error == EACCES || error == EPERM);
    refusal_ = runtime_entry_refusal("folder", path_, format_system_error(text, sizeof text, error),
                                     shut ? ENTRY_FAULT::LOCKED_OUT : ENTRY_FAULT::FAILED);
}

RUNTIME_FOLDER::~RUNTIME_FOLDER()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int make_runtime_folder(std::string& folder, std::string& refusal)
{
    const RUNTIME_FOLDER checked(true);
    folder = checked.path();
    refusal = checked.refusal();
    return checked.error();
}
