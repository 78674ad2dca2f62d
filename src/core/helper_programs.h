// Requests to the helper programs that drive outside instruments (a synthesizer, a switch).
// Each helper runs beside the program as a local socket server; a call sends one text request
// and receives one text reply, starting the helper program when its socket does not answer.
#pragma once

#include "vxl/vxl.h"

// Socket names of the two helpers, in the program's local socket folder.
inline constexpr const char* SYNTH_HELPER_SOCKET = "SYNH";
inline constexpr const char* SWITCH_HELPER_SOCKET = "SWCH";
inline constexpr const char* SYNTH_HELPER_PROGRAM = "synthhost";
inline constexpr const char* SWITCH_HELPER_PROGRAM = "switchhost";
// A port text holds at most this many characters.
inline constexpr int HELPER_PORT_MAX = 31;

struct HELPER_CALL_SETUP {
    // Where the helper programs are looked for: the program folder, then the start-up folder.
    // Null until start-up sets it; the programs are then looked for in the current folder.
    const APP_FOLDERS* folders = nullptr;
    int reply_timeout_ms = 5000;     // each try waits this long for the reply
    int retry_pause_ms = 100;        // pause between tries
    int max_tries = 50;
    void (*sleep_ms)(int ms) = nullptr;   // null: the system's sleep
};
extern HELPER_CALL_SETUP helper_call_setup;

// Sends request (with its terminating zero byte) to the helper's socket and copies the reply,
// at most reply_size - 1 bytes and a terminator, into reply. When the socket does not answer
// with at least one byte, the program (found by name, started once per call with the argument
// "/port:<port>") is started and the request tried again, up to max_tries times. A port text
// beginning with '$' names an environment variable that holds it. False with an error text in
// reply on failure. Main thread (it blocks for the whole exchange).
bool call_helper_server(const char* program, const char* port, const char* socket_name, const char* request,
                        char* reply, int reply_size);
