#include "script/script_engine.h"

#include "core/assertion.h"
#include "core/reporting.h"
#include "model/script_slot.h"
#include "platform/sys/clocks.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/close_requests.h"
#include "script/script_context.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<v8::Platform> platform;
std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
v8::Isolate* isolate = nullptr;
bool v8_started = false;

SLOT_CALLS calls[MAX_SCRIPT_SLOTS];
// The slots whose JavaScript is on the stack, innermost last.
std::vector<SCRIPT_SLOT*> entries;
int native_depth = 0;
bool termination_requested = false;

// The watchdog. The main thread publishes whether JavaScript runs now (not a script function)
// and since when, on the program's monotonic clock; the watchdog thread asks the isolate for an
// interrupt once the stretch passes the limit, and the interrupt, on the main thread, checks
// again and terminates. JavaScript that calls no script function cannot let a close request go
// either: the watchdog also asks for the interrupt when a close signal comes while JavaScript
// runs, and again once the request has waited for the scripts as long as it may, and the
// interrupt stops them as a script function's return under the request would.
enum class RUNNING { nothing, javascript, native };
std::vector<RUNNING> running_stack;
RUNNING running_now = RUNNING::nothing;
std::atomic<bool> counting{false};
std::atomic<int64_t> stretch_start_us{0};
std::atomic<int64_t> limit_us{10'000'000};
std::atomic<bool> interrupt_pending{false};
std::atomic<bool> heap_exhausted{false};
// When, on the program's clock, the pending close request has waited for the scripts on the stack
// as long as it may; INT64_MAX while none waits.
std::atomic<int64_t> close_stop_us{std::numeric_limits<int64_t>::max()};
std::mutex watch_lock;
std::condition_variable watch_wake;
bool watch_stop = false;

void enter_running(RUNNING what)
{
    running_stack.push_back(running_now);
    running_now = what;
    if (what == RUNNING::javascript)
        stretch_start_us = monotonic_us();
    counting = running_now == RUNNING::javascript;
}

void leave_running()
{
    running_now = running_stack.back();
    running_stack.pop_back();
    if (running_now == RUNNING::javascript)
        stretch_start_us = monotonic_us();
    counting = running_now == RUNNING::javascript;
}

bool stretch_exceeded() { return counting && monotonic_us() - stretch_start_us >= limit_us; }

bool javascript_holds_a_close()
{
    return counting && (close_signal_noted() || monotonic_us() >= close_stop_us);
}

// Where the running script stands: "<path> <line>".
std::string script_position(v8::Isolate* iso, const SCRIPT_SLOT& slot)
{
    int line = 0;
    v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(iso, 1);
    if (trace->GetFrameCount() > 0)
        line = trace->GetFrame(iso, 0)->GetLineNumber();
    return std::string(slot.path) + " " + std::to_string(line);
}

void on_interrupt(v8::Isolate* iso, void*)
{
    interrupt_pending = false;
    const bool heap = heap_exhausted.exchange(false);
    if (!heap && !stretch_exceeded()) {
        stop_scripts_holding_a_close();
        return;
    }
    v8::HandleScope scope(iso);
    if (iso->GetCurrentContext().IsEmpty())
        return;
    SCRIPT_SLOT& slot = calling_slot(iso);
    SLOT_CALLS& slot_state = slot_calls(slot);
    if (slot_state.stop_report.empty() && !slot.terminated) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", static_cast<double>(limit_us) / 1e6);
        slot_state.stop_report = script_position(iso, slot) +
                                 (heap ? ": Script ran out of memory" : ": Script ran " + std::string(limit) +
                                                                            " s without returning");
    }
    slot_state.stopped = true;
    terminate_script_execution();
}

// The close request that a script function last returned under, and since when on the program's
// clock it has waited for the scripts on the stack.
unsigned held_request = 0;
int64_t held_since_us = 0;

void request_interrupt()
{
    if (!interrupt_pending.exchange(true))
        isolate->RequestInterrupt(on_interrupt, nullptr);
}

size_t near_heap_limit(void*, size_t current_limit, size_t)
{
    heap_exhausted = true;
    request_interrupt();
    // Room to unwind the script; its context is freed when its slot is released.
    return current_limit + current_limit / 2;
}

void watch();

// The watchdog thread; stopped at the latest when the process ends, also when V8 was left alone.
class WATCHDOG {
public:
    ~WATCHDOG() { stop(); }
    void start()
    {
        watch_stop = false;
        thread = std::thread(watch);
    }
    void stop()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard hold(watch_lock);
            watch_stop = true;
        }
        watch_wake.notify_all();
        thread.join();
    }

private:
    std::thread thread;
};
WATCHDOG watchdog;

