// The connection to one instrument: claimed for this process, opened by serial number, checked
// and identified on connect; its status packet, hardware monitor, synthesiser state and the ring
// of data transfers that a stream runs through. One thread uses a context at a time.
#pragma once

#include "calvaro/device/clock_plan.h"
#include "calvaro/device/usb_device.h"
#include "platform/dsp/memory.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class INSTANCE_LOCK;

// What a signal search found per input: frequency (Hz), Nyquist zone (1 = first), band, level
// (dBFS), attenuation (dB), and the found and not-found flags.
struct SEARCH_RESULT {
    std::array<double, 4> input_hz{};
    std::array<int, 4> zone{};
    std::array<int, 4> band{};
    std::array<double, 4> level_dbfs{};
    std::array<double, 4> attenuation_db{};
    std::array<bool, 4> found{};
    std::array<bool, 4> not_found{};
};

// The candidate ADC clocks of a search, in the order tried; the first is the preferred one.
inline constexpr std::array<double, 10> CANDIDATE_CLOCKS_MHZ = {114.489725, 123.1915, 120.6385, 114.08165, 124.921,
                                                               117.484,    114.553,  108.564,  102.487,   97.023};

// Connect statuses (the status word).
inline constexpr uint32_t CV_CLOSED = 1;
inline constexpr uint32_t CV_IN_USE = 18;
inline constexpr uint32_t CV_NO_CLAIM = 5;   // no claim could be made: the lock folder or file is refused
inline constexpr uint32_t CV_NOT_FOUND = 34;
inline constexpr uint32_t CV_CONFIG_TIMEOUT = 130;
inline constexpr uint32_t CV_NOT_CONFIGURED = 2;
inline constexpr uint32_t CV_DATA_WAITING = 0x80000102;
inline constexpr uint32_t CV_NO_STATUS = 0x80000002;
inline constexpr uint32_t CV_UNKNOWN_HRAM = 0x402;
inline constexpr uint32_t CV_RELOAD_FPGA = 0x80000000;

inline constexpr int MAX_TRANSFERS = 4096;
// The pause after the FPGA reload that the first wait of a stream may make.
inline constexpr int RESET_PAUSE_MS = 3000;
inline constexpr int MOD_RAW_SAMPLES = 64;

// The failure that says the unit left the bus.
inline constexpr const char* CONNECTION_LOST = "USB connection lost";

class QRUSB2_IO_CONTEXT : public VX_USBDEVICE {
public:
    QRUSB2_IO_CONTEXT(const char* device_name, int transfer_count, int transfer_size);
    ~QRUSB2_IO_CONTEXT() override;

    // Once the unit has left the bus, its lost connection is the report that counts: it is said
    // once, and the device layer's reports after it (or the first, in its place) are only logged.
    void message(int level, const char* text) override;
    // Whether the unit has left the bus; the first time, says so (a failure). Whoever fails for
    // want of the unit afterwards only logs it, so the status line keeps naming the cause.
    bool connection_lost();

    bool connect();
    // Connects; after a failure that asks for it, reloads the FPGA from its flash and connects once
    // more, with `reload_status` (when given) on the status line meanwhile.
    bool connect_with_reload(const char* reload_status = nullptr);
    uint32_t disconnect();

    // Commands.
    bool write_packet(const uint8_t* bytes, int32_t count) { return write_command(bytes, count); }
    bool send_command_0(uint8_t mask) { return write_command(0, mask); }
    bool set_run(bool on) { return write_command(1, on ? 1 : 0); }
    bool send_command_2(uint8_t value) { return write_command(2, value); }
    bool load_dds(const std::array<uint32_t, 4>& words);
    bool set_session_token(uint8_t token) { return write_command(7, token); }
    bool stop_data();
    bool select_streams(uint8_t streams) { return write_command(9, streams); }
    bool send_command_10(uint8_t value);
    int send_command_11(uint8_t value);
    bool request_status();
    bool set_hram_fifo(bool on);
    bool set_hram_gate_a22(uint8_t value);
    bool send_command_114(uint8_t value) { return write_command(114, value); }
    bool send_command_129(uint32_t count);
    bool send_command_130();
    uint8_t hram_read(uint32_t address);

    bool read_status_packet(uint8_t* out, uint32_t timeout_ms);
    void dump_status_packet() const;
    int flush_data_path(bool report, uint32_t timeout_ms);
    int read_raw_samples(int16_t* buffer, int n_samples, uint32_t timeout_ms);

    // The streaming ring.
    bool start_transfers();
    void queue_transfer();
    // Waits for the transfer at the next index; a wait asks stop_requested (when set) at least
    // every STOP_POLL_MS and, once it says yes, ends false at once with `stopped` set and nothing
    // reported.
    bool wait_transfer(uint32_t timeout_ms, bool report_errors, bool allow_reset);
    // Whether the unit's stream has ended: the unit is no longer on the bus, or a transfer in the
    // ring found it gone. Never waits.
    bool stream_ended();
    void stop_transfers();
    void cancel_transfers();
    // The buffer of the transfer at the next index (read it after a true wait_transfer), and the
    // bytes that transfer brought.
    uint8_t* next_buffer() const { return ring_buffers[next_index]; }
    int received_bytes() const { return received; }
    std::function<bool()> stop_requested;
    bool stopped = false;
    // Whether a stop was asked for (stop_requested, when set); notes it in `stopped`.
    bool stop_asked();

