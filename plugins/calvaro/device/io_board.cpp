// The board behind the USB controller: attenuators, band switches, the synthesiser that clocks
// the ADCs, the oven-controlled reference and the hardware monitor.
#include "calvaro/device/io_context.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int SYNTH_CHANNEL = 17;
constexpr int SYNTH_DEVICE = 0x58;
constexpr int FRONT_END_CHANNEL_PSM = 18;
constexpr int FRONT_END_REGISTER = 19;
constexpr int MAX_PSM_WRITE = 192;
constexpr int OVEN_SHUTDOWN = 4;

constexpr const char* CYAN = "\x1b[01m\x1b[36m";
constexpr const char* MAGENTA = "\x1b[01m\x1b[35m";
constexpr const char* YELLOW = "\x1b[01m\x1b[33m";
constexpr const char* GREEN = "\x1b[01m\x1b[32m";
constexpr const char* RED = "\x1b[01m\x1b[31m";
constexpr const char* PLAIN = "\x1b[01m\x1b[0m";

}  // namespace

bool QRUSB2_IO_CONTEXT::set_attenuator(int channel, double& db)
{
    db = attenuation_step(db);
    return vendor_request(234, static_cast<uint16_t>(attenuator_request_value(channel, db)), static_cast<uint16_t>(channel));
}

int QRUSB2_IO_CONTEXT::select_band(int channel, int band)
{
    vendor_request(235, static_cast<uint16_t>(band), static_cast<uint16_t>(BAND_SWITCH_CHANNEL[static_cast<size_t>(channel & 3)]));
    return 1;
}

bool QRUSB2_IO_CONTEXT::set_default_attenuation()
{
    for (int k = 0; k < 4; ++k) {
        double db = 10;
        if (!set_attenuator(k, db)) {
            printf(CV_FAILURE, "Could not set default attenuation in channel %d", k);
            return false;
        }
    }
    for (int k = 0; k < 4; ++k) {
        for (uint16_t value : {0x20, 0x10, 0x08, 0xFF80})
            vendor_request(236, value, static_cast<uint16_t>(FRONT_END_CHANNEL[static_cast<size_t>(k)]));
    }
    return true;
}

uint8_t QRUSB2_IO_CONTEXT::PSM_read(int channel, int device_code, int reg)
{
    uint8_t value = 0;
    int32_t length = 1;
    if (!vendor_request(245, true, static_cast<uint16_t>(0x100 + channel), static_cast<uint16_t>(device_code << 8 | reg),
                        &value, length)) {
        printf(CV_FAILURE, "USBAPI: PSM_read() failed");
        return 0;
    }
    return value;
}

bool QRUSB2_IO_CONTEXT::PSM_write(const uint8_t* data, int length, int channel, int device_code, int reg)
{
    if (length > MAX_PSM_WRITE || length < 0) {
        printf(CV_FAILURE, "USBAPI: Bad PSM_write() parameters");
        ++errors;
        return false;
    }
    uint8_t copy[MAX_PSM_WRITE];
    std::memcpy(copy, data, static_cast<size_t>(length));
    int32_t moved = length;
    if (!vendor_request(247, false, static_cast<uint16_t>(length << 8 | channel), static_cast<uint16_t>(device_code << 8 | reg),
                        copy, moved)) {
        printf(CV_FAILURE, "FX2: PSM_write() failed: len=%d, xferred=%d", length, moved);
        return false;
    }
    return true;
}

int QRUSB2_IO_CONTEXT::send_request_251(uint8_t value)
{
    vendor_request(251, value, 0);
    return 1;
}

bool QRUSB2_IO_CONTEXT::POCXO_read_temperature(double& celsius)
{
    float value = 0;
    int32_t length = 4;
    if (!vendor_request(252, true, 0, 0, reinterpret_cast<uint8_t*>(&value), length)) {
        printf(CV_FAILURE, "USBAPI: POCXO_read_temperature() failed");
        return false;
    }
    celsius = value;
    return true;
}

bool QRUSB2_IO_CONTEXT::POCXO_get_oven_parameter(int parameter, double& value)
{
    float single = 0;
    int32_t length = 4;
    if (!vendor_request(253, true, static_cast<uint16_t>(parameter), 0, reinterpret_cast<uint8_t*>(&single), length)) {
        printf(CV_FAILURE, "USBAPI: POCXO_get_oven_parameter() failed");
        return false;
    }
    value = single;
    return true;
}

bool QRUSB2_IO_CONTEXT::POCXO_set_oven_parameter(int parameter, double value)
{
    float single = static_cast<float>(value);
    int32_t length = 4;
    if (!vendor_request(254, false, static_cast<uint16_t>(parameter), 0, reinterpret_cast<uint8_t*>(&single), length)) {
        printf(CV_FAILURE, "USBAPI: POCXO_set_oven_parameter() failed");
        return false;
    }
    return true;
}

bool QRUSB2_IO_CONTEXT::check_clock_pll()
{
    const uint8_t state = PSM_read(SYNTH_CHANNEL, SYNTH_DEVICE, 66);
    if (state & 1) {
        printf(CV_DEBUG, "   (Calibration active)");
        return false;
    }
    if (state & 2) {
        printf(CV_FAILURE, "   (Clock PLL unlocked)");
        return false;
    }
    printf(CV_DEBUG, "   (Clock PLL locked)");
    return true;
}

