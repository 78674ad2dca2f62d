// The CV* instrument-lock functions, DeviceFindByID and DeviceTx.
#include "core/comport.h"
#include "core/reporting.h"
#include "script/device_locks.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"

#include <cstdio>
#include <string>

namespace {

constexpr int DEVICE_BAUD = 115200;
constexpr int DEVICE_BYTE_SIZE = 8;
constexpr size_t DEVICE_TEXT_MAX = 124;
constexpr int DRAIN_MS = 200;
constexpr int REPLY_LINES = 5;
constexpr int REPLY_TOTAL_MS = 1000;
constexpr int REPLY_GAP_MS = 100;
constexpr int REPLY_MAX = COMPORT_READ_BUFFER_SIZE - 1;

std::string trimmed_right(std::string text)
{
    const size_t end = text.find_last_not_of(" \t\r\n\f\v");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// A hexadecimal identifier; unreadable text gives 0.
unsigned hex_id(const std::string& text)
{
    unsigned value = 0;
    if (std::sscanf(text.c_str(), "%X", &value) != 1)
        value = 0;
    return value;
}

}  // namespace

void cv_lock_device(SCRIPT_CALL& call) { call.result(lock_next_device()); }

void cv_release_device_lock(SCRIPT_CALL& call) { release_device_lock(call.text(0)); }

void cv_clear_device_list(SCRIPT_CALL& call)
{
    if (!call.has(0)) {
        clear_device_locks(nullptr);
        return;
    }
    const std::string id = call.text(0);
    clear_device_locks(&id);
}

void cv_contended_locks(SCRIPT_CALL& call) { call.result(contended_device_locks()); }

void cv_alarm(SCRIPT_CALL& call)
{
    const std::string id = call.text(0);
    set_device_alarm(id, call.arg(1)->BooleanValue(call.isolate));
    call.result(0);
}

void device_find_by_id(SCRIPT_CALL& call)
{
    const unsigned vid = hex_id(call.text(0));
    const unsigned pid = hex_id(call.text(1));
    COMPORT port;
    const int count = port.enumerate(nullptr);
    VX_debug_printf("   SFBI: %d port(s) found.  Searching for VID 0x%04X, PID 0x%04X\n", count, vid, pid);
    for (int i = 0; i < count; ++i) {
        const COMPORT_PORT& listed = port.ports[i];
        if (static_cast<unsigned>(listed.vendor_id) == vid && static_cast<unsigned>(listed.product_id) == pid) {
            VX_debug_printf("         Found %s\n", listed.name);
            call.result(std::string(listed.name));
            return;
        }
    }
    VX_debug_printf("         Not found\n");
    call.result(std::string());
}

void device_tx(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    const std::string text = trimmed_right(call.text(1));
    if (text.size() > DEVICE_TEXT_MAX)
        call.fail_named("text longer than 124 characters");
    COMPORT port;
    if (const int error = port.open(name.c_str(), DEVICE_BAUD, false, false, DEVICE_BYTE_SIZE); error != 0)
        call.fail(port.error_text(error, true));
    port.set_rts(true);
    const std::string line = text + "\r\n";
    port.drain(DRAIN_MS);
    int written = 0;
    if (const int error = port.write_string(line.c_str(), &written); error != 0)
        call.fail(port.error_text(error, true));
    VX_debug_printf("   DTX: %s", line.c_str() + line.find_first_not_of(" \t"));
    for (int i = 0; i < REPLY_LINES; ++i) {
        const std::string reply = trimmed_right(port.read_string(REPLY_TOTAL_MS, REPLY_GAP_MS, '\n', REPLY_MAX));
        if (reply.empty())
            break;
        VX_debug_printf("   DTX reply: %s\n", reply.c_str());
    }
}
