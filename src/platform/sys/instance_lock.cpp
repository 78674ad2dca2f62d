#include "platform/sys/instance_lock.h"

#include "platform/sys/regular_file.h"
#include "platform/sys/runtime_folder.h"
#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The lock file's name in the runtime folder: lower-case letters, digits, '.', '-' and '_' as they
// are, every other byte as '%' and its two upper-case hex digits.
std::string file_name_of(const std::string& name)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string file;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
            file += c;
        } else {
            file += '%';
            file += HEX[byte >> 4];
            file += HEX[byte & 15];
        }
    }
    return file + ".lock";
}

// Why the lock file of the stat may not be used; "" when it may.
std::string file_fault(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return "it is a link";
    if (const char* refusal = not_regular_refusal(info.st_mode))
        return refusal;
    if (info.st_uid != ::getuid())
        return "it is owned by another account";
    return {};
}

std::string file_refusal(const std::string& path, int error, ENTRY_FAULT fault)
{
    char text[256];
    return runtime_entry_refusal("file", path, format_system_error(text, sizeof text, error), fault);
}

// A lock file opened in the checked folder with the flags (O_RDWR | O_CREAT to take, O_RDONLY to
// probe), never through a link and never waiting; -1 with the outcome and its refusal otherwise
// (a missing file that was not to be made is FAILED with ENOENT and no refusal).
struct LOCK_FILE {
    int descriptor = -1;
    int error = 0;
    INSTANCE_LOCK::OUTCOME outcome = INSTANCE_LOCK::FAILED;
    std::string refusal;
};

LOCK_FILE open_lock_file(const RUNTIME_FOLDER& folder, const std::string& name, int flags)
{
    LOCK_FILE file;
    if (folder.descriptor() < 0) {
        file.error = folder.error();
        file.outcome = folder.unsafe() ? INSTANCE_LOCK::UNSAFE : INSTANCE_LOCK::FAILED;
        file.refusal = folder.refusal();
        return file;
    }
    const std::string entry = file_name_of(name);
    const int descriptor =
        ::openat(folder.descriptor(), entry.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    file.error = errno;
    struct stat info {};
    const bool looked = descriptor >= 0 ? ::fstat(descriptor, &info) == 0
                                        : ::fstatat(folder.descriptor(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string fault = looked ? file_fault(info) : std::string();
    if (descriptor >= 0 && looked && fault.empty()) {
        file.descriptor = descriptor;
        file.error = 0;
        return file;
    }
    if (descriptor >= 0) {
        file.error = looked ? EACCES : errno;
        ::close(descriptor);
    }
    if (!fault.empty()) {
        file.outcome = INSTANCE_LOCK::UNSAFE;
        file.refusal = runtime_entry_refusal("file", folder.path() + entry, fault, ENTRY_FAULT::PLANTED);
    } else if (file.error != ENOENT || (flags & O_CREAT) != 0) {
        // A file of the user's own that its mode shuts: removed, it is made anew.
        const bool shut = looked && (file.error == EACCES || file.error == EPERM);
        file.refusal =
            file_refusal(folder.path() + entry, file.error, shut ? ENTRY_FAULT::LOCKED_OUT : ENTRY_FAULT::FAILED);
    }
    return file;
}

}  // namespace

INSTANCE_LOCK::~INSTANCE_LOCK() { close(descriptor); }

std::string INSTANCE_LOCK::path_of(const std::string& name) { return runtime_folder_path() + file_name_of(name); }

std::unique_ptr<INSTANCE_LOCK> INSTANCE_LOCK::acquire(const std::string& name, OUTCOME* outcome, std::string* refusal)
{
    OUTCOME ignored;
    OUTCOME& result = outcome ? *outcome : ignored;
    const RUNTIME_FOLDER folder(true);
    LOCK_FILE file = open_lock_file(folder, name, O_RDWR | O_CREAT);
    if (refusal != nullptr)
        *refusal = file.refusal;
    if (file.descriptor < 0) {
        result = file.outcome;
        return nullptr;
    }
    struct flock range = whole_file();
    if (fcntl(file.descriptor, F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        result = error == EAGAIN || error == EACCES ? HELD_ELSEWHERE : FAILED;
        if (result == FAILED && refusal != nullptr)
            *refusal = file_refusal(folder.path() + file_name_of(name), error, ENTRY_FAULT::FAILED);
        close(file.descriptor);
        return nullptr;
    }
    result = TAKEN;
    return std::unique_ptr<INSTANCE_LOCK>(new INSTANCE_LOCK(file.descriptor));
}

std::string INSTANCE_LOCK::refusal_of(const std::string& name)
{
    const RUNTIME_FOLDER folder(true);
    const LOCK_FILE file = open_lock_file(folder, name, O_RDONLY);
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    return file.refusal;
}

std::unique_ptr<INSTANCE_LOCK> INSTANCE_LOCK::acquire_unfiled(const std::string& name, OUTCOME* outcome)
{
    OUTCOME ignored;
    OUTCOME& result = outcome ? *outcome : ignored;
    result = FAILED;
    // The lock file's path names it, so that programs with different runtime folders stay apart as
    // their files do; a path too long for an address is named by its 64-bit FNV-1a hash.
    std::string key = path_of(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (key.size() >= sizeof address.sun_path) {
        uint64_t hash = 14695981039346656037ull;
        for (const char c : key)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        key = "varnex-lock-" + std::to_string(hash);
    }
    std::memcpy(address.sun_path + 1, key.data(), key.size());   // sun_path[0] == 0: abstract
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return nullptr;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        result = errno == EADDRINUSE ? HELD_ELSEWHERE : FAILED;
        ::close(descriptor);
        return nullptr;
    }
    result = TAKEN;
    return std::unique_ptr<INSTANCE_LOCK>(new INSTANCE_LOCK(descriptor));
}

bool INSTANCE_LOCK::is_held(const std::string& name)
{
    const RUNTIME_FOLDER folder(false);
    const LOCK_FILE file = open_lock_file(folder, name, O_RDONLY);
    if (file.descriptor < 0)
        return false;   // never locked (the file is made by the first lock), or refused
    // Asked, not taken: a probe never makes a claim made at the same moment fail.
    struct flock range = whole_file();
    const bool held = fcntl(file.descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    close(file.descriptor);
    return held;
}
