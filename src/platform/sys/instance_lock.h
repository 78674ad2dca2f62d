// A lock that only one process at a time holds per name: an exclusive open-file-description lock
// on a file in the program's runtime folder (runtime_folder.h). The system drops the lock when the
// holding process ends, crashed or not.
#pragma once

#include <memory>
#include <string>

class INSTANCE_LOCK {
public:
    ~INSTANCE_LOCK();
    INSTANCE_LOCK(const INSTANCE_LOCK&) = delete;
    INSTANCE_LOCK& operator=(const INSTANCE_LOCK&) = delete;

    enum OUTCOME { TAKEN, HELD_ELSEWHERE, FAILED };

    // The lock of the name, or null when another holder has it (another process, or another
    // lock object of this process) or the lock file cannot be opened; `outcome` tells which.
    // Names that differ lock different files.
    static std::unique_ptr<INSTANCE_LOCK> acquire(const std::string& name, OUTCOME* outcome = nullptr);

    // Whether someone holds the lock of the name now, without taking it.
    static bool is_held(const std::string& name);

    // The lock file of a name: lower-case letters, digits, '.', '-' and '_' stand as they are,
    // every other byte as '%' and its two upper-case hex digits, so that no two names share a file
    // (on a file system that ignores case too) and a plain serial number stays readable.
    static std::string path_of(const std::string& name);

private:
    explicit INSTANCE_LOCK(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};
