// varnex_data_logger [period_ms]: a simulated data logger for trying the auxiliary traces. It
// prints the device to enter as an auxiliary data source and sends one reading per period
// (1000 ms by default) until it is stopped.
#include "serial/data_logger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const int period_ms = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (period_ms <= 0) {
        std::fprintf(stderr, "Usage: varnex_data_logger [period_ms]\n");
        return 1;
    }
    DATA_LOGGER logger;
    if (!logger.is_open()) {
        std::fprintf(stderr, "No pseudo-terminal could be opened\n");
        return 1;
    }
    std::printf("Data logger on %s (field 1: temperature, field 2: humidity)\n", logger.device_path().c_str());
    std::fflush(stdout);
    for (;;) {
        logger.send_line(logger.next_reading());
        std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
    }
}