void QRUSB2_IO_CONTEXT::set_clock_register_21(bool flag)
{
    const uint8_t value = flag ? 0x01 : 0x80;
    PSM_write(&value, 1, SYNTH_CHANNEL, SYNTH_DEVICE, 21);
}

void QRUSB2_IO_CONTEXT::set_clock_trim(double offset_hz, bool direct, bool apply)
{
    trim_code = clock_trim_code(offset_hz, direct);
    reference_offset_hz = offset_hz;
    if (!apply)
        return;
    const uint8_t low = static_cast<uint8_t>(trim_code & 3);
    const uint8_t high = static_cast<uint8_t>(trim_code >> 2);
    PSM_write(&low, 1, SYNTH_CHANNEL, SYNTH_DEVICE, 16);
    PSM_write(&high, 1, SYNTH_CHANNEL, SYNTH_DEVICE, 17);
}

void QRUSB2_IO_CONTEXT::CLOCK_set_output_MHz(double mhz)
{
    if (!monitor.main_board) {
        printf(CV_DEBUG, "MB not present, POCXO not programmed");
        return;
    }
    if (mhz == clock_output_mhz) {
        printf(CV_DEBUG, "   LMK: No change in frequency, skipping");
        return;
    }
    const CLOCK_PLAN plan = plan_clock_output(mhz, reference_offset_hz, trim_code);
    printf(CV_DEBUG, "   LMK: N=%d, D=%d, I=%d, out %8.6lf MHz, VCO %.3lf MHz", static_cast<int>(plan.numerator),
           static_cast<int>(plan.denominator), plan.integer, plan.vco_hz / plan.divider / 1e6, plan.vco_hz / 1e6);
    printf(CV_DEBUG, "     BY0=0x%.02X, BY1=0x%.02X (%d, offset = %.0lf Hz)\n", trim_code >> 2, trim_code & 3, trim_code,
           reference_offset_hz);
    for (int reg : CLOCK_WRITE_ORDER)
        PSM_write(&plan.registers[static_cast<size_t>(reg)], 1, SYNTH_CHANNEL, SYNTH_DEVICE, reg);
    const uint8_t final_write = 2;
    PSM_write(&final_write, 1, SYNTH_CHANNEL, SYNTH_DEVICE, 72);
    clock_output_mhz = mhz;
}

void QRUSB2_IO_CONTEXT::set_adc_clock(double mhz, bool full)
{
    if (device_options[0] == '0')
        CLOCK_set_output_MHz(mhz);
    if (!full)
        return;
    cv_sleep_ms(100);
    POCXO_set_oven_parameter(OVEN_SHUTDOWN, 1);
    for (uint8_t mask : {0x10, 0x08, 0x20, 0x40})
        send_command_0(mask);
    send_command_10(adc_timing);
    POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0);
    flush_data_path(false, 250);
}

bool QRUSB2_IO_CONTEXT::apply_device_options(const char* option_text)
{
    std::snprintf(device_options, sizeof device_options, "%s", option_text ? option_text : "");
    if (device_options[0] == '0')
        return false;
    CLOCK_set_output_MHz(600);
    set_clock_register_21(false);
    send_request_251(0);
    port_shadow[1] &= static_cast<uint8_t>(~port_masks[4]);
    return PSM_write(&port_shadow[1], 1, FRONT_END_CHANNEL_PSM, 0, FRONT_END_REGISTER);
}

void QRUSB2_IO_CONTEXT::report_monitor(int level)
{
    const CV_MONITOR& m = monitor;
    printf(level, " ");
    printf(level, "%s       Temp = %.3lfC%s", CYAN, m.fpga_celsius, PLAIN);
    printf(level, "%s     Vccint = %.4lfv%s", CYAN, m.vccint, PLAIN);
    printf(level, "%s    Vccbram = %.4lfv%s", CYAN, m.vccbram, PLAIN);
    printf(level, "%s     Vccaux = %.4lfv%s", CYAN, m.vccaux, PLAIN);
    printf(level, "%s   VIN_FILT = %.3lfv%s", MAGENTA, m.vin_filt, PLAIN);
    printf(level, "%s  DV_PERIPH = %.5lfv%s", MAGENTA, m.dv_periph, PLAIN);
    printf(level, "%s    DV_MAIN = %.5lfv%s", MAGENTA, m.dv_main, PLAIN);
    printf(level, "%s     I_MAIN = %.1lf mA (%.1lf W)%s", MAGENTA, m.i_main * 1000, m.p_main, PLAIN);
    printf(level, "%s   I_PERIPH = %.1lf mA (%.1lf W)%s", MAGENTA, m.i_periph * 1000, m.p_periph, PLAIN);
    printf(level, "%s    I_TOTAL = %.1lf mA%s", MAGENTA, m.i_total * 1000, PLAIN);
    printf(level, "%s    P_TOTAL = %.1lf W%s", YELLOW, m.p_total, PLAIN);
    if (m.front_board)
        printf(level, "%s     R_ID_F = %.1lfK\t%s", GREEN, m.front_id_ohm / 1000, PLAIN);
    else
        printf(level, "%s     R_ID_F = open%s", RED, PLAIN);
    if (m.main_board)
        printf(level, "%s    R_ID_MB = %.1lfK\t%s", GREEN, m.main_id_ohm / 1000, PLAIN);
    else
        printf(level, "%s    R_ID_MB = open%s", RED, PLAIN);
    printf(level, " ");
}
