#include "core/helper_programs.h"
#include "core/reporting.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"

#include <string>

namespace {

constexpr int HELPER_REPLY_SIZE = 512;

// Sends the request to the helper; the reply, or the client's error text thrown.
std::string helper_exchange(SCRIPT_CALL& call, const char* program, const char* socket_name)
{
    const std::string port = call.text(0);
    const std::string request = call.text(1);
    if (port.empty() || request.empty())
        call.usage();
    VX_debug_printf("Sending %s: ", request.c_str());
    char reply[HELPER_REPLY_SIZE] = {};
    if (!call_helper_server(program, port.c_str(), socket_name, request.c_str(), reply, sizeof reply))
        call.fail(reply);
    return reply;
}

}  // namespace

void synth_write(SCRIPT_CALL& call) { helper_exchange(call, SYNTH_HELPER_PROGRAM, SYNTH_HELPER_SOCKET); }

void synth_query(SCRIPT_CALL& call) { call.result(helper_exchange(call, SYNTH_HELPER_PROGRAM, SYNTH_HELPER_SOCKET)); }

void switch_write(SCRIPT_CALL& call) { helper_exchange(call, SWITCH_HELPER_PROGRAM, SWITCH_HELPER_SOCKET); }

void switch_query(SCRIPT_CALL& call) { call.result(helper_exchange(call, SWITCH_HELPER_PROGRAM, SWITCH_HELPER_SOCKET)); }
