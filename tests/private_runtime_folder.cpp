// Every test program gets a runtime folder of its own, so the system-wide locks and claims of one
// test (device claims, instance locks) never meet those of another test that ctest runs at the
// same time. Processes the program forks share it, as processes of one user share the real one.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PRIVATE_RUNTIME_FOLDER {
public:
    PRIVATE_RUNTIME_FOLDER()
    {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && temp[0] ? temp : "/tmp") + "/varnex-test-run-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~PRIVATE_RUNTIME_FOLDER()
    {
        if (folder_.empty() || getpid() != creator_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    const pid_t creator_ = getpid();
};

const PRIVATE_RUNTIME_FOLDER runtime_folder;

}  // namespace
