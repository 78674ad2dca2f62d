// Starting other programs with posix_spawn, and opening documents with the desktop's opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts the program (searched in PATH) with the arguments (argv[0] included) and no
// descriptors beyond standard input, output and error. With wait, waits for its end and
// stores its exit status (128 + signal when killed); without, a background thread collects
// the program when it ends. Returns 0 or the errno value (also when the program is missing).
int spawn_process(const std::vector<std::string>& argv, bool wait, int* exit_status);

// A program started for a caller that waits for it in a loop of its own: its descriptor turns
// readable when the program ends. A program not collected when the object goes is left to run
// and collected on a thread of its own when it ends.
class STARTED_PROGRAM {
public:
    STARTED_PROGRAM() = default;
    ~STARTED_PROGRAM();
    STARTED_PROGRAM(const STARTED_PROGRAM&) = delete;
    STARTED_PROGRAM& operator=(const STARTED_PROGRAM&) = delete;

    // Starts the program as spawn_process does. Returns 0 or the errno value; *watch_error gets 0
    // or the errno value of the descriptor, which is then -1 (the program runs all the same).
    int start(const std::vector<std::string>& argv, int* watch_error);
    // Readable once the program has ended; -1 when none could be made.
    int descriptor() const { return ended_; }
    // Waits for the program's end and collects it, storing its exit status as spawn_process does.
    // Returns 0 or the errno value.
    int wait(int* exit_status);

private:
    int pid_ = 0;   // 0: none to collect
    int ended_ = -1;
};

// The desktop's opener, found in PATH.
inline constexpr const char* DOCUMENT_OPENER = "xdg-open";

// Opens a file or address with the desktop's opener, as the user's desktop would. Returns 0 or
// errno, ENOENT when PATH holds no opener. When the opener ends, `ended` is called with its exit
// status (not 0: no program for the file, no desktop to show it on), on the thread that collects it.
int open_document(const char* path, std::function<void(int exit_status)> ended = {});

// Why open_document could not start the opener, for a message "Cannot open <path>: <reason>":
// that the opener is not installed, or the system's text for the error.
std::string open_failure_reason(int error);

// Why an opener that started did not open the path, from its exit status, for the same message:
// "the desktop's opener xdg-open failed (exit status <status>)", or the signal that ended it.
std::string opener_exit_reason(int exit_status);
