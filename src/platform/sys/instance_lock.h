// A lock that only one process at a time holds per name: an exclusive open-file-description lock
// on a file in the program's runtime folder (runtime_folder.h). The system drops the lock when the
// holding process ends, crashed or not. A lock file is opened only in the checked folder, never
// through a link and never waiting (a FIFO put in its place opens at once), and used only when it
// is a regular file of the user's own.
#pragma once

#include <memory>
#include <string>

class INSTANCE_LOCK {
public:
    ~INSTANCE_LOCK();
    INSTANCE_LOCK(const INSTANCE_LOCK&) = delete;
    INSTANCE_LOCK& operator=(const INSTANCE_LOCK&) = delete;

    enum OUTCOME {
        TAKEN,
        HELD_ELSEWHERE,   // another process, or another lock object of this process, holds it
        UNSAFE,           // the runtime folder or the lock file is not one of the user's own to use
        FAILED,           // the folder or the file could not be made or opened
    };

    // The lock of the name, or null; `outcome` tells why not, and `refusal` says it for UNSAFE and
    // FAILED, naming the folder or the file. Names that differ lock different files.
    static std::unique_ptr<INSTANCE_LOCK> acquire(const std::string& name, OUTCOME* outcome = nullptr,
                                                  std::string* refusal = nullptr);

    // Why acquire would refuse the lock of the name now, looked at without taking it: the runtime
    // folder's refusal (the folder is made when missing), or the lock file's when one is there;
    // "" when the lock can be tried.
    static std::string refusal_of(const std::string& name);

    // The lock of the name held without a file, for a holder that stands for the system's own
    // claims and must not hang on the runtime folder (the simulated bus): a local socket bound to
    // the lock file's path in the abstract name space, which no file planted anywhere can take or
    // block, and which the system drops with its holder. TAKEN, HELD_ELSEWHERE or FAILED.
    static std::unique_ptr<INSTANCE_LOCK> acquire_unfiled(const std::string& name, OUTCOME* outcome = nullptr);

    // Whether someone holds the lock of the name now, without taking it. A lock file that is missing
    // or that acquire would refuse is not held: the probe never waits, and the claim says why.
    static bool is_held(const std::string& name);

    // The lock file of a name: lower-case letters, digits, '.', '-' and '_' stand as they are,
    // every other byte as '%' and its two upper-case hex digits, so that no two names share a file
    // (on a file system that ignores case too) and a plain serial number stays readable.
    static std::string path_of(const std::string& name);

private:
    explicit INSTANCE_LOCK(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};
