// The instrument tests run against the simulated Brisvale 77300A on the simulator's bus with a
// virtual clock (the retries of a busy claim wait on none); each test plugs units under serial
// numbers of its own.
#pragma once

#include "calvaro/device/io_context.h"
#include "platform/sys/clocks.h"
#include "platform/usb/usb_simulator.h"

#include <complex>
#include <string>
#include <vector>

const USB_SIM_CONTROL& sim();

// What reached a unit since the last call.
USB_SIM_TRAFFIC traffic_of(const char* serial);

// The serial-number descriptor of an open device as ASCII.
std::string serial_of(const CCyDevice& device);

// Opens the unit in `device` and claims its interface, as a program of another account would,
// whose claim by name this program cannot see; true once it holds the interface.
bool hold_interface(CCyDevice& device, const std::string& serial);

// The model's journal since the last call (see sim/calvaro/calvaro_model.h), read through the
// device's own control endpoint.
std::string journal(USBDEVICE& device);

// The ADC register writes the unit received since the last call, with the bus time of each.
struct TIMED_ADC_WRITE {
    int64_t bus_us = 0;
    int adc = 0, reg = 0, value = 0;
};
std::vector<TIMED_ADC_WRITE> timed_adc_writes(USBDEVICE& device);

// The lines of a journal that start with a prefix.
std::string lines_with(const std::string& journal, const std::string& prefix);

// Milliseconds the device layer slept since the last call (its sleeps take no time in tests).
int slept_ms();

// What the host printed since the last call, one line per report.
std::string host_output();

// The mean phase step of an I/Q sequence (rad per sample).
double mean_step(const std::vector<std::complex<double>>& x);

// A unit on the bus for the life of the object. The text is the serial-number descriptor,
// optionally followed by '|' and the model's settings.
class UNIT {
public:
    explicit UNIT(std::string text);
    ~UNIT();
    UNIT(const UNIT&) = delete;
    UNIT& operator=(const UNIT&) = delete;
    const std::string text;
};

// The program's clocks run on the bus's clock for the life of the object. Each reading of the
// millisecond clock comes held_off_ms later than the one before it, as on a host held off that long
// between its readings; 0: the bus's own time. One at a time.
class BUS_CLOCK {
public:
    explicit BUS_CLOCK(int64_t held_off_ms = 0);
    ~BUS_CLOCK();
    BUS_CLOCK(const BUS_CLOCK&) = delete;
    BUS_CLOCK& operator=(const BUS_CLOCK&) = delete;

private:
    const CLOCK_SOURCES previous_;
};
