#include "core/helper_programs.h"

#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/sys/runtime_folder.h"
#include "platform/sys/seqpacket_socket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

HELPER_CALL_SETUP helper_call_setup;

namespace {

void pause_ms(int ms)
{
    if (helper_call_setup.sleep_ms != nullptr)
        helper_call_setup.sleep_ms(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Starts folder + program with "/port:<port>"; logs the command line. 0 or an errno value.
int launch(const char* folder, const char* program, const char* port, std::string& command_line)
{
    const std::string path = std::string(folder) + program;
    command_line = path + " /port:" + port;
    std::printf("Win32Exec(%s)\n", command_line.c_str());
    return spawn_process({path, std::string("/port:") + port}, false, nullptr);
}

// The part of the socket name after its last '/'.
const char* short_name(const char* socket_name)
{
    const char* slash = std::strrchr(socket_name, '/');
    return slash != nullptr ? slash + 1 : socket_name;
}

}  // namespace

bool call_helper_server(const char* program, const char* port, const char* socket_name, const char* request,
                        char* reply, int reply_size)
{
    if (reply == nullptr || reply_size < 2)
        return false;
    const size_t room = static_cast<size_t>(reply_size);
    if (port[0] == '$') {
        const char* value = std::getenv(port + 1);
        if (value == nullptr) {
            std::snprintf(reply, room, "Error: Environment variable '%s' not found", port + 1);
            return false;
        }
        port = value;
    }
    if (std::strlen(port) > HELPER_PORT_MAX) {
        std::snprintf(reply, room, "Error: Port text '%s' is longer than %d characters", port, HELPER_PORT_MAX);
        return false;
    }
    std::string folder, refusal;
    if (make_runtime_folder(folder, refusal) != 0) {
        std::snprintf(reply, room, "Error: No folder for the %s socket: %s", short_name(socket_name), refusal.c_str());
        return false;
    }
    const std::string path = socket_name[0] == '/' ? std::string(socket_name) : folder + socket_name;
    const APP_FOLDERS* folders = helper_call_setup.folders;
    const char* program_folder = folders != nullptr ? folders->AppExe : "./";
    const char* start_folder = folders != nullptr ? folders->InitCWD : "./";
    bool launched = false;
    int call_error = 0;
    for (int tries = 0;; ++tries) {
        std::memset(reply, 0, room);
        size_t received = 0;
        call_error = seqpacket_call(path, request, std::strlen(request) + 1, reply, room - 1,
                                    helper_call_setup.reply_timeout_ms, &received);
        if (call_error == 0 && received > 0) {
            reply[received] = '\0';
            if (tries == 0)
                VX_debug_printf("%s\n", reply);
            else
                VX_debug_printf("%s (%d tries)\n", reply, tries);
            return true;
        }
        if (call_error == 0)
            call_error = ENODATA;
        if (!launched) {
            launched = true;
            std::string first_command, second_command;
            const int first_error = launch(program_folder, program, port, first_command);
            if (first_error != 0 && launch(start_folder, program, port, second_command) != 0) {
                std::snprintf(reply, room, "Error: %s could not be launched (%d,%d)", first_command.c_str(),
                              call_error, first_error);
                return false;
            }
        }
        if (tries + 1 >= helper_call_setup.max_tries)
            break;
        pause_ms(helper_call_setup.retry_pause_ms);
    }
    std::snprintf(reply, room, "CallNamedPipe() failed (%d): try disconnecting and reconnecting the %s hardware",
                  call_error, short_name(socket_name));
    return false;
}
