// The note a simulated unit leaves when the machine made its stream slower than real time: the
// host kept up, and the time the run took is the machine's.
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
    char line[200];
    std::snprintf(line, sizeof line,
                  "The simulated %s ran %.1f times slower than real time (%.1f s of signal in %.1f s): this machine "
                  "could not make its stream faster",
                  unit, bus_us / signal_us, signal_us * 1e-6, bus_us * 1e-6);
    return line;
}

}  // namespace usbsim
