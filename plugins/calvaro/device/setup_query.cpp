// The query table of the setup phase, in matching order: a parameter matches when the name
// contains it (the uptime names in any case).
#include "calvaro/device/setup_query.h"

#include "calvaro/device/clock_plan.h"
#include "calvaro/device/io_context.h"
#include "core/text_helpers.h"
#include "core/time_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr uint8_t UPTIME_REQUEST = 213;
constexpr double ID_OPEN_OHM = 10e6;

bool read_uptime_ms(QRUSB2_IO_CONTEXT& io, uint64_t& ms)
{
    uint8_t bytes[8] = {};
    int32_t length = sizeof bytes;
    if (!io.vendor_request(UPTIME_REQUEST, true, 0, 0, bytes, length)) {
        io.printf(CV_FAILURE, "USBAPI: Couldn't read uptime");
        return false;
    }
    ms = 0;
    for (int i = 7; i >= 0; --i)
        ms = ms << 8 | bytes[i];
    return true;
}

void id_resistor_text(char* reply, size_t size, double ohm)
{
    if (ohm > ID_OPEN_OHM)
        std::snprintf(reply, size, "Open");
    else
        std::snprintf(reply, size, "%.1lfK", ohm / 1000);
}

}  // namespace

bool answer_setup_query(const char* name, char* reply, size_t size, QRUSB2_IO_CONTEXT& io,
                        const SETUP_QUERY_TEXTS& texts)
{
    auto has = [&](const char* parameter) { return std::strstr(name, parameter) != nullptr; };
    if (has("Reference ID")) {
        std::snprintf(reply, size, "%s", texts.reference_id);
        return true;
    }
    if (has("Reference options")) {
        std::snprintf(reply, size, "%s", texts.reference_options);
        return true;
    }
    if (has("Reference FW version")) {
        std::snprintf(reply, size, "%s", texts.reference_firmware);
        return true;
    }
    const bool uptime_secs = stristr(name, "Uptime secs") != nullptr;
    if (uptime_secs || stristr(name, "Uptime HMS")) {
        uint64_t ms = 0;
        if (!read_uptime_ms(io, ms))
            return false;
        if (uptime_secs)
            std::snprintf(reply, size, "%.1lf", static_cast<double>(ms) * 0.001);
        else
            format_duration(static_cast<int64_t>(ms) * 1000, reply, size, false, true, true);
        return true;
    }
    if (has("POCXO setpoint") || has("POCXO degs C")) {
        double value = 0;
        const bool read = has("POCXO setpoint") ? io.POCXO_get_oven_parameter(3, value) : io.POCXO_read_temperature(value);
        if (read)
            std::snprintf(reply, size, "%.2lf", value);
        return read;
    }
    static constexpr const char* MONITOR_NAMES[] = {
        "FPGA degs C", "Preregulator output volts", "Instrument power", "Buck input (main)", "Buck input (peripheral)",
        "I_MAIN mA",   "I_PERIPH mA",               "FPGA Vccint",      "FPGA Vccbram",      "FPGA Vccaux",
        "Front panel ID resistor", "Option board ID resistor", "Main board ID resistor"};
    constexpr int OPTION_BOARD = 11;
    int which = -1;
    for (int i = 0; i < static_cast<int>(std::size(MONITOR_NAMES)) && which < 0; ++i)
        if (has(MONITOR_NAMES[i]))
            which = i;
    if (which < 0) {
        std::snprintf(reply, size, "Unknown parameter '%s'", name);
        return true;
    }
    if (which == OPTION_BOARD) {
        std::snprintf(reply, size, "Open");
        return true;
    }
    if (!io.read_status_packet(nullptr, 0))
        return false;
    const CV_MONITOR m = decode_monitor(io.status_packet);
    switch (which) {
    case 0: std::snprintf(reply, size, "%.2lf", m.fpga_celsius); break;
    case 1: std::snprintf(reply, size, "%.2lf", m.vin_filt); break;
    case 2: std::snprintf(reply, size, "%.1lfW (%.0f mA)", m.p_total, m.i_total * 1000); break;
    case 3: std::snprintf(reply, size, "%.1lf W (%.1lf mA)", m.p_main, m.i_main * 1000); break;
    case 4: std::snprintf(reply, size, "%.1lf W (%.1lf mA)", m.p_periph, m.i_periph * 1000); break;
    case 5: std::snprintf(reply, size, "%.1lf", m.i_main * 1000); break;
    case 6: std::snprintf(reply, size, "%.1lf", m.i_periph * 1000); break;
    case 7: std::snprintf(reply, size, "%.4lf", m.vccint); break;
    case 8: std::snprintf(reply, size, "%.4lf", m.vccbram); break;
    case 9: std::snprintf(reply, size, "%.4lf", m.vccaux); break;
    case 10: id_resistor_text(reply, size, m.front_id_ohm); break;
    default: id_resistor_text(reply, size, m.main_id_ohm); break;
    }
    return true;
}
