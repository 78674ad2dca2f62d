#include "platform/sys/instance_lock.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int PROBE_RETRIES = 10;
constexpr useconds_t PROBE_RETRY_US = 1000;
}  // namespace

INSTANCE_LOCK::~INSTANCE_LOCK() { close(descriptor); }

std::string INSTANCE_LOCK::path_of(const std::string& name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (folder && folder[0]) {
        path = folder;
    } else {
        const char* temp = std::getenv("TMPDIR");
        path = (temp && temp[0]) ? temp : "/tmp";
        path += "/varnex-" + std::to_string(getuid());
    }
    path += '/';
    for (const char c : name)
        path += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return path + ".lock";
}

std::unique_ptr<INSTANCE_LOCK> INSTANCE_LOCK::acquire(const std::string& name, OUTCOME* outcome)
{
    OUTCOME ignored;
    OUTCOME& result = outcome ? *outcome : ignored;
    const std::string path = path_of(name);
    const std::string folder = path.substr(0, path.rfind('/'));
    mkdir(folder.c_str(), 0700);   // exists already when $XDG_RUNTIME_DIR is set
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
