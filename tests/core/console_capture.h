// Sends console text into a temporary file for the life of the object and reads it back. A
// capture starts with no warning held back, so a warning that an earlier test gave does not
// keep a different one of this test off the console.
#pragma once

#include "core/reporting.h"

#include <cstdio>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : file(std::tmpfile())
    {
        previous = set_console_stream(file);
        last_warning_text[0] = 0;
        last_warning_ms = 0;
    }
    ~ConsoleCapture()
    {
        set_console_stream(previous);
        std::fclose(file);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written since the last call.
    std::string take()
    {
        std::fflush(file);
        std::string text;
        std::rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
        file = std::tmpfile();
        set_console_stream(file);
        return text;
    }

private:
    FILE* file;
    FILE* previous = nullptr;
};