    // Board control.
    bool set_attenuator(int channel, double& db);
    int select_band(int channel, int band);
    bool set_default_attenuation();
    uint8_t PSM_read(int channel, int device_code, int reg);
    bool PSM_write(const uint8_t* data, int length, int channel, int device_code, int reg);
    int send_request_251(uint8_t value);
    bool POCXO_read_temperature(double& celsius);
    bool POCXO_get_oven_parameter(int parameter, double& value);
    bool POCXO_set_oven_parameter(int parameter, double value);
    bool check_clock_pll();
    void set_clock_register_21(bool flag);
    void set_clock_trim(double offset_hz, bool direct, bool apply);
    void CLOCK_set_output_MHz(double mhz);
    void set_adc_clock(double mhz, bool full);
    bool apply_device_options(const char* option_text);
    void report_monitor(int level);

    // ADC set-up.
    void write_adc_register(std::vector<uint8_t>& program, int adc, int reg, int value);
    bool FPGA_PSM(const uint8_t* program, int length, bool wait);
    bool initialize_channels(bool register_30, bool register_9, bool configure, bool restart, bool reset);

    // Input search, input measurement and the checks of a clock (input_search.cpp,
    // input_measurement.cpp, level_calibration.cpp).
    int band_for_frequency(double hz);
    bool read_tone_and_level(int channel, double clock_hz, double* tone_hz, double* level_dbfs);
    bool search_signals(SEARCH_RESULT& result, const unsigned* channel_mask, double* clock_hz, bool use_given_clock,
                        bool* error, const double* specified_hz);
    // Loads the four mixers for the clock and frequencies; the residuals (Hz) go to the caller.
    void load_dds(double clock_hz, const double frequency_hz[4], double residual_hz[4]);
    // Streams for duration_ms, then on while fewer than two samples have come, for at most one ring
    // of transfers more; false when still fewer came, the outputs then left as they were.
    bool measure_inputs(int reference_channel, double reference_hz, double clock_hz, double* measured_clock_hz,
                        unsigned channel_mask, const double tone_hz[4], double measured_hz[4], double measured_dbfs[4],
                        int duration_ms);
    double calibrated_level(double frequency_hz, double attenuation_db, double level_dbfs, int kind) const;
    double check_alias_margins(double clock_hz, unsigned channel_mask, const double input_hz[4], const int band[4]);
    double spur_margin(double clock_hz, unsigned channel_mask, const double input_hz[4]);

    int demotion = 0;
    bool connection_lost_said = false;
    uint32_t status = CV_CLOSED;
    uint8_t status_packet[512] = {};
    // The claim by name of device_name while connected. One given before the first connect (the
    // set-up took it with its choice of a free unit) serves in place of a new one.
    std::unique_ptr<INSTANCE_LOCK> claim;
    char device_name[512] = {};
    char options_text[512] = {};
    char serial_value_text[512] = {};
    bool production = true, early_production = false, reference_unit = false;
    int usb_major = 0, usb_minor = 0;
    int fpga_major = 0, fpga_minor = 0;
    uint16_t fpga_version = 0;
    uint8_t adc_format = 0;
    uint8_t adc_timing = 5;
    uint16_t hram_id = 0;
    int hram_row_bits = 0, hram_column_bits = 0;
    int hram_size_code = 8;
    bool hram_fifo_on = true;
    CV_MONITOR monitor;
    bool mod4 = false, intref = false;
    std::array<double, 4> band_low_mhz{}, band_high_mhz{};
    char device_options[260] = "0";
    double clock_output_mhz = 0;
    int trim_code = 465;
    double reference_offset_hz = 0;

    int transfer_count;
    int transfer_size;
    int packets_per_transfer;
    uint64_t bytes_transferred = 0;
    int64_t start_us = 0;
    int next_index = 0;

private:
    bool fail(uint32_t code);
    // Claims the unit by its name, unless the context already holds its claim (one its set-up made);
    // 0 when held, else the status of the failure it reports (failure_format with the name when another
    // holder has it, else why no claim was made).
    uint32_t claim_device_name(const char* failure_format);
    bool begin_ring();

    std::unique_ptr<uint8_t[], void (*)(void*)> ring_memory{nullptr, DSP_free};
    std::vector<uint8_t*> ring_buffers;
    std::vector<CY_TRANSFER*> ring_requests;
    std::vector<char> ring_pending;
    int received = 0;
    bool ring_started = false;
    bool priority_raised = false;
    int normal_nice = 0;
};

// The measurement context: the results of the setup queries' input search and measurement.
class CV_IO_CONTEXT : public QRUSB2_IO_CONTEXT {
public:
    using QRUSB2_IO_CONTEXT::QRUSB2_IO_CONTEXT;

    // Setup query 2: a search of every input over the candidate clocks.
    bool search_inputs();
    // Setup query 6: the searched inputs measured for 500 ms, their levels calibrated.
    bool measure_input_levels();

    SEARCH_RESULT search;
    double search_clock_hz = 0;
    std::array<double, 4> measured_hz{};
    std::array<double, 4> measured_dbfs{};
    std::array<double, 4> calibrated_dbm{};
    double measured_clock_hz = 0;
};

// The device the firmware update talks through: messages go to the host without pumping it.
class FW_USBDEVICE : public USBDEVICE {
public:
    void message(int level, const char* text) override;
};

// The text of a status packet's FIFO pointers and peak fill, written into the caller's buffer.
const char* hram_fifo_status_text(const uint8_t* packet, bool newline, char* text, size_t size);
