#include "platform/sys/instance_lock.h"

#include "platform/sys/runtime_folder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int PROBE_RETRIES = 10;
constexpr useconds_t PROBE_RETRY_US = 1000;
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
    // is_held probes with a shared lock it drops at once, so a refusal is tried again a few times
    // over some milliseconds before the name counts as held: a real holder keeps it far longer.
    int locked = flock(descriptor, LOCK_EX | LOCK_NB);
    for (int retry = 0; locked != 0 && errno == EWOULDBLOCK && retry < PROBE_RETRIES; ++retry) {
        usleep(PROBE_RETRY_US);
        locked = flock(descriptor, LOCK_EX | LOCK_NB);
    }
    if (locked != 0) {
        result = errno == EWOULDBLOCK ? HELD_ELSEWHERE : FAILED;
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
    const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return held;
}
