#include "model/host/host_hooks.h"
#include "model/host/setup_requests.h"
#include "model/script_slot.h"
#include "model/source.h"
#include "script/script_calls.h"
#include "script/script_events.h"
#include "script/script_function_handlers.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr int64_t POLL_MS = 10;
constexpr int64_t QUERY_WAIT_MS = 1000;
constexpr int64_t REQUEST_WAIT_MS = 2000;
constexpr int64_t DETECT_WAIT_MS = 10000;
constexpr double NO_READING = -300;

enum SETUP_COMMAND {
    SETUP_QUERY = 1,
    SETUP_DETECT_SIGNALS = 2,
    SETUP_DETECTED_VALID = 3,
    SETUP_DETECTED_FREQ = 4,
    SETUP_DETECTED_AMPLITUDE = 5,
    SETUP_MEASURE_SIGNALS = 6,
    SETUP_MEASURED_FREQ = 7,
    SETUP_MEASURED_AMPLITUDE = 8,
    SETUP_DEFAULT_ATTENUATION = 9,
    SETUP_NUM_WRITE = 10,
};

// What the driver answered: the mailbox record and the reply text.
struct SETUP_ANSWER {
    SETUP_MAILBOX mailbox{};
    std::string reply;
};

// Withdraws a request the driver has not taken yet.
void withdraw_request(SOURCE& owner)
{
    std::lock_guard mail(owner.mailbox_lock);
    if (owner.mailbox.request_pending && !owner.mailbox.reply_ready)
        owner.mailbox.request_pending = 0;
}

// Posts one request into the bound run's mailbox and polls for the answer in 10 ms sleeps on the
// host timer, which end early when a close request has waited long enough for the scripts (the
// request is then withdrawn as at a time-out). The name and reply live in the owner plot, so an
// answer after the time-out lands there and nowhere else.
SETUP_ANSWER exchange(SCRIPT_CALL& call, int command, int argument, double value, const char* name, int64_t wait_ms)
{
    if (host_hooks.pump_messages != nullptr)
        host_hooks.pump_messages();
    SOURCE* bound = call.slot.bound_plot;
    if (bound == nullptr || !bound->in_use)
        call.fail(std::string(call.function.name) + "() failed: script not bound to plot");
    SOURCE& owner = *bound->owner;
    const std::string timed_out = std::string(call.function.name) + "() timed out";
    if (!post_setup_request(owner, command, argument, value, name))
        call.fail(timed_out);
    const int64_t start_us = script_timing.now_us();
    SETUP_ANSWER answer;
    for (;;) {
        if (!sleep_unless_close_held(POLL_MS))
            break;
        if (take_setup_reply(owner, &answer.mailbox)) {
            if (command == SETUP_QUERY) {
                std::lock_guard mail(owner.mailbox_lock);
                answer.reply.assign(owner.mailbox_reply, strnlen(owner.mailbox_reply, SETUP_REPLY_SIZE - 1));
            }
            return answer;
        }
        if (script_timing.now_us() - start_us >= wait_ms * 1000)
            break;
    }
    withdraw_request(owner);
    call.fail(timed_out);
}

int channel(SCRIPT_CALL& call) { return rounded_int(call.number(0)); }

// A reading of a channel: a driver failure throws "<Name>() failed".
void channel_reading(SCRIPT_CALL& call, int command)
{
    const SETUP_ANSWER answer = exchange(call, command, channel(call), NO_READING, nullptr, REQUEST_WAIT_MS);
    if (answer.mailbox.failure)
        call.fail(std::string(call.function.name) + "() failed");
    call.result(command == SETUP_DETECTED_VALID ? (answer.mailbox.argument != 0 ? 1.0 : 0.0) : answer.mailbox.value);
}

// A step of the driver: 1 when it did not fail, else 0.
void driver_step(SCRIPT_CALL& call, int command, int64_t wait_ms)
{
    const SETUP_ANSWER answer = exchange(call, command, 0, 0, nullptr, wait_ms);
    call.result(answer.mailbox.failure ? 0.0 : 1.0);
}

std::string query(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    return exchange(call, SETUP_QUERY, SETUP_REPLY_SIZE, 0, name.c_str(), QUERY_WAIT_MS).reply;
}

}  // namespace

void setup_str_query(SCRIPT_CALL& call) { call.result(query(call)); }

void setup_num_query(SCRIPT_CALL& call)
{
    const std::string reply = query(call);
    double value = 0;
    if (std::sscanf(reply.c_str(), "%lf", &value) != 1)
        value = 0;
    call.result(value);
}

void setup_detect_signals(SCRIPT_CALL& call) { driver_step(call, SETUP_DETECT_SIGNALS, DETECT_WAIT_MS); }

void setup_detected_valid(SCRIPT_CALL& call) { channel_reading(call, SETUP_DETECTED_VALID); }

void setup_detected_freq_hz(SCRIPT_CALL& call) { channel_reading(call, SETUP_DETECTED_FREQ); }

void setup_detected_ampld_dbfs(SCRIPT_CALL& call) { channel_reading(call, SETUP_DETECTED_AMPLITUDE); }

void setup_measure_signals(SCRIPT_CALL& call) { driver_step(call, SETUP_MEASURE_SIGNALS, REQUEST_WAIT_MS); }

void setup_measured_freq_hz(SCRIPT_CALL& call) { channel_reading(call, SETUP_MEASURED_FREQ); }

void setup_measured_ampld_dbm(SCRIPT_CALL& call) { channel_reading(call, SETUP_MEASURED_AMPLITUDE); }

void setup_set_default_attenuation(SCRIPT_CALL& call)
{
    driver_step(call, SETUP_DEFAULT_ATTENUATION, REQUEST_WAIT_MS);
}

void setup_num_write(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    const double value = call.number(1);
    const SETUP_ANSWER answer = exchange(call, SETUP_NUM_WRITE, 0, value, name.c_str(), REQUEST_WAIT_MS);
    call.result(answer.mailbox.failure ? 0.0 : 1.0);
}
