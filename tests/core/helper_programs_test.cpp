// Requests to helper programs against a test socket server: replies, empty replies, a server
// that starts late or never answers, helper programs started once or missing, and port texts
// from the environment. The pause between tries is injected, so nothing waits on the clock.
#include "core/helper_programs.h"
#include "core/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A sequenced-packet server on a path; each connection gets the reply that answer() gives for
// its request (nullopt-like: a null answer never replies).
class TestServer {
public:
    using Answer = std::function<const char*(const std::string& request, int connection)>;

    TestServer(const std::string& path, Answer answer_for) : answer(std::move(answer_for))
    {
        fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 8), 0);
        worker = std::thread([this] { serve(); });
    }
    ~TestServer()
    {
        stop = true;
        worker.join();
        for (int held : held_connections)
            ::close(held);
        ::close(fd);
    }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    // The requests once at least `count` have come in: a client that gave up waiting may have
    // sent its request before this server took it from the queue.
    std::vector<std::string> requests_when(size_t count)
    {
        wait_until([&] { return requests().size() >= count; });
        return requests();
    }

private:
    void serve()
    {
        for (int connection = 0; !stop;) {
            pollfd wait {fd, POLLIN, 0};
            if (::poll(&wait, 1, 5) <= 0)
                continue;
            const int client = ::accept(fd, nullptr, nullptr);
            char buffer[600] = {};
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            const std::string request(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            {
                std::lock_guard lock(mutex);
                seen.push_back(request);
            }
            const char* reply = answer(request, connection++);
            if (reply == nullptr) {
                held_connections.push_back(client);   // never answered
                continue;
            }
            ::send(client, reply, std::strlen(reply), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    Answer answer;
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> seen;
    std::vector<int> held_connections;
};

std::vector<std::string> read_lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class HelperPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("helper_programs_" + std::to_string(::getpid()));
        fs::create_directories(root / "bin");
        fs::create_directories(root / "start");
        fs::create_directories(root / "run" / "varnex");
        ::chmod((root / "run").c_str(), 0700);   // a runtime folder of the user's own, closed to others
        ::chmod((root / "run" / "varnex").c_str(), 0700);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            saved_runtime = old;
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        std::snprintf(folders.AppExe, sizeof folders.AppExe, "%s/bin/", root.c_str());
        std::snprintf(folders.InitCWD, sizeof folders.InitCWD, "%s/start/", root.c_str());
        saved_setup = helper_call_setup;
        helper_call_setup.folders = &folders;
        helper_call_setup.sleep_ms = [](int ms) {
            pauses.push_back(ms);
            if (on_pause)
                on_pause(static_cast<int>(pauses.size()));
        };
        pauses.clear();
        on_pause = nullptr;
        socket_path = (root / "run" / "varnex" / SYNTH_HELPER_SOCKET).string();
    }
    void TearDown() override
    {
        on_pause = nullptr;
        helper_call_setup = saved_setup;
        if (saved_runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        fs::remove_all(root);
    }

    // A helper program in the folder that appends its arguments to starts.txt.
    void install_program(const fs::path& folder)
    {
        const fs::path program = folder / SYNTH_HELPER_PROGRAM;
        std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> '" << (root / "starts.txt").string() << "'\n";
        ::chmod(program.c_str(), 0755);
    }
    std::vector<std::string> starts()
    {
        // The shell makes the file before it writes the line: wait for the whole line.
        wait_until([&] {
            std::ifstream file(root / "starts.txt");
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            return !text.empty() && text.back() == '\n';
        });
        return read_lines(root / "starts.txt");
    }
    bool call(const char* port, const char* request)
    {
        return call_helper_server(SYNTH_HELPER_PROGRAM, port, SYNTH_HELPER_SOCKET, request, reply, sizeof reply);
    }

    fs::path root;
    std::string saved_runtime;
    std::string socket_path;
    APP_FOLDERS folders {};
    HELPER_CALL_SETUP saved_setup;
    char reply[512] = {};
    static inline std::vector<int> pauses;
    static inline std::function<void(int)> on_pause;
};

TEST_F(HelperPrograms, ARunningServerAnswersTheFirstTry)
{
    TestServer server(socket_path, [](const std::string&, int) { return "FREQ 10000000"; });
    ASSERT_TRUE(call("COM3", "FREQ?")) << reply;
    EXPECT_STREQ(reply, "FREQ 10000000");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], std::string("FREQ?", 6));   // with its zero byte
}

