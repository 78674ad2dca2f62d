#include "platform/sys/runtime_folder.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string runtime_folder_path()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
        std::string folder = runtime;
        if (folder.back() != '/')
            folder += '/';
        return folder + "varnex/";
    }
    return "/tmp/varnex-" + std::to_string(::getuid()) + "/";
}

std::string runtime_entry_refusal(const char* entry, const std::string& path, const std::string& reason, bool unsafe)
{
    const std::string text = "Can't use the lock " + std::string(entry) + " " + path + ": " + reason;
    return unsafe ? text + " -- setting XDG_RUNTIME_DIR to a folder of your own avoids it" : text;
}

RUNTIME_FOLDER::RUNTIME_FOLDER(bool make) : path_(runtime_folder_path())
{
    // Without its last '/', which would have a link of that name followed.
    const std::string folder = path_.substr(0, path_.size() - 1);
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(errno);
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
            fail(error);
        else
            error_ = ENOENT;
        return;
    }
    const std::string fault = private_folder_fault(info);
    if (descriptor >= 0 && fault.empty()) {
        descriptor_ = descriptor;
        return;
    }
    if (descriptor >= 0)
        ::close(descriptor);
    if (fault.empty()) {
        fail(open_error);
        return;
    }
    error_ = EACCES;
    unsafe_ = true;
    refusal_ = runtime_entry_refusal("folder", path_, fault, true);
}

void RUNTIME_FOLDER::fail(int error)
{
    char text[256];
    error_ = error;
    refusal_ = runtime_entry_refusal("folder", path_, format_system_error(text, sizeof text, error), false);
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
