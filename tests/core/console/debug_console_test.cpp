// The UDP transceiver and the debug console against a listener on 127.0.0.1 (a port the system
// chooses): datagrams, remote texts, lookup failures, a remote nobody listens at, standard output
// forwarded in chunks, and the console's end while the program prints.
#include "core/debug_console.h"

#include "core/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A transceiver that waits at most two seconds for a datagram.
struct Listener {
    explicit Listener(uint16_t local_port = 0) : endpoint(local_port)
    {
        EXPECT_TRUE(endpoint.set_receive_timeout(2000));
        port = endpoint.bound_port();
    }
    std::string receive()
    {
        char buffer[2048];
        const long n = endpoint.receive(buffer, sizeof buffer, nullptr);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    UDPXCVR endpoint;
    uint16_t port = 0;
};

// A port of 127.0.0.1 that nobody listens at.
uint16_t unheard_port()
{
    UDPXCVR taken(0);
    return taken.bound_port();
}

// Ends the test program when the scope outlives its bound: a console that never stops would
// otherwise hold the program until the test runner gives up.
class Deadline {
public:
    explicit Deadline(const char* what)
        : watcher([this, what] {
              std::unique_lock lock(mutex);
              if (!ended.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) {
                  std::fprintf(stderr, "%s: not over within 10 s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_one();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};

// The test's own standard output goes to a temporary file for the life of the object: it stands
// for the terminal that a console replaces.
class StdoutAside {
public:
    StdoutAside() : file(std::tmpfile()), saved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        dup2(fileno(file), STDOUT_FILENO);
    }
    ~StdoutAside()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::fclose(file);
    }
    StdoutAside(const StdoutAside&) = delete;
    StdoutAside& operator=(const StdoutAside&) = delete;

    std::string text() const
    {
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = pread(fileno(file), buffer, sizeof buffer, static_cast<off_t>(all.size()))) > 0;)
            all.append(buffer, static_cast<size_t>(n));
        return all;
    }

private:
    FILE* file;
    int saved;
};

// Waits (two seconds at most) until the console's thread has read everything printed so far.
void wait_until_read()
{
    int held = 0;
    for (int i = 0; i < 2000 && ioctl(STDOUT_FILENO, FIONREAD, &held) == 0 && held > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Datagrams until the text arrived or none came for two seconds.
std::string receive_through(Listener& listener, const std::string& text)
{
    std::string received;
    for (std::string piece; received.find(text) == std::string::npos && !(piece = listener.receive()).empty();)
        received += piece;
    return received;
}

ino_t stdout_identity()
{
    struct stat info {};
    fstat(STDOUT_FILENO, &info);
    return info.st_ino;
}

class ConsoleEnvironment : public testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : {"DEBUG_UCON", "VARNEX_DEBUG", "VARNEX_DEBUGPORT"})
            unsetenv(name);
    }
};

}  // namespace

TEST(UdpTransceiver, SendsToTheRemoteGivenAsHostAndPort)
{
    ConsoleCapture console;
    Listener listener;
    ASSERT_NE(listener.port, 0);
    UDPXCVR sender(0);
    const std::string remote = "127.0.0.1:" + std::to_string(listener.port);
    ASSERT_TRUE(sender.set_remote(remote.c_str(), 9));
    EXPECT_EQ(std::string(sender.remote_text()), remote);
    EXPECT_TRUE(sender.send_printf("phase %d", 42));
    EXPECT_EQ(listener.receive(), "phase 42");

    ASSERT_TRUE(sender.set_remote("localhost", listener.port));
    EXPECT_EQ(std::string(sender.remote_text()), "localhost:" + std::to_string(listener.port));
    size_t sent = 99;
    EXPECT_TRUE(sender.send("abc", 3, nullptr, &sent, 0, 0, false));
    EXPECT_EQ(sent, 3u);
    EXPECT_EQ(listener.receive(), "abc");
    EXPECT_FALSE(sender.send("", 0, nullptr, &sent, 0, 0, false));
    EXPECT_EQ(sent, 0u);

    UDPXCVR other(0);
    EXPECT_TRUE(other.sendto_printf({0x7F000001, listener.port}, "%s", "direct"));
    EXPECT_EQ(listener.receive(), "direct");
    char empty[1];
    EXPECT_EQ(listener.endpoint.receive(empty, 0, nullptr), 0);
}

