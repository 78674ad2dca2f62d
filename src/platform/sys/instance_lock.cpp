#include "platform/sys/instance_lock.h"

#include "platform/sys/runtime_folder.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A write lock of the whole file, as an open-file-description lock: held while its descriptor is
// open, apart from every other open of the file, also in this process.
struct flock whole_file()
{
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    return range;
}

}  // namespace

INSTANCE_LOCK::~INSTANCE_LOCK() { close(descriptor); }

std::string INSTANCE_LOCK::path_of(const std::string& name)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string path = runtime_folder_path();
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
            path += c;
        } else {
            path += '%';
            path += HEX[byte >> 4];
            path += HEX[byte & 15];
        }
    }
    return path + ".lock";
}

std::unique_ptr<INSTANCE_LOCK> INSTANCE_LOCK::acquire(const std::string& name, OUTCOME* outcome)
{
    OUTCOME ignored;
    OUTCOME& result = outcome ? *outcome : ignored;
    std::string folder;
    const int descriptor =
        make_runtime_folder(folder) == 0 ? open(path_of(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (descriptor < 0) {
        result = FAILED;
        return nullptr;
    }
    struct flock range = whole_file();
    if (fcntl(descriptor, F_OFD_SETLK, &range) != 0) {
        result = errno == EAGAIN || errno == EACCES ? HELD_ELSEWHERE : FAILED;
        close(descriptor);
        return nullptr;
    }
    result = TAKEN;
    return std::unique_ptr<INSTANCE_LOCK>(new INSTANCE_LOCK(descriptor));
}

bool INSTANCE_LOCK::is_held(const std::string& name)
{
    const int descriptor = open(path_of(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;   // never locked: the file is made by the first lock
    // Asked, not taken: a probe never makes a claim made at the same moment fail.
    struct flock range = whole_file();
    const bool held = fcntl(descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    close(descriptor);
    return held;
}
