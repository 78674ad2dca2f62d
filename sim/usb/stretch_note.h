// The note a simulated unit leaves when the simulator's own lateness made its stream slower than
// real time. The simulator lives in the program's process: it cannot tell a busy machine from a
// program held stopped (a terminal's Ctrl+Z, a debugger), and its words hold for both.
#pragma once

#include <cstdio>
#include <string>

namespace usbsim {

inline constexpr double STRETCH_NOTED = 1.05;   // a stream this many times slower than real time is noted

// `unit`: "77300A", "6640A"; the bus time the stream took and the signal time it made, in the same
// unit of time. Empty when the stream kept real time.
inline std::string stretch_note(const char* unit, double bus_us, double signal_us)
{
    if (signal_us <= 0 || bus_us < signal_us * STRETCH_NOTED)
        return {};
    char line[256];
    std::snprintf(line, sizeof line,
                  "The simulated %s ran %.1f times slower than real time (%.1f s of signal in %.1f s): the machine "
                  "was busy, or the program was held stopped",
                  unit, bus_us / signal_us, signal_us * 1e-6, bus_us * 1e-6);
    return line;
}

}  // namespace usbsim
