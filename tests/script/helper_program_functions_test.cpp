// The Synth* and Switch* functions against a test server in a temporary runtime folder:
// replies, a port taken from the environment, usage texts and the client's error text.
#include "script_test_support.h"

#include "core/helper_programs.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct CALL_TABLE {
    const char* js;
    const char* expected;
};

// Answers every request on the socket with "<request> OK", recording the requests.
class ECHO_SERVER {
public:
    explicit ECHO_SERVER(const std::string& path)
    {
        fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 8), 0);
        worker = std::thread([this] {
            while (!stop) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 5) <= 0)
                    continue;
                const int client = ::accept(fd, nullptr, nullptr);
                char buffer[600] = {};
                const ssize_t n = ::recv(client, buffer, sizeof buffer - 1, 0);
                const std::string request(buffer, n > 0 ? std::strlen(buffer) : 0);
                {
                    std::lock_guard hold(mutex);
                    seen.push_back(request);
                }
                const std::string reply = request + " OK";
                ::send(client, reply.c_str(), reply.size(), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~ECHO_SERVER()
    {
        stop = true;
        worker.join();
        ::close(fd);
    }
    std::vector<std::string> requests()
    {
        std::lock_guard hold(mutex);
        return seen;
    }

private:
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> seen;
};

class HelperProgramFunctions : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        root = folder.path("helpers");
        fs::create_directories(root / "run" / "varnex");
        ::chmod((root / "run").c_str(), 0700);   // a runtime folder of the user's own, closed to others
        ::chmod((root / "run" / "varnex").c_str(), 0700);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            saved_runtime = old;
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        saved_setup = helper_call_setup;
        helper_call_setup.folders = nullptr;
        helper_call_setup.max_tries = 2;
        helper_call_setup.sleep_ms = [](int) {};
    }
    void TearDown() override
    {
        helper_call_setup = saved_setup;
        if (saved_runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        ::unsetenv("SYNTH_PORT");
        ScriptTest::TearDown();
    }
    std::string socket(const char* name) const { return (root / "run" / "varnex" / name).string(); }

    fs::path root;
    std::string saved_runtime;
    HELPER_CALL_SETUP saved_setup;
};

TEST_F(HelperProgramFunctions, RepliesUsageAndClientErrors)
{
    SCRIPT_SLOT& slot = live_script();
    {
        ECHO_SERVER synth(socket(SYNTH_HELPER_SOCKET));
        ECHO_SERVER sw(socket(SWITCH_HELPER_SOCKET));
        ::setenv("SYNTH_PORT", "/dev/ttyUSB1", 1);
        EXPECT_EQ(eval(slot, "SynthQuery('COM3', 'FREQ?')"), "FREQ? OK");
        EXPECT_EQ(eval(slot, "SynthWrite('$SYNTH_PORT', 'OUT ON')"), "undefined");
        EXPECT_EQ(eval(slot, "SwitchQuery('COM4', 'ROUTE?')"), "ROUTE? OK");
        EXPECT_EQ(eval(slot, "SwitchWrite('COM4', 'ROUTE 2')"), "undefined");
        EXPECT_EQ(synth.requests(), (std::vector<std::string>{"FREQ?", "OUT ON"}));
        EXPECT_EQ(sw.requests(), (std::vector<std::string>{"ROUTE?", "ROUTE 2"}));
    }
    const CALL_TABLE usage[] = {
        {"SynthWrite('', 'X')", "throw: Usage: SynthWrite(<port>,<command text>)"},
        {"SynthQuery('COM3', '')", "throw: Usage: SynthQuery(<port>,<query text>)"},
        {"SwitchWrite('COM3')", "throw: Usage: SwitchWrite(<port>,<command text>)"},
        {"SwitchQuery('', '')", "throw: Usage: SwitchQuery(<port>,<query text>)"},
    };
    for (const CALL_TABLE& c : usage)
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
    const std::string error = eval(slot, "SynthQuery('COM3', 'FREQ?')");
    EXPECT_EQ(error.rfind("throw: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("throw: ").size());
}

}  // namespace