// Linux reports that nobody listened for a datagram on the next send to the same remote; a
// reopened socket must still know the remote.
TEST(UdpTransceiver, KeepsItsRemoteWhileNobodyListensAndAcrossAReopen)
{
    ConsoleCapture console;
    const uint16_t port = unheard_port();
    UDPXCVR sender(0);
    ASSERT_TRUE(sender.set_remote("127.0.0.1", port));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sender.send("unheard", 7, nullptr, nullptr, 0, 0, false)) << i << ": " << sender.last_message;

    Listener listener(port);
    ASSERT_EQ(listener.port, port);
    EXPECT_TRUE(sender.send("heard", 5, nullptr, nullptr, 0, 0, false)) << sender.last_message;
    EXPECT_EQ(listener.receive(), "heard");
    sender.close();
    EXPECT_TRUE(sender.send("reopened", 8, nullptr, nullptr, 0, 0, false)) << sender.last_message;
    EXPECT_EQ(listener.receive(), "reopened");
}

TEST(UdpTransceiver, UnknownHostIsReported)
{
    ConsoleCapture console;
    UDPXCVR sender(0);
    EXPECT_FALSE(sender.set_remote("no-such-host.invalid:7", 9));
    EXPECT_EQ(std::string(sender.last_message).rfind("Host 'no-such-host.invalid' not found (code ", 0), 0u)
        << sender.last_message;
    char text[64];
    EXPECT_STRNE(sender.error_text(text, sizeof text, 111), "Hosed");
    EXPECT_EQ(sender.last_error(), 111);
    EXPECT_EQ(sender.set_user_int(5), 0);
    EXPECT_EQ(sender.user_int(), 5);
}

