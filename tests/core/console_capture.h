// Sends console text into a temporary file for the life of the object and reads it back. A
// capture starts with no warning held back, so a warning that an earlier test gave does not
// keep a different one of this test off the console. A run's thread may still be writing when the
// test reads: the file stays the console's for the capture's life, and a reading takes what was
// written since the last one from a descriptor of its own. The test ends its runs' threads before
// the capture ends.
#pragma once

#include "core/reporting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : file(std::tmpfile())
    {
        reader = ::open(("/proc/self/fd/" + std::to_string(fileno(file))).c_str(), O_RDONLY | O_CLOEXEC);
        previous = set_console_stream(file);
        last_warning_text[0] = 0;
        last_warning_ms = 0;
    }
    ~ConsoleCapture()
    {
        set_console_stream(previous);
        std::fclose(file);
        ::close(reader);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written since the last call.
    std::string take()
    {
        std::fflush(file);
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    FILE* file;
    int reader = -1;
    FILE* previous = nullptr;
};
