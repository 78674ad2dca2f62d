// The connection of one run to the instrument: claims the unit by its serial number, opens it,
// reports its firmware state, sends the instrument's short commands on the bulk OUT endpoint and
// keeps a ring of 32 transfers of 64 KB queued on the bulk IN endpoint.
//
// Commands: [00] reset the FPGA's data path; [01 00]/[01 01] stream off/on; [02] start;
// [03 A0..A3 B0..B3 mask] DDS tuning words, least significant byte first; [04 lines] select
// (latch) lines; [05 lines] serial data lines; [06 lines] serial clock lines; [07 token] session
// token. Line bits: 0x10 the sample-clock tuning DAC (EFC), 0x04 attenuator AT0 (channel 0),
// 0x02 AT1 (channel 2), 0x01 ATR (reference).
#pragma once

#include "nordane/device/usb_device.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/run_priority.h"

#include <cstdint>
#include <functional>
#include <memory>

class NORDANE_SETTINGS;

inline constexpr int RING_TRANSFERS = 32;
inline constexpr int TRANSFER_SIZE = 65536;
// The pause after the data path's reset that the first wait of a run may make.
inline constexpr int RECOVERY_MS = 3000;

// What the measurement state machine asks of a connection.
class IO_CONTEXT {
public:
    virtual ~IO_CONTEXT() = default;
    // dB from the input level to the ADC at a frequency (the channel does not matter).
    virtual double input_level_correction(int channel, double frequency_hz) = 0;
    // Sets a channel's gain (dB, 0 or below) within the attenuator's range; writes back the gain set.
    virtual bool set_channel_gain(int channel, double& gain_db) = 0;
    // Tunes DDS A and B; the achieved frequencies go to the outputs that are given.
    virtual void set_dds(double clock_a, double clock_b, double frequency_a, double frequency_b, uint8_t mask,
                         double* achieved_a, double* achieved_b) = 0;
    virtual void set_efc_dac(uint8_t value) = 0;
};

class NORDANE_IO_CONTEXT : public IO_CONTEXT {
public:
    // Connects with the run's options: claims "Device ID" (or keeps `claimed`, that name's claim
    // taken for the run already), opens the unit, writes its serial back to "Device ID".
    // `connected` tells whether it worked (the failure was reported). `stop` (when set) ends the
    // wait for a unit whose claim is busy.
    explicit NORDANE_IO_CONTEXT(NORDANE_SETTINGS& settings, const std::function<bool()>& stop = {},
                                std::unique_ptr<INSTANCE_LOCK> claimed = nullptr);
    ~NORDANE_IO_CONTEXT() override;
    NORDANE_IO_CONTEXT(const NORDANE_IO_CONTEXT&) = delete;
    NORDANE_IO_CONTEXT& operator=(const NORDANE_IO_CONTEXT&) = delete;

    double input_level_correction(int channel, double frequency_hz) override;
    bool set_channel_gain(int channel, double& gain_db) override;
    void set_dds(double clock_a, double clock_b, double frequency_a, double frequency_b, uint8_t mask,
                 double* achieved_a, double* achieved_b) override;
    void set_efc_dac(uint8_t value) override;

    void flush_input(bool log);
    void enable_stream(bool on);
    void send_start();
    void reset_data_path();
    void set_session_token(uint8_t token);
    void set_attenuator_0(double db);
    void set_attenuator_1(double db);
    void set_attenuator_ref(double db);
    // Stream off, flush, all three attenuators to 7 dB.
    void stop_device();

    bool start_transfers();
    void queue_transfer();
    // Waits for buffer `next`; on success its bytes are in current_buffer() / received_bytes().
    // Only the first wait of a run (first = true) recovers once by resetting the data path.
    // A wait asks stop_requested (when set) every STOP_POLL_MS; once it says yes, the wait ends
    // false at once with `stopped` set and nothing reported.
    bool wait_transfer(int timeout_ms, bool first);
    // Whether the unit's stream has ended: the unit is no longer on the bus, or a transfer in the
    // ring found it gone. Never waits.
    bool stream_ended();
    void stop_transfers();
    const uint8_t* current_buffer() const { return buffers[next]; }
    int received_bytes() const { return received; }

    std::function<bool()> stop_requested;
    bool stopped = false;
    bool connected = false;
    uint8_t controller_major = 0, controller_minor = 0;
    double input_level_offset = 0;
    double attenuator_range = 15.5;
    NORDANE_USBDEVICE device;

private:
    void command(std::initializer_list<uint8_t> bytes);
    // Whether a stop was asked for; notes it in `stopped`.
    bool stop_asked();
    void load_attenuator(uint8_t line, double db);

    std::unique_ptr<RUN_PRIORITY> priority;
    std::unique_ptr<INSTANCE_LOCK> in_use;
    std::unique_ptr<uint8_t[]> ring_memory;
    uint8_t* buffers[RING_TRANSFERS] = {};
    CY_TRANSFER* contexts[RING_TRANSFERS] = {};
    bool pending[RING_TRANSFERS] = {};
    int next = 0;
    int received = 0;
    int max_packet_size = 0;
    int transfer_size = 0;
};
