#include "platform/sys/runtime_folder.h"

#include <cerrno>
#include <cstdlib>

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

int make_runtime_folder(std::string& folder)
{
    folder = runtime_folder_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)
        return EACCES;
    return 0;
}
