#include "calvaro_model.h"

#include "sim/usb/descriptor_writer.h"
#include "sim/usb/stretch_note.h"
#include "platform/usb/usb_backend.h"
#include "iq_synth.h"
#include "psm_decoder.h"
#include "spi_flash.h"
#include "unit_settings.h"
#include "sim/intref/module_sim.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

namespace usbsim {

namespace {

constexpr uint8_t EP_DATA_IN = 0x86;
constexpr const char* DEFAULT_SERIAL = "58660.000001";   // a unit plugged without a serial text
constexpr uint32_t PACKET = 512;
constexpr size_t JOURNAL_LIMIT = 1 << 20;
constexpr int DATA_BEFORE_STATUS = 4;   // packets already in the FIFO when a status is asked for
constexpr uint32_t RAW_CAPTURE_LIMIT = 1 << 20;   // samples the capture memory holds
constexpr uint32_t FIFO_BLOCKS = 0x40000;          // the external RAM FIFO's size in 64-byte blocks
constexpr uint32_t FIFO_USUAL_PEAK = 0x100;        // its peak fill on a host that keeps up
constexpr double FIFO_PACKETS = FIFO_BLOCKS * 64.0 / PACKET;   // the packets it holds
constexpr size_t ADC_OF_BAND_SWITCH[4] = {1, 3, 2, 0};   // the band-switch channels 3, 0, 2, 1 serve ADCs 0..3
constexpr double MOD4_BAND3_HIGH_HZ = 405e6;   // the extended range's top band
constexpr double NOMINAL_REFERENCE_HZ = 100e6;   // the synthesiser's reference oscillator

// Monitor words of a healthy unit: 1.0 V core and block RAM, 1.8 V auxiliary, 12 V input,
// 45 degrees, 10 kilohm ID resistors, 1 A on each rail.
uint16_t raw_of(double fraction) { return static_cast<uint16_t>(std::lround(fraction * 65536.0)); }

std::vector<uint8_t> calvaro_configuration()
{
    CONFIGURATION_WRITER w(1);
    for (uint8_t alt = 0; alt < 2; ++alt) {
        w.interface(0, alt, 3, 0xFF);
        w.endpoint(0x01, 2, 512, 0);
        w.endpoint(EP_DATA_IN, 2, 512, 0);
        w.endpoint(0x02, 2, 512, 0);
    }
    return w.close(1);
}

// The ADCs' test pattern: PRBS9 (x^9 + x^5 + 1) in a 16-bit register, four steps a word, the
// word's top bit inverted.
uint16_t prbs9_word(uint16_t& reg)
{
    for (int step = 0; step < 4; ++step) {
        const int bit = ((reg >> 8) ^ (reg >> 4)) & 1;
        reg = static_cast<uint16_t>(reg << 1 | bit);
    }
    return static_cast<uint16_t>(reg ^ 0x8000);
}

// The synthesiser's 100 MHz reference oscillator is pulled by the trim code of registers 16 and
// 17 along its tuning curve, the code for an offset y (Hz) being a polynomial falling from
// -6 kHz to 27 kHz; codes past either end leave it there.
double reference_offset_hz(int code)
{
    auto curve = [](double y) {
        return 465.198853 +
               y * (-0.048238883 + y * (3.48548467e-6 + y * (-2.4876964e-10 + y * (1.10083074e-14 - 1.83333923e-19 * y))));
    };
    double low = -6000, high = 27000;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (curve(mid) > code ? low : high) = mid;
    }
    return (low + high) / 2;
}

uint8_t reversed(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The serial-number descriptor: the text before '|', with each '+' a blank, so that one word of
// VARNEX_SIMULATE names option words too ("calvaro:58710.300004+intref").
std::string descriptor_text(const std::string& text)
{
    std::string descriptor = text.substr(0, text.find('|'));
    std::replace(descriptor.begin(), descriptor.end(), '+', ' ');
    return descriptor;
}

// A transfer the paced stream fills: unit time of its last packet, bus time of its queueing.
struct QUEUED {
    int64_t made_us;
    int64_t queued_us;
};

class CALVARO_MODEL : public DEVICE_MODEL {
public:
    explicit CALVARO_MODEL(const std::string& text)
        : descriptor_(descriptor_text(text)),
          settings_(read_unit_settings(scenario_settings() + "\n" + (text.find('|') == std::string::npos ? "" : text.substr(text.find('|') + 1)))),
          flash_(settings_.blank_flash),
          iq_(settings_.signal),
          psm_([this](int adc, int reg, int value) {
              adc_registers_[adc][reg] = static_cast<uint8_t>(value);
              note("A %d %02X %02X", adc, reg, value);
              char line[64];
              std::snprintf(line, sizeof line, "%lld A %d %02X %02X", static_cast<long long>(now_us_), adc, reg, value);
              append_limited(adc_writes_, line);
          })
    {
        flash_.stuck = settings_.stuck_flash;
        if (settings_.flip >= 0)
            flash_.memory[static_cast<size_t>(settings_.flip) % SPI_FLASH::SIZE] ^= 0xFF;
        done_ = !settings_.not_done;
        pending_.assign(settings_.stale, 0xA5);
        if (settings_.preproduction_bands) {
            iq_.front_end.band_low_hz = {0, 51e6, 94e6, 140e6};
            iq_.front_end.band_high_hz = {51e6, 120e6, 168e6, 205e6};
        }
        oven_[3] = 60.0f;
        oven_[4] = 0.0f;
        const std::string options = " " + descriptor_.substr(std::min(descriptor_.size(), descriptor_.find(' '))) + " ";
        if (options.find(" mod4 ") != std::string::npos || options.find(" m4 ") != std::string::npos)
            iq_.front_end.band_high_hz[3] = MOD4_BAND3_HIGH_HZ;
        if (options.find(" intref ") != std::string::npos || options.find(" ir ") != std::string::npos)
            intref_ = std::make_unique<INTREF_MODULE_SIM>(settings_.atomic_standard);
    }

    const char* device_class() const override { return CALVARO_CLASS; }

    DESCRIPTOR_SET descriptors() const override
    {
        DESCRIPTOR_SET set;
        set.device = device_descriptor(0x0200, 0xFF, 64, 0xA001, 1);
        set.configurations.push_back(calvaro_configuration());
        set.strings[0] = language_descriptor({1033});
        set.strings[1] = string_descriptor("Brisvale");
        set.strings[2] = string_descriptor("77300A");
        set.strings[3] = string_descriptor(descriptor_);
        return set;
    }

    REPLY control(const uint8_t setup[8], uint8_t* data, uint32_t length, int64_t now_us) override
    {
        REPLY r;
        r.due_us = now_us;
        seen(now_us);
        const uint8_t request = setup[1];
        const uint16_t value = static_cast<uint16_t>(setup[2] | setup[3] << 8);
        const uint16_t index = static_cast<uint16_t>(setup[4] | setup[5] << 8);
        if (request == SIM_JOURNAL_REQUEST) {
            std::string& source = value == 1 ? adc_writes_ : journal_;
            r.bytes = static_cast<uint32_t>(std::min<size_t>(length, source.size()));
            std::memcpy(data, source.data(), r.bytes);
            source.erase(0, r.bytes);
            return r;
        }
        const bool in = setup[0] & 0x80;
        std::string hex;
        for (uint32_t i = 0; !in && i < length && i < 32; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, " %02X", data[i]);
            hex += b;
        }
        note("R %d %04X %04X%s", request, value, index, hex.c_str());
        r.bytes = length;
        switch (request) {
        case 160:
            if (value == 0xE600 && length >= 1)
                cpu_reset_ = data[0] != 0;
            else
                std::copy_n(data, std::min<size_t>(length, 0x4000 - std::min<size_t>(value, 0x4000)), ram_.begin() + std::min<size_t>(value, 0x4000));
            break;
        case 209: {
            const uint8_t status[8] = {static_cast<uint8_t>(done_ || settings_.lost_done ? 1 : 0), static_cast<uint8_t>(done_ ? 1 : 0), 0x0A, 0,
                                       static_cast<uint8_t>(settings_.usb_minor), static_cast<uint8_t>(settings_.usb_major), 0, 0};
            r.bytes = std::min<uint32_t>(length, 8);
            std::memcpy(data, status, r.bytes);
            break;
        }
        case 210:
            for (uint32_t i = 0; i < length; ++i)
                image_.push_back(reversed(data[i]));
            break;
        case 212: reload_from_flash(); break;
        case 213: {   // uptime in milliseconds of bus time
            const uint64_t ms = static_cast<uint64_t>(now_us / 1000);
            r.bytes = std::min<uint32_t>(length, 8);
            for (uint32_t i = 0; i < r.bytes; ++i)
                data[i] = static_cast<uint8_t>(ms >> (8 * i));
            break;
        }
        case 217:
            for (uint32_t i = 0; i < length && value + i < eeprom_.size(); ++i) {
                if (!in)
                    eeprom_[value + i] = data[i];
                else
                    data[i] = static_cast<uint8_t>(eeprom_[value + i] ^ (value + i == settings_.eeprom_flip ? 0xFF : 0));
            }
            break;
        case 218:
            image_.clear();
            done_ = false;
            loader_ = false;
            break;
        case 219:
            done_ = !image_.empty();
            loader_ = done_;
            stop_stream();
            break;
        case 211:   // re-enumeration: the unit is back at once under its serial number
        case 220: break;
        case 234: iq_.front_end.attenuation_db[index & 3] = (value & 0xFF) / 4.0; break;
        case 235: iq_.front_end.band[ADC_OF_BAND_SWITCH[index & 3]] = value & 3; break;
        case 236: break;
        case 245:
            r.bytes = std::min<uint32_t>(length, 1);
            if (r.bytes)
                data[0] = psm_read(value & 0xFF, index >> 8, index & 0xFF);
            break;
        case 247: psm_write(value & 0xFF, index >> 8, index & 0xFF, data, length); break;
        case 251: break;
        case 252: r.bytes = give_float(data, length, 61.25f); break;
        case 253: r.bytes = give_float(data, length, oven_[value]); break;
        case 254:
            if (length >= 4) {
                float f;
                std::memcpy(&f, data, 4);
                if (!(value == 4 && settings_.oven_stuck))
                    oven_[value] = f;
            }
            break;
        default: r.outcome = USB_STALL; r.bytes = 0; break;
        }
        return r;
    }

    REPLY out_data(uint8_t endpoint, const uint8_t* data, uint32_t length, int64_t now_us) override
    {
        REPLY r;
        r.due_us = now_us;
        r.bytes = length;
        seen(now_us);
        if (endpoint != 0x02 || length == 0)
            return r;
        if (data[0] == 16 && !loader_) {
            note("C 10 %d", length > 1 ? data[1] : 0);
        } else {
            std::string hex;
            for (uint32_t i = 0; i < length && i < 24; ++i) {
                char b[4];
                std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", data[i]);
                hex += b;
            }
            note("C %s", hex.c_str());
        }
        if (loader_)
            loader_command(data, length, now_us);
        else
            command(data, length, now_us);
        return r;
    }

    REPLY in_data(uint8_t endpoint, uint8_t* data, uint32_t length, int64_t now_us, const void* transfer) override
    {
        REPLY r;
        r.due_us = now_us;
        if (endpoint != EP_DATA_IN)
            return r;
        if (!streaming_) {
            if (pending_.empty()) {
                r.kind = REPLY_LATER;
                return r;
            }
            r.bytes = static_cast<uint32_t>(std::min<size_t>(length, pending_.size()));
            std::copy_n(pending_.begin(), r.bytes, data);
            pending_.erase(pending_.begin(), pending_.begin() + r.bytes);
            if (loader_ && flash_.busy(now_us))
                r.due_us = now_us + (flash_.stuck ? 1000000 : 10000);   // a busy flash answers slowly
            return r;
        }
        if (settings_.stream_faults.ends(data_packets_, r))
            return r;
        uint32_t packets = length / PACKET;
        if (settings_.paced && packets > 0) {
            // The unit makes its packets as its clock runs: a transfer is filled when its last
            // packet is made, so a command (a new token, a status request) reaches every packet
            // made after it, however many transfers wait on the bus.
            // A transfer is filled in its turn, after those queued before it, even when its
            // packets were made by the time it was queued (a host that fell behind).
            const double per_packet = 1e6 * iq_.nb_packet_seconds() / (streams_ == 3 ? 11 : 1);
            auto queued = queued_.find(transfer);
            if (queued == queued_.end()) {
                keep_fifo(now_us, per_packet, !queued_.empty());
                stream_due_us_ += static_cast<int64_t>(packets * per_packet);
                queued = queued_.emplace(transfer, QUEUED{stream_due_us_, now_us}).first;
                r.kind = REPLY_AT;
                r.due_us = bus_due(queued->second);
                return r;
            }
            // The bus may ask for a transfer before an earlier one that is still to be filled, or
            // while the simulator is held making one: transfers are filled in their order all
            // the same.
            const int64_t due = bus_due(queued->second);
            if (now_us < due || !first_to_fill(queued->second)) {
                r.kind = REPLY_AT;
                r.due_us = due;
                return r;
            }
            // Asked after its time, the simulator came late to it: what the unit made meanwhile
            // waited in the FIFO, which this transfer and the next take at once.
            keep_fifo(now_us, per_packet, true);
            delivered_us_ = queued->second.made_us;
            queued_.erase(queued);
            packets = settings_.stream_faults.delivered(packets);
            for (uint32_t p = 0; p < packets; ++p)
                next_packet(data + p * PACKET);
            r.bytes = packets * PACKET;
            held_until_us_ = (bus_clock ? bus_clock() : now_us) + settings_.stream_faults.held_us();
            r.due_us = held_until_us_;
            // The packets the unit made while the simulator made this transfer.
            keep_fifo(held_until_us_, per_packet, true);
            return r;
        }
        packets = settings_.stream_faults.delivered(packets);
        for (uint32_t p = 0; p < packets; ++p)
            next_packet(data + p * PACKET);
        r.bytes = packets * PACKET;
        return r;
    }

    void cancelled(const void* transfer) override { queued_.erase(transfer); }

    std::string take_note() override { return std::exchange(note_, {}); }

    bool select_alt_setting(uint8_t alt_setting) override { return alt_setting <= 1; }
    void reset() override
    {
        if (settings_.lost_done)
            done_ = false;
    }

private:
    // Signal time starts with the first request the unit answers.
    void seen(int64_t now_us)
    {
        if (origin_us_ < 0)
            origin_us_ = now_us;
        now_us_ = now_us;
    }

    double bus_seconds(int64_t now_us) const { return static_cast<double>(now_us - origin_us_) * 1e-6; }

    void note(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char line[160];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
        append_limited(journal_, line);
    }

    static void append_limited(std::string& log, const char* line)
    {
        if (log.size() > JOURNAL_LIMIT)
            log.erase(0, log.size() / 2);
        log += line;
        log += '\n';
    }

    static uint32_t give_float(uint8_t* data, uint32_t length, float value)
    {
        if (length < 4)
            return 0;
        std::memcpy(data, &value, 4);
        return 4;
    }

    void reload_from_flash()
    {
        loader_ = false;
        stop_stream();
        pending_.clear();
        done_ = !std::all_of(flash_.memory.begin(), flash_.memory.begin() + 0x1000, [](uint8_t b) { return b == 0xFF; });
    }

    // The unit makes its packets from the stream's start on, whether or not the host has room
    // for them: what no transfer took yet waits in the FIFO, and once more than the FIFO holds
    // waited, the oldest is lost and the next packet made carries the error bit. That is the
    // host's doing only while it leaves no transfer queued; while a transfer waits for packets
    // whose time has come, or the simulator still makes the last one (`simulator_late`), the
    // simulator is behind the unit's clock, and that clock waits for it (the stream is
    // stretched) instead of losing what the simulator could not make in time.
    void keep_fifo(int64_t now_us, double per_packet, bool simulator_late)
    {
        const int64_t holds_us = static_cast<int64_t>(FIFO_PACKETS * per_packet);
        const int64_t beyond = now_us - stretch_us_ - delivered_us_ - holds_us;
        if (beyond <= 0)
            return;
        if (simulator_late) {
            stretch_us_ += beyond;
            return;
        }
        delivered_us_ += beyond;
        stream_due_us_ = std::max(stream_due_us_, delivered_us_);
        overflow_due_ = true;
    }

    // Bus time at which a queued transfer's last packet is made, or its queueing when the FIFO
    // held its packets already, or the end of the simulator's hold.
    int64_t bus_due(const QUEUED& q) const { return std::max({q.made_us + stretch_us_, q.queued_us, held_until_us_}); }

    bool first_to_fill(const QUEUED& q) const
    {
        return std::none_of(queued_.begin(), queued_.end(), [&](const auto& other) { return other.second.made_us < q.made_us; });
    }

    void start_stream(int64_t now_us)
    {
        iq_.catch_up(bus_seconds(now_us));
        overflowed_ = overflow_due_ = false;
        stream_due_us_ = delivered_us_ = stream_start_us_ = now_us;
        stretch_us_ = 0;
        queued_.clear();   // transfers the host cancelled since
    }

    // A stream that the simulator made slower than real time says so once it ends, for a run's
    // end to pass on.
    void end_stream()
    {
        if (!streaming_)
            return;
        const double elapsed = static_cast<double>(now_us_ - stream_start_us_);
        note_ = stretch_note("77300A", elapsed, elapsed - static_cast<double>(stretch_us_));
    }

    void stop_stream()
    {
        end_stream();
        streaming_ = false;
        stream_due_us_ = 0;
        queued_.clear();
    }

    uint8_t psm_read(int channel, int device, int reg)
    {
        if (channel == 17 && device == 0x58 && reg == 66)
            return settings_.pll_unlocked ? 0x02 : 0x00;
        if (channel == 17 && device == 0x58)
            return synth_[reg & 0x7F];
        return channel == 18 ? front_end_ : 0;
    }

    void psm_write(int channel, int device, int reg, const uint8_t* data, uint32_t length)
    {
        for (uint32_t i = 0; i < length; ++i) {
            if (channel == 17 && device == 0x58) {
                const int r = (reg + static_cast<int>(i)) & 0x7F;
                synth_[r] = data[i];
                note("L %d %02X", r, data[i]);
                if (r == 72)
                    note_clock();
            } else if (channel == 18 && device == 0 && reg == 19) {
                front_end_ = data[i];
            }
        }
    }

    void note_clock()
    {
        const int d = (synth_[22] & 1) << 8 | synth_[23];
        const int integer = (synth_[25] & 0x0F) << 8 | synth_[26];
        const uint32_t num = static_cast<uint32_t>((synth_[27] & 0x3F) << 16 | synth_[28] << 8 | synth_[29]);
        const uint32_t den = static_cast<uint32_t>((synth_[30] & 0x3F) << 16 | synth_[31] << 8 | synth_[32]);
        const double vco = (integer + (den ? static_cast<double>(num) / den : 0.0)) * NOMINAL_REFERENCE_HZ / 1e6;
        note("CLK D=%d I=%d N=%u/%u VCO=%.3f OUT=%.6f", d, integer, num, den, vco, d ? vco / d : 0.0);
        const double reference_scale = 1 + reference_offset_hz(synth_[17] << 2 | (synth_[16] & 3)) / NOMINAL_REFERENCE_HZ;
        if (d)
            iq_.set_clock(vco / d * 1e6 * reference_scale);
    }

    void command(const uint8_t* c, uint32_t length, int64_t now_us)
    {
        const uint8_t arg = length > 1 ? c[1] : 0;
        switch (c[0]) {
        case 1:
            if (arg != 0 && !streaming_)
                start_stream(now_us);
            else if (arg == 0)
                end_stream();
            streaming_ = arg != 0;
            break;
        case 3:
            for (size_t k = 0; k < 4 && 1 + 4 * k + 3 < length; ++k)
                iq_.front_end.dds[k] = static_cast<uint32_t>(c[1 + 4 * k] | c[2 + 4 * k] << 8 | c[3 + 4 * k] << 16 |
                                                   static_cast<uint32_t>(c[4 + 4 * k]) << 24);
            break;
        case 7:
            if (!settings_.stream_faults.no_echo)
                token_ = arg;
            break;
        case 8:
            stop_stream();
            break;
        case 9: streams_ = arg; break;
        case 16:
            if (length >= 2)
                psm_.run(c + 2, std::min<uint32_t>(c[1], length - 2));
            break;
        case 32:
            queue_status();
            status_delay_ = streaming_ ? DATA_BEFORE_STATUS : 0;
            // A status packet restarts the sync words when it goes out, not when asked for.
            sync_restart_ = streaming_;
            break;
        case 112: fifo_on_ = arg != 0; break;
        case 113:
            if (length >= 9) {
                const uint32_t address = static_cast<uint32_t>((c[4] & 0x0F) << 20 | c[5] << 12 | c[6] << 4 | (c[8] & 7) << 1);
                hram_result_ = c[3] == 0xC0 ? settings_.hram : static_cast<uint16_t>(address * 3);
            }
            break;
        case 116: gate_a22_ = arg; break;
        case 129:
            if (length >= 5)
                raw_count_ = static_cast<uint32_t>(c[1] | c[2] << 8 | c[3] << 16 | c[4] << 24);
            break;
        case 130: queue_raw(now_us); break;
        case 144:
            if (intref_ && length >= 2)
                intref_->set_lines(c[1]);
            break;
        case 146:
            if (intref_ && length >= 2)
                intref_->receive(std::string(reinterpret_cast<const char*>(c + 2), std::min<uint32_t>(c[1], length - 2)));
            break;
        default: break;
        }
    }

    // The module's replies enter the 256-byte receive ring of the status packets, at most half a
    // ring between two packets, as the UART's rate allows.
    void fill_uart(uint8_t* s)
    {
        if (intref_) {
            uart_pending_ += intref_->take_output();
            const size_t n = std::min<size_t>(uart_pending_.size(), 128);
            for (size_t i = 0; i < n; ++i)
                uart_ring_[uart_head_++] = static_cast<uint8_t>(uart_pending_[i]);
            uart_pending_.erase(0, n);
        }
        if (++status_count_ == settings_.uart_error)
            ++uart_start_errors_;
        s[48] = uart_head_;
        s[49] = uart_start_errors_;
        s[50] = uart_stop_errors_;
        std::copy(uart_ring_.begin(), uart_ring_.end(), s + 248);
    }

    void loader_command(const uint8_t* c, uint32_t length, int64_t now_us)
    {
        switch (c[0]) {
        case 2: flash_.select(length > 1 && c[1] == 1, now_us); break;
        case 5: {
            uint8_t block[PACKET];
            flash_.clock_out(block, now_us);
            pending_.insert(pending_.end(), block, block + PACKET);
            break;
        }
        case 6:
            if (length >= 2 && access_)
                flash_.shift(c + 2, std::min<uint32_t>(c[1] + 1u, length - 2));
            break;
        case 7: access_ = length > 1 && c[1] == 1; break;
        default: break;
        }
    }

    void put16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
    void put32(uint8_t* p, uint32_t v) { put16(p, static_cast<uint16_t>(v)); put16(p + 2, static_cast<uint16_t>(v >> 16)); }

    void queue_status()
    {
        uint8_t s[PACKET] = {};
        s[0] = 0;
        s[1] = static_cast<uint8_t>(settings_.fpga_minor);
        s[2] = static_cast<uint8_t>(settings_.fpga_major);
        s[3] = 0x02;
        s[4] = token_;
        s[5] = overflowed_ ? 0x01 : 0x00;
        put16(s + 19, hram_result_);
        put16(s + 24, raw_of((45.0 + 273.15 + 7.0) / 503.975));
        put16(s + 26, raw_of(1.0 / 3.0));
        put16(s + 28, raw_of(1.8 / 3.0));
        put16(s + 30, raw_of(1.0 / 3.0));
        put16(s + 32, raw_of(settings_.amps / 20 / 0.1605));
        put16(s + 34, raw_of(settings_.amps / 20 / 0.1605));
        put16(s + 36, raw_of(settings_.vin / 29.7));
        put16(s + 40, settings_.main_board ? raw_of(0.5) : 0xFFFF);
        put16(s + 42, raw_of(0.5));
        put32(s + 56, 0x12340);
        put32(s + 60, 0x12300);
        put32(s + 64, 0x40);
        put32(s + 68, overflowed_ ? FIFO_BLOCKS : FIFO_USUAL_PEAK);
        fill_uart(s);
        pending_.insert(pending_.end(), s, s + PACKET);
        if (!streaming_)
            sync_ = 0;
    }

    void queue_raw(int64_t now_us)
    {
        iq_.catch_up(bus_seconds(now_us));
        const bool later_design = settings_.fpga_major > 0 || settings_.fpga_minor > 2;
        uint32_t samples = std::min(later_design && raw_count_ ? raw_count_ - 1 : raw_count_, RAW_CAPTURE_LIMIT);
        if (settings_.short_capture)
            samples /= 2;
        std::vector<uint8_t> records(8 * static_cast<size_t>(samples));
        iq_.capture_raw(records.data(), samples);
        std::array<uint16_t, 4> pattern{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        for (uint32_t i = 0; i < samples; ++i) {
            for (size_t k = 0; k < 4; ++k) {
                if (adc_registers_[k][13] == 6)   // the ADC's test pattern in place of its input
                    put16(records.data() + 8 * i + 2 * k,
                          static_cast<uint16_t>(prbs9_word(pattern[k]) & (settings_.stuck_lsbs ? 0xFFFC : 0xFFFF)));
            }
        }
        pending_.insert(pending_.end(), records.begin(), records.end());
    }

    void next_packet(uint8_t* p)
    {
        if (!pending_.empty() && status_delay_ == 0) {
            if (sync_restart_) {
                sync_ = 0;
                sync_restart_ = false;
            }
            const size_t n = std::min<size_t>(PACKET, pending_.size());
            std::copy_n(pending_.begin(), n, p);
            std::fill(p + n, p + PACKET, 0);
            pending_.erase(pending_.begin(), pending_.begin() + n);
            return;
        }
        ++data_packets_;
        if (status_delay_ > 0)
            --status_delay_;
        std::memset(p, 0, PACKET);
        const bool wideband = streams_ == 3 && data_packets_ % 11 != 1;
        p[0] = wideband ? 3 : 2;
        p[4] = token_;
        if (data_packets_ == settings_.gap)
            ++sync_;
        if (data_packets_ == settings_.overrun || overflow_due_) {
            p[5] = 0x01;
            overflowed_ = true;
            overflow_due_ = false;
        }
        if (data_packets_ == settings_.bad_type)
            p[0] = 0x05;
        put16(p + 6, sync_++);
        const int count = data_packets_ == settings_.bad_count_at ? settings_.bad_count : 15;
        put16(p + 8, static_cast<uint16_t>(count));
        if (settings_.payload)
            iq_.fill(p + 32, std::min(count, 15), wideband);
    }

    std::string descriptor_;
    UNIT_SETTINGS settings_;
    SPI_FLASH flash_;
    IQ_SYNTH iq_;
    PSM_DECODER psm_;
    std::string journal_;
    std::string adc_writes_;   // the ADC register writes with their bus times
    std::deque<uint8_t> pending_;
    bool done_ = true, loader_ = false, access_ = false, streaming_ = false, fifo_on_ = false, cpu_reset_ = false;
    uint8_t token_ = 0, streams_ = 1, gate_a22_ = 0, front_end_ = 0xFF;
    uint16_t sync_ = 0, hram_result_ = 0;
    uint32_t raw_count_ = 0;
    bool sync_restart_ = false;
    bool overflowed_ = false;   // the FIFO ran full in this stream: the status packets say so
    bool overflow_due_ = false;  // it ran full just now: the next data packet says so
    int status_delay_ = 0;   // data packets still ahead of a status packet asked for while streaming
    int64_t data_packets_ = 0;
    // A paced stream's times. The unit's clock is the bus clock less the stretch: the time the
    // simulator ran late in this stream.
    int64_t stream_due_us_ = 0;     // unit time of the last packet a queued transfer takes
    int64_t delivered_us_ = 0;      // unit time of the last packet a transfer took, or lost
    int64_t stream_start_us_ = 0;   // bus time of the stream's start
    int64_t stretch_us_ = 0;
    int64_t held_until_us_ = 0;     // bus time until which the simulator is held (held=N)
    std::map<const void*, QUEUED> queued_;   // the transfers the unit still fills
    std::string note_;              // the latest stream's stretch, once
    // The internal reference module behind the option UART (units with the "intref" option).
    std::unique_ptr<INTREF_MODULE_SIM> intref_;
    std::array<uint8_t, 256> uart_ring_{};
    std::string uart_pending_;
    uint8_t uart_head_ = 0, uart_start_errors_ = 0, uart_stop_errors_ = 0;
    int64_t status_count_ = 0;
    int64_t origin_us_ = -1;   // bus time of the first request
    int64_t now_us_ = 0;       // bus time of the latest request
    std::vector<uint8_t> image_;
    std::vector<uint8_t> ram_ = std::vector<uint8_t>(0x4000);
    std::vector<uint8_t> eeprom_ = std::vector<uint8_t>(0x4000, 0xFF);
    std::map<int, float> oven_;
    std::array<uint8_t, 128> synth_{};
    std::array<std::array<uint8_t, 256>, 4> adc_registers_{};
};

}  // namespace

std::unique_ptr<DEVICE_MODEL> make_calvaro(const std::string& serial, int)
{
    return std::make_unique<CALVARO_MODEL>(serial.empty() ? DEFAULT_SERIAL : serial);
}

}  // namespace usbsim
