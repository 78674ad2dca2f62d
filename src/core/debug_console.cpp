#include "core/debug_console.h"

#include "core/time_text.h"
#include "platform/sys/stdout_pipe.h"
#include "platform/sys/thread_info.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <future>

namespace {

constexpr const char* BOLD_WHITE = "\33[01m\33[37m";
constexpr const char* PLAIN = "\33[01m\33[0m";

void print_banner(const char* program_name, const char* host_name)
{
    char when[128];
    format_date_time(when, sizeof when, 0, nullptr, nullptr);
    char dashes[80];
    std::memset(dashes, '-', sizeof dashes - 1);
    dashes[sizeof dashes - 1] = 0;
    std::printf("\n%s%s%s\n\n", BOLD_WHITE, dashes, PLAIN);
    std::printf("%s[%s] %s on %s%s\n\n", BOLD_WHITE, when, program_name, host_name, PLAIN);
    std::printf("%s%s%s\n\n", BOLD_WHITE, dashes, PLAIN);
}

}  // namespace

UCON::UCON(const char* program_name, const char* host, uint16_t port)
{
    set_threshold(LEVEL_NOTICE);
    transceiver.attach_parent(this, false);
    const char* wanted = std::getenv("DEBUG_UCON");
    if (!wanted || wanted[0] == '0')
        return;
    if (start(host, port) && program_name)
        print_banner(program_name, transceiver.host_name());
}

UCON::~UCON()
{
    if (output_thread.joinable()) {
        output->stop();
        output_thread.join();
    }
    output.reset();
}

bool UCON::emit(SRC* origin, int level, const char* text)
{
    // Sent through the pipe, a message about sending would come back to be sent again, and again
    // when sending fails: while the console forwards, its messages go where standard output was.
    if (output && console_stream() == stdout)
        return emit_to(output->original(), level, text);
    return SRC::emit(origin, level, text);
}

bool UCON::start(const char* host, uint16_t port)
{
    if (!transceiver.set_remote(host, port))
        return false;
    if (output_thread.joinable())
        return true;
    // One standard output serves the process: the console that forwards it keeps it.
    if (STDOUT_PIPE::read_in_process())
        return false;
    output = STDOUT_PIPE::redirect();
    if (!output)
        return false;
    std::promise<void> started;
    std::future<void> started_future = started.get_future();
    output_thread = std::thread([this, &started] {
        set_thread_name("UCON output thread", CALLING_THREAD);
        running = true;
        started.set_value();
        forward();
        running = false;
    });
    started_future.wait();
    return true;
}

void UCON::forward()
{
    long n;
    while ((n = output->read(transfer, CHUNK_SIZE)) > 0)
        transceiver.send(transfer, static_cast<size_t>(n), nullptr, nullptr, 10, 10, false);
    // A pipe that failed is read no more: the program must not fill it and wait.
    if (n < 0)
        output->stop();
}

std::unique_ptr<UCON> open_debug_console(const char* program_name)
{
    const char* host = std::getenv("VARNEX_DEBUG");
    if (!host || !host[0])
        host = "localhost";
    uint16_t port = UCON::DEFAULT_PORT;
    if (const char* text = std::getenv("VARNEX_DEBUGPORT")) {
        uint16_t parsed = 0;
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), parsed);
        if (error == std::errc() && *end == 0)
            port = parsed;
    }
    return std::make_unique<UCON>(program_name, host, port);
}