TEST_F(HelperPrograms, AnEmptyReplyIsRetriedAndTheProgramStartedOnce)
{
    install_program(root / "bin");
    TestServer server(socket_path, [](const std::string&, int connection) { return connection < 2 ? "" : "done"; });
    ASSERT_TRUE(call("COM3", "OUT ON")) << reply;
    EXPECT_STREQ(reply, "done");
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(pauses, (std::vector<int>{100, 100}));
    EXPECT_EQ(starts(), std::vector<std::string>{"/port:COM3"});
}

TEST_F(HelperPrograms, ALateServerIsReachedAfterThePauses)
{
    install_program(root / "start");   // only in the start-up folder
    std::unique_ptr<TestServer> server;
    on_pause = [&](int count) {
        if (count == 4)
            server = std::make_unique<TestServer>(socket_path, [](const std::string&, int) { return "ready"; });
    };
    ASSERT_TRUE(call("/dev/ttyUSB0", "ID?")) << reply;
    EXPECT_STREQ(reply, "ready");
    EXPECT_EQ(pauses.size(), 4u);
    EXPECT_EQ(starts(), std::vector<std::string>{"/port:/dev/ttyUSB0"});
}

TEST_F(HelperPrograms, TheSocketFolderIsMadePrivate)
{
    fs::remove_all(root / "run" / "varnex");
    EXPECT_FALSE(call("COM3", "X"));
    EXPECT_EQ(fs::status(root / "run" / "varnex").permissions() & fs::perms::all, fs::perms::owner_all);
    ::chmod((root / "run" / "varnex").c_str(), 0777);
    EXPECT_FALSE(call("COM3", "X"));
    EXPECT_EQ(std::string(reply), "Error: No folder for the SYNH socket: Can't use the lock folder " +
                                      (root / "run" / "varnex").string() +
                                      "/: it is open to other accounts -- giving it mode 700 (chmod 700) avoids it");
}

TEST_F(HelperPrograms, FailuresLeaveTheirTextInTheReply)
{
    ::setenv("VARNEX_TEST_SYNTH_PORT", "COM7", 1);
    ::unsetenv("VARNEX_TEST_UNSET_PORT");
    struct Case {
        const char* port;
        bool program;
        const char* text;   // "%s": the program folder
    } cases[] = {
        {"$VARNEX_TEST_UNSET_PORT", true, "Error: Environment variable 'VARNEX_TEST_UNSET_PORT' not found"},
        {"0123456789012345678901234567890123", true,
         "Error: Port text '0123456789012345678901234567890123' is longer than 31 characters"},
        {"$VARNEX_TEST_SYNTH_PORT", false, "Error: %ssynthhost /port:COM7 could not be launched (2,2)"},
        {"COM3", false, "Error: %ssynthhost /port:COM3 could not be launched (2,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        char expected[600];
        std::snprintf(expected, sizeof expected, c.text, folders.AppExe);
        EXPECT_FALSE(call(c.port, "X"));
        EXPECT_STREQ(reply, expected);
        EXPECT_TRUE(pauses.empty());
    }
    EXPECT_FALSE(fs::exists(root / "starts.txt"));
}

TEST_F(HelperPrograms, AServerThatNeverAnswersFailsAfterFiftyTries)
{
    install_program(root / "bin");
    helper_call_setup.reply_timeout_ms = 5;
    TestServer server(socket_path, [](const std::string&, int) -> const char* { return nullptr; });
    EXPECT_FALSE(call("COM3", "X"));
    EXPECT_STREQ(reply, "CallNamedPipe() failed (110): try disconnecting and reconnecting the SYNH hardware");
    EXPECT_EQ(server.requests_when(50).size(), 50u);
    EXPECT_EQ(pauses.size(), 49u);
    EXPECT_EQ(starts().size(), 1u);
}

}  // namespace