TEST_F(ConsoleEnvironment, StandardOutputArrivesInChunksOfAtMost511Bytes)
{
    ConsoleCapture notices;
    Listener listener;
    const ino_t before = stdout_identity();
    setenv("DEBUG_UCON", "1", 1);
    setenv("VARNEX_DEBUG", ("127.0.0.1:" + std::to_string(listener.port)).c_str(), 1);
    setenv("VARNEX_DEBUGPORT", "1", 1);   // the port in VARNEX_DEBUG wins
    std::string text;
    for (int i = 0; text.size() < 1300; ++i)
        text += "line " + std::to_string(i) + " of the debug console\n";
    {
        auto console = open_debug_console(nullptr);
        ASSERT_TRUE(console->is_running());
        EXPECT_NE(stdout_identity(), before);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    EXPECT_EQ(stdout_identity(), before) << "standard output is put back";
    std::string received;
    while (received.size() < text.size()) {
        const std::string datagram = listener.receive();
        ASSERT_FALSE(datagram.empty()) << "missing after " << received.size() << " bytes";
        EXPECT_LE(datagram.size(), 511u);
        received += datagram;
    }
    EXPECT_EQ(received, text);
}

TEST_F(ConsoleEnvironment, BannerNamesTheProgram)
{
    ConsoleCapture notices;
    Listener listener;
    setenv("DEBUG_UCON", "yes", 1);
    {
        UCON console("varnex64", "127.0.0.1", listener.port);
        ASSERT_TRUE(console.is_running());
    }
    // Everything up to the second dashed line.
    const std::string dashed_end = "-\33[01m\33[0m\n\n";
    std::string received;
    while (received.find(dashed_end) == received.rfind(dashed_end)) {
        const std::string datagram = listener.receive();
        ASSERT_FALSE(datagram.empty()) << received;
        received += datagram;
    }
    EXPECT_NE(received.find("varnex64 on "), std::string::npos) << received;
    EXPECT_NE(received.find("\33[01m\33[37m---"), std::string::npos);
}

// A second console of the process (a plug-in's) leaves standard output with the console that
// forwards it, which goes on receiving everything; on its own it forwards like the first.
TEST_F(ConsoleEnvironment, AConsoleLeavesStandardOutputToTheOneThatForwardsIt)
{
    ConsoleCapture notices;
    Listener first, second;
    setenv("DEBUG_UCON", "1", 1);
    {
        UCON program(nullptr, "127.0.0.1", first.port);
        ASSERT_TRUE(program.is_running());
        const ino_t forwarded = stdout_identity();
        {
            UCON plugin(nullptr, "127.0.0.1", second.port);
            EXPECT_FALSE(plugin.is_running());
            EXPECT_EQ(stdout_identity(), forwarded);
            std::printf("after the plug-in's console\n");
        }
        std::fflush(stdout);
        // The forwarder sends what the pipe holds when it reads: a line may come in pieces.
        std::string received;
        for (std::string piece; received.find('\n') == std::string::npos && !(piece = first.receive()).empty();)
            received += piece;
        EXPECT_EQ(received, "after the plug-in's console\n");
    }
    UCON alone(nullptr, "127.0.0.1", second.port);
    EXPECT_TRUE(alone.is_running());
}

// The console starts before its listener: what is printed then is lost, what is printed once the
// listener is there arrives, and the console ends at once. (Test failures print to standard output:
// the checks come once it is back.)
TEST_F(ConsoleEnvironment, ForwardsToAListenerThatComesLateAndEndsPromptly)
{
    setenv("DEBUG_UCON", "1", 1);
    bool running = false;
    uint16_t port = 0, listened = 0;
    std::string received;
    {
        StdoutAside terminal;
        port = unheard_port();
        Deadline deadline("the console with a late listener");
        UCON console(nullptr, "127.0.0.1", port);
        running = console.is_running();
        for (int i = 0; i < 3; ++i) {
            std::printf("unheard %d\n", i);
            wait_until_read();
        }
        Listener listener(port);
        listened = listener.port;
        std::printf("heard\n");
        received = receive_through(listener, "heard\n");
    }
    ASSERT_TRUE(running);
    ASSERT_EQ(listened, port);
    EXPECT_NE(received.find("heard\n"), std::string::npos) << received;
}

// What the console itself reports (a failing send, say) cannot travel through the pipe it reads:
// sent, it would come back to be sent again without end.
TEST_F(ConsoleEnvironment, ItsOwnMessagesGoWhereStandardOutputWas)
{
    setenv("DEBUG_UCON", "1", 1);
    bool running = false;
    std::string received, local;
    {
        StdoutAside terminal;
        Listener listener;
        {
            Deadline deadline("the console's own message");
            UCON console(nullptr, "127.0.0.1", listener.port);
            running = console.is_running();
            console.printf(SRC::LEVEL_ERROR, "the console's own message");
            std::printf("the program's line\n");
            received = receive_through(listener, "the program's line\n");
        }
        local = terminal.text();
    }
    ASSERT_TRUE(running);
    EXPECT_EQ(received, "the program's line\n");
    EXPECT_NE(local.find("the console's own message\n"), std::string::npos) << local;
}

// A thread prints numbered lines while the console ends: each line arrives exactly once, at the
// listener while the console forwards (every line printed before it began to end among them) and
// at the restored standard output after, in order.
TEST_F(ConsoleEnvironment, EndsWhileAThreadPrintsAndEveryLineArrivesOnce)
{
    constexpr int LINES = 300;
    setenv("DEBUG_UCON", "1", 1);
    bool running = false;
    int before_the_end = 0;
    std::string received, local;
    {
        StdoutAside terminal;
        Listener listener;
        listener.endpoint.set_receive_timeout(100);
        {
            Deadline deadline("the console's end while a thread prints");
            auto console = std::make_unique<UCON>(nullptr, "127.0.0.1", listener.port);
            running = console->is_running();
            std::atomic<bool> listening{true};
            std::thread collector([&] {
                for (std::string piece; !(piece = listener.receive()).empty() || listening;)
                    received += piece;
            });
            std::atomic<int> printed{0};
            std::thread printer([&] {
                for (; printed < LINES; ++printed)
                    std::printf("line %d\n", printed.load());
            });
            while (printed < LINES / 3)
                std::this_thread::yield();
            before_the_end = printed;
            console.reset();
            printer.join();
            listening = false;
            collector.join();
        }
        local = terminal.text();
    }
    ASSERT_TRUE(running);
    std::string lines = received;
    for (size_t at = local.find("line "); at != std::string::npos; at = local.find("line ", at + 1))
        lines += local.substr(at, local.find('\n', at) + 1 - at);
    std::string expected;
    for (int i = 0; i < LINES; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(lines, expected);
    EXPECT_NE(received.find("line " + std::to_string(before_the_end - 1) + "\n"), std::string::npos);
}

TEST_F(ConsoleEnvironment, StaysOffWhenNotAskedForOrTheHostIsUnknown)
{
    const ino_t before = stdout_identity();
    setenv("VARNEX_DEBUG", "127.0.0.1", 1);
    setenv("DEBUG_UCON", "0", 1);
    EXPECT_FALSE(open_debug_console("varnex64")->is_running());
    unsetenv("DEBUG_UCON");
    EXPECT_FALSE(open_debug_console("varnex64")->is_running());

    ConsoleCapture console;
    setenv("DEBUG_UCON", "1", 1);
    setenv("VARNEX_DEBUG", "no-such-host.invalid", 1);
    auto ucon = open_debug_console("varnex64");
    EXPECT_FALSE(ucon->is_running());
    EXPECT_EQ(stdout_identity(), before);
}
