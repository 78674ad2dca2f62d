// The update check against a web server on the loopback interface that the test runs: versions
// newer, equal, older and release candidates, pages without a usable version, a page larger than
// what is read, a slow server, an error status and a refused port; each for an automatic check
// (reports to the console, the dialog only for a newer version) and for a check the user starts
// from the dialog (failures shown to the user).
#include "shell/update_check.h"

#include "core/console_capture.h"
#include "settings/settings.h"
#include "shell/menu_commands.h"
#include "shell/shell_flags.h"
#include "shell/window_messages.h"

#include "core/wait_until.h"
#include "core/watch_clock.h"
#include "platform/sys/fake_opener.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/close_requests.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every request with one fixed response; a stalling server holds the connection open
// after the headers, until it stops, instead of sending the body.
class LoopbackServer {
public:
    LoopbackServer(std::string status_line, std::string body, bool stalls = false)
        : status(std::move(status_line)), page(std::move(body)), stall(stalls)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        EXPECT_EQ(::listen(fd, 4), 0);
        worker = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        stop = true;
        worker.join();
        ::close(fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/readme.htm"; }
    std::string last_request()
    {
        std::lock_guard lock(mutex);
        return request;
    }

private:
    void serve()
    {
        while (!stop) {
            pollfd wait {fd, POLLIN, 0};
            if (::poll(&wait, 1, 5) <= 0)
                continue;
            const int client = ::accept(fd, nullptr, nullptr);
            std::string text;
            char buffer[2048];
            while (text.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard lock(mutex);
                request = text;
            }
            const std::string head = status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                                     std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n";
            ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
            if (stall) {
                while (!stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                ::send(client, page.data(), page.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::string status, page;
    bool stall;
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::string request;
};

std::string revision_page(const std::string& version_line)
{
    return "<html><body><h1>Varnex</h1>\r\n<h3>Revision History</h3>\r\n<p>" + version_line +
           "\r\n<p>Fixes and improvements</p></body></html>\r\n";
}

// A port where nothing listens.
int closed_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

struct PageCase {
    const char* name;
    std::string status_line;
    std::string body;
    bool stalls;
    bool refused;
    const char* status;     // status line after the check
    const char* failure;    // the report of a failed fetch ("%s": the address), or null
    bool newer;
    const char* latest;     // the latest-version text after the check
};

// The checks keep their normal time limits, so a busy machine never makes a served page late;
// only the stalling server's case cuts the total time, as it never sends its page at all.
class UpdateCheck : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved_endpoints = update_endpoints;
        saved_policy = INI_check_for_updates;
    }
    void TearDown() override
    {
        ::unsetenv("VARNEX_UPDATE_URL");
        update_endpoints = saved_endpoints;
        INI_check_for_updates = saved_policy;
        ShellTest::TearDown();
    }
    // The server for a case, with the total time limit the case needs.
    std::unique_ptr<LoopbackServer> serve(const PageCase& c)
    {
        update_endpoints.total_timeout_ms = c.stalls ? 300 : saved_endpoints.total_timeout_ms;
        return std::make_unique<LoopbackServer>(c.status_line, c.body, c.stalls);
    }
    UPDATE_ENDPOINTS saved_endpoints{};
    uint32_t saved_policy = 1;
};

std::vector<PageCase> page_cases()
{
    const std::string ok = "HTTP/1.1 200 OK";
    const char* up_to_date = "Checking for updates . . . Varnex V1.730 is up to date";
    const char* unreachable = "Checking for updates . . . Unable to access update server";
    const char* no_version = "Couldn't retrieve version information from server";
    return {
        {"newer", ok, revision_page("V1.731 (1 February 2024)"), false, false,
         "Checking for updates . . . Varnex V1.731 (1 February 2024) is available", nullptr, true,
         "1.731 (1 February 2024)"},
        {"same", ok, revision_page("V1.730"), false, false, up_to_date, nullptr, false, "1.730"},
        {"older", ok, revision_page("V1.72"), false, false, up_to_date, nullptr, false, "1.72"},
        {"candidate", ok, revision_page("V1.730 RC3"), false, false, up_to_date, nullptr, false, "1.730 RC3"},
        {"no heading", ok, "<html><h3>Revisions</h3><p>V1.800</p></html>", false, false, unreachable, no_version, false,
         ""},
        {"heading too late", ok, std::string(4100, ' ') + revision_page("V1.800"), false, false, unreachable, no_version,
         false, ""},
        {"no number", ok, revision_page("Version to follow"), false, false, unreachable, no_version, false, ""},
        {"oversized", ok, revision_page("V1.731") + std::string(20000, 'x'), false, false,
         "Checking for updates . . . Varnex V1.731 is available", nullptr, true, "1.731"},
        {"slow", ok, revision_page("V1.731"), true, false, unreachable, "Couldn't open %s (code 0x1C)", false, ""},
        {"missing", "HTTP/1.1 404 Not Found", "<html>gone</html>", false, false, unreachable,
         "Couldn't open %s (code 0x194)", false, ""},
        {"refused", ok, "", false, true, unreachable, "Couldn't open %s (code 0x7)", false, ""},
    };
}

std::string expand(const char* format, const std::string& url)
{
    char text[512];
    std::snprintf(text, sizeof text, format, url.c_str());
    return text;
}

TEST_F(UpdateCheck, AutomaticChecksReportToTheConsoleAndOfferOnlyANewerVersion)
{
    for (const PageCase& c : page_cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<LoopbackServer> server = serve(c);
        const std::string url = c.refused ? "http://127.0.0.1:" + std::to_string(closed_port()) + "/" : server->url();
        ::setenv("VARNEX_UPDATE_URL", url.c_str(), 1);
        alert_text[0] = '\0';
        INI_last_update_check = 0;
        bool dialog_shown = false;
        if (c.newer) {
            ui_test_expect_modal([&](ModalUnderTest& m) {
                dialog_shown = true;
                EXPECT_EQ(m.title(), "A new release of Varnex is available!");
                EXPECT_TRUE(dialog_is_enabled(m.dialog(), UPDATE_DOWNLOAD));
                EXPECT_EQ(dialog_text(m.dialog(), UPDATE_LATEST_VERSION),
                          std::string("Latest available version: ") + c.latest);
                EXPECT_TRUE(m.press(UPDATE_RETURN));
            });
        }
        ConsoleCapture console;
        check_for_updates(false, true);
        const std::string printed = console.take();
        EXPECT_EQ(dialog_shown, c.newer);
        EXPECT_STREQ(status_text, c.status);
        EXPECT_STREQ(alert_text, "");   // an automatic check never disturbs the user
        EXPECT_GT(INI_last_update_check, 1.0);
        if (c.failure != nullptr)
            EXPECT_NE(printed.find(expand(c.failure, url)), std::string::npos) << printed;
        else
            EXPECT_NE(printed.find(std::string("Latest version: ") + c.latest), std::string::npos) << printed;
        if (!c.refused && !c.stalls) {
            const std::string request = server->last_request();
            EXPECT_NE(request.find("User-Agent: AutoUpdateAgent\r\n"), std::string::npos) << request;
            EXPECT_NE(request.find("Cache-Control: no-cache\r\n"), std::string::npos) << request;
        }
        EXPECT_TRUE(ui_test_unexpected_modals().empty());
    }
}

TEST_F(UpdateCheck, TheUserChecksFromTheDialogAndSeesFailures)
{
    for (const PageCase& c : page_cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<LoopbackServer> server = serve(c);
        const std::string url = c.refused ? "http://127.0.0.1:" + std::to_string(closed_port()) + "/" : server->url();
        ::setenv("VARNEX_UPDATE_URL", url.c_str(), 1);
        alert_text[0] = '\0';
        INI_last_update_check = 0;
        INI_check_for_updates = 1;
        ui_test_expect_modal([&](ModalUnderTest& m) {
            UiDialog* dialog = m.dialog();
            EXPECT_EQ(m.title(), "Check for updates");
            EXPECT_EQ(dialog_text(dialog, UPDATE_RUNNING_VERSION), "Currently running version: 1.730");
            EXPECT_EQ(dialog_item_count(dialog, UPDATE_POLICY), 4);
            EXPECT_EQ(dialog_selection(dialog, UPDATE_POLICY), 1);
            EXPECT_FALSE(dialog_is_enabled(dialog, UPDATE_DOWNLOAD));
            EXPECT_TRUE(m.press(UPDATE_CHECK_NOW));
            EXPECT_EQ(dialog_is_enabled(dialog, UPDATE_DOWNLOAD), c.newer);
            const char* title = c.newer ? "A new release of Varnex is available!"
                                : c.latest[0] != '\0' ? "Varnex is up to date -- no newer version available"
                                                      : "Unable to check for updates";
            EXPECT_EQ(m.title(), title);
            dialog_set_selection(dialog, UPDATE_POLICY, 2);
            EXPECT_TRUE(m.press(UPDATE_RETURN));
        });
        check_for_updates(true, false);
        EXPECT_EQ(ui_test_pending_handlers(), 0);
        EXPECT_STREQ(status_text, c.status);
        EXPECT_EQ(std::string(alert_text), c.failure != nullptr ? expand(c.failure, url) : "");
        EXPECT_EQ(INI_last_update_check, 0.0);   // "Check now" is no automatic check
        EXPECT_EQ(INI_check_for_updates, 2u);
    }
}

TEST_F(UpdateCheck, WithoutAPageTheUserIsToldHowToConfigureOne)
{
    update_endpoints.page_url = "";
    ::unsetenv("VARNEX_UPDATE_URL");
    EXPECT_FALSE(update_page_configured());
    INI_last_update_check = 0;
    check_for_updates(false, true);
    EXPECT_STREQ(alert_text, "");
    EXPECT_STREQ(status_text, "");
    EXPECT_EQ(INI_last_update_check, 0.0);

    const char* told = "No update page is configured: build with the CMake option VARNEX_UPDATE_PAGE_URL, or set "
                       "the environment variable VARNEX_UPDATE_URL, to the address of the release-notes page";
    for (const bool from_menu : {true, false}) {
        SCOPED_TRACE(from_menu ? "Help menu" : "Ctrl-U");
        alert_text[0] = '\0';
        if (from_menu)
            menu_command(710);
        else
            ctrl_key_command('U');
        EXPECT_STREQ(alert_text, told);
        EXPECT_TRUE(ui_test_unexpected_modals().empty());   // no dialog to check from
    }

    ::setenv("VARNEX_UPDATE_URL", "http://127.0.0.1:1/readme.htm", 1);
    EXPECT_TRUE(update_page_configured()) << "the environment configures a page";
}

// "Exit and download" ends the program only once the desktop's opener has the address: when it
// ends with status 0, or still runs after the grace time. One that fails at once is reported and
// the program stays. An end asked for meanwhile ends the wait. Whether the program went to end
// shows as the question about the unsaved plot.
TEST_F(UpdateCheck, DownloadEndsTheProgramOnlyOnceTheOpenerHasTheAddress)
{
    const LoopbackServer server("HTTP/1.1 200 OK", revision_page("V1.731"));
    ::setenv("VARNEX_UPDATE_URL", server.url().c_str(), 1);
    ScratchFolder dir;
    const std::filesystem::path bin = dir.path("bin");
    const std::string path_with_opener = bin.string() + ":" + std::getenv("PATH");
    // Runs until the test lets it go (or its folder is gone), then leaves a mark that it has ended.
    const std::string keeps_running =
        "while [ ! -e \"$0.stop\" ] && [ -e \"$0\" ]; do sleep 0.02; done; : > \"$0.ended\"";
    const std::string cannot_open = "Cannot open " + server.url() + ": the desktop's opener xdg-open ";
    const WATCH_TIMING program_timing = update_opener_timing;
    update_opener_timing = WatchClock::timing();
    add_plot(0, "", true);
    struct CASE {
        const char* name;
        std::string opener;
        int64_t step_us;
        int end_at_pump;
        bool ends;
        std::string alert;
        bool by_close_request = false;   // the end asked for by a close request, not a quit
    };
    const CASE cases[] = {
        {"fails at once", "exit 3", 0, 0, false, cannot_open + "failed (exit status 3)"},
        {"succeeds at once", "exit 0", 0, 0, true, ""},
        {"keeps running", keeps_running, 1'000'000, 0, true, ""},
        {"asked to end meanwhile", keeps_running, 1'000'000, 3, false, ""},
        {"a close request meanwhile", keeps_running, 1'000'000, 3, false, "", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        write_fake_opener(bin, c.opener);
        ScopedEnv path("PATH", path_with_opener.c_str());
        // A pump may ask the program to end, as a closed window does.
        static int end_at_pump;
        static bool by_close_request;
        end_at_pump = c.end_at_pump;
        by_close_request = c.by_close_request;
        WatchClock::reset(c.step_us, [](int pumps) {
            if (pumps == end_at_pump && by_close_request)
                ui::request_close();
            else if (pumps == end_at_pump)
                quit_requested = 1;
        });
        alert_text[0] = '\0';
        ui_test_expect_modal([](ModalUnderTest& m) {
            EXPECT_TRUE(m.press(UPDATE_CHECK_NOW));
            EXPECT_TRUE(m.press(UPDATE_DOWNLOAD));
        });
        std::string question;
        if (c.ends) {
            ui_test_expect_modal([&](ModalUnderTest& m) {
                question = m.text();
                EXPECT_TRUE(m.press(id_no));
            });
        }
        check_for_updates(true, false);
        EXPECT_TRUE(ui_test_unexpected_modals().empty());
        EXPECT_EQ(ui_test_pending_handlers(), 0);
        EXPECT_EQ(question, c.ends ? "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?" : "");
        EXPECT_EQ(std::string(alert_text), c.alert);
        if (c.step_us != 0 && c.end_at_pump == 0) {
            EXPECT_GE(WatchClock::now_us, OPENER_GRACE_US);
            EXPECT_GE(WatchClock::pumps, OPENER_GRACE_US / c.step_us) << "the window stays live meanwhile";
        }
        if (c.end_at_pump != 0) {
            EXPECT_EQ(WatchClock::pumps, c.end_at_pump);
        }
        quit_requested = 0;
        EXPECT_EQ(ui::take_close_request(), c.by_close_request);
        if (c.opener == keeps_running) {
            const std::string opener = (bin / "xdg-open").string();
            EXPECT_FALSE(std::filesystem::exists(opener + ".ended"));
            write_bytes(opener + ".stop", "");
            EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(opener + ".ended"); }));
        }
    }
    update_opener_timing = program_timing;
}

TEST_F(UpdateCheck, ClosingTheDialogWithoutAPolicyKeepsThePolicy)
{
    ::setenv("VARNEX_UPDATE_URL", "http://127.0.0.1:1/readme.htm", 1);   // never fetched
    INI_check_for_updates = 4;   // a policy the box does not list
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(dialog_selection(m.dialog(), UPDATE_POLICY), -1);
        m.cancel();
    });
    check_for_updates(true, false);
    EXPECT_EQ(INI_check_for_updates, 4u);
}

}  // namespace
