// The UDP transceiver and the debug console against a listener on 127.0.0.1 (a port the system
// chooses): datagrams, remote texts, lookup failures, and standard output forwarded in chunks.
#include "core/debug_console.h"

#include "core/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A transceiver that waits at most two seconds for a datagram.
struct Listener {
    Listener()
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
    UDPXCVR endpoint{0};
    uint16_t port = 0;
};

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