void watch()
{
    std::unique_lock hold(watch_lock);
    while (!watch_stop) {
        const int64_t step = std::max<int64_t>(1000, std::min<int64_t>(limit_us / 8, 100'000));
        watch_wake.wait_for(hold, std::chrono::microseconds(step));
        if (!watch_stop && (stretch_exceeded() || javascript_holds_a_close()))
            request_interrupt();
    }
}

}  // namespace

v8::Isolate* script_isolate() { return isolate; }

SLOT_CALLS& slot_calls(const SCRIPT_SLOT& slot) { return calls[&slot - script_slots]; }

SCRIPT_SLOT& calling_slot(v8::Isolate* iso)
{
    v8::Local<v8::Context> context = iso->GetCurrentContext();
    VX_ASSERT(!context.IsEmpty());
    return *static_cast<SCRIPT_SLOT*>(context->GetAlignedPointerFromEmbedderData(SLOT_DATA_INDEX));
}

v8::Local<v8::Context> slot_context(v8::Isolate* iso, const SCRIPT_SLOT& slot)
{
    return slot.context->context.Get(iso);
}

void terminate_script_execution()
{
    termination_requested = true;
    isolate->TerminateExecution();
}

int64_t close_hold_left_us()
{
    const unsigned request = ui::pending_close_request();
    if (request == 0 || entries.empty()) {
        close_stop_us = std::numeric_limits<int64_t>::max();
        return std::numeric_limits<int64_t>::max();
    }
    const int64_t now = monotonic_us();
    if (request != held_request) {
        held_request = request;
        held_since_us = now;
    }
    // An end that nobody is asked about comes whatever the scripts do: they have nothing to wait for.
    close_stop_us = held_since_us + (unasked_end_noted() ? 0 : CLOSE_HOLD_LIMIT_US);
    return close_stop_us - now;
}

void stop_scripts_holding_a_close()
{
    if (close_hold_left_us() > 0)
        return;
    v8::HandleScope scope(isolate);
    for (SCRIPT_SLOT* slot : entries) {
        SLOT_CALLS& state = slot_calls(*slot);
        // The running JavaScript is the innermost script's: its line is where it stopped.
        if (state.stop_report.empty() && !slot->terminated) {
            state.stop_report = (slot == entries.back() ? script_position(isolate, *slot) : std::string(slot->path)) +
                                ": Script stopped, the program is asked to close";
            state.stopped_for_close = true;
        }
        state.stopped = true;
    }
    terminate_script_execution();
}

SCRIPT_ENTRY::SCRIPT_ENTRY(SCRIPT_SLOT& entered) : slot(entered)
{
    // A stop of other JavaScript below must not strike this script.
    if (termination_requested) {
        isolate->CancelTerminateExecution();
        termination_requested = false;
    }
    ++slot_calls(slot).depth;
    entries.push_back(&slot);
    enter_running(RUNNING::javascript);
    // A close request that waits already now waits for this script too; the watchdog learns when
    // its wait ends.
    close_hold_left_us();
}

SCRIPT_ENTRY::~SCRIPT_ENTRY()
{
    leave_running();
    entries.pop_back();
    SLOT_CALLS& state = slot_calls(slot);
    --state.depth;
    if (!entries.empty() && slot_calls(*entries.back()).stopped) {
        terminate_script_execution();
    } else if (termination_requested) {
        isolate->CancelTerminateExecution();
        termination_requested = false;
    }
    if (state.depth == 0 && state.release_pending) {
        dispose_slot_context(slot);
        SCRIPT_SLOT::reset(&slot);
        state = SLOT_CALLS{};
    }
}

NATIVE_CALL::NATIVE_CALL()
{
    ++native_depth;
    enter_running(RUNNING::native);
}

NATIVE_CALL::~NATIVE_CALL()
{
    leave_running();
    --native_depth;
}

bool script_call_on_stack() { return !entries.empty() || native_depth > 0; }

bool script_engine_start(const SCRIPT_ENGINE_OPTIONS& options)
{
    if (isolate != nullptr)
        return true;
    if (v8_started) {
        VX_failure_printf("The script engine cannot start twice");
        return false;
    }
    platform = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(platform.get());
    if (!v8::V8::Initialize()) {
        VX_failure_printf("Couldn't start the script engine");
        return false;
    }
    v8_started = true;
    allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = allocator.get();
    if (options.heap_limit_bytes > 0)
        params.constraints.ConfigureDefaultsFromHeapSize(0, options.heap_limit_bytes);
    isolate = v8::Isolate::New(params);
    isolate->Enter();
    isolate->AddNearHeapLimitCallback(near_heap_limit, nullptr);
    set_script_watchdog_limit(options.watchdog_seconds);
    watchdog.start();
    return true;
}

void script_engine_shutdown()
{
    watchdog.stop();
    if (isolate == nullptr)
        return;
    if (script_call_on_stack()) {
        // The program ends under a running script call: V8 stays as it is until the process is
        // gone, and so do the platform and allocator it uses.
        static_cast<void>(platform.release());
        static_cast<void>(allocator.release());
        return;
    }
    {
        v8::HandleScope scope(isolate);
        for (SCRIPT_SLOT& slot : script_slots) {
            dispose_slot_context(slot);
            SCRIPT_SLOT::reset(&slot);
            slot_calls(slot) = SLOT_CALLS{};
        }
    }
    isolate->Exit();
    isolate->Dispose();
    isolate = nullptr;
    allocator.reset();
    v8::V8::Dispose();
    dispose_v8_platform();
    platform.reset();
}

bool script_engine_running() { return isolate != nullptr; }

const char* script_engine_version() { return isolate != nullptr ? v8::V8::GetVersion() : "none"; }

void pump_script_engine_tasks()
{
    if (isolate != nullptr)
        while (v8::platform::PumpMessageLoop(platform.get(), isolate, v8::platform::MessageLoopBehavior::kDoNotWait)) {
        }
}

void set_script_watchdog_limit(double seconds)
{
    limit_us = static_cast<int64_t>(seconds * 1e6);
    watch_wake.notify_all();
}
