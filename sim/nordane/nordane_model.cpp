// The FX2 and FPGA of the simulated 6640A.
//   FX2 vendor requests: 0xA0 RAM (0xE600 holds the 8051 in reset), 0xD0 begin an FPGA
//   configuration, 0xD2 configuration data, 0xD1 status (4 bytes), 0xD3 reconnect with the
//   serial-number descriptor found in the loaded RAM, 0xD4 two port bytes, 0xD9 EEPROM (8 KB,
//   32-byte aligned), 0xDF slave-FIFO mode.
//   Alternate setting 1: 0x01 bulk OUT (unused), 0x02 bulk OUT (commands, bridge packets),
//   0x86 bulk IN (samples, bridge read-back).
// A configuration image holds, after its header, the dummy and sync words, a 32-bit big-endian
// length and that many bytes of design, whose first bytes name it; DONE rises once the whole
// design came. The design "XEM3005_util" is the SPI bridge; any other is the instrument.
#include "nordane_model.h"

#include "sim/usb/descriptor_writer.h"
#include "sim/usb/stretch_note.h"
#include "platform/usb/usb_simulator.h"
#include "sample_stream.h"
#include "scenario.h"
#include "spi_prom.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace usbsim {

namespace {

constexpr uint8_t SYNC[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
constexpr const char* BRIDGE_DESIGN = "XEM3005_util";
constexpr uint32_t RAM_SIZE = 16384;
constexpr uint32_t EEPROM_SIZE = 8192;
constexpr uint16_t CPU_RESET = 0xE600;
constexpr int64_t BRIDGE_READ_US = 200;   // 512 bytes over the SPI bus
constexpr int64_t LATE_FIRST_US = 2500000;
constexpr int STREAM_IN = 0x86;

enum class FPGA { unconfigured, bridge, instrument };

// The configured design's name, or nothing while the image is incomplete or malformed.
bool parse_image(const std::vector<uint8_t>& image, std::string& design)
{
    auto at = std::search(image.begin(), image.end(), std::begin(SYNC), std::end(SYNC));
    if (at == image.end())
        return false;
    const size_t head = static_cast<size_t>(at - image.begin()) + 8;
    if (image.size() < head + 4)
        return false;
    const uint32_t length = uint32_t{image[head]} << 24 | uint32_t{image[head + 1]} << 16 |
                            uint32_t{image[head + 2]} << 8 | image[head + 3];
    if (length == 0 || image.size() - head - 4 < length)
        return false;
    const uint8_t* name = image.data() + head + 4;
    const size_t n = std::find(name, name + std::min<size_t>(length, 64), 0) - name;
    design.assign(reinterpret_cast<const char*>(name), n);
    return true;
}

// The instrument design the PROM holds when the unit leaves the factory.
std::vector<uint8_t> factory_image()
{
    std::vector<uint8_t> image(SYNC, SYNC + 8);
    const std::string name = "nordane_6640a";
    const uint32_t length = 4096;
    for (int i = 3; i >= 0; --i)
        image.push_back(static_cast<uint8_t>(length >> (8 * i)));
    image.insert(image.end(), name.begin(), name.end());
    image.resize(12 + length, 0);
    return image;
}

class NORDANE_MODEL : public DEVICE_MODEL {
public:
    NORDANE_MODEL(const std::string& text, const char* scenario_path)
        : scenario_(read_scenario(scenario_path ? scenario_path : "")), stream_(scenario_),
          ram_(RAM_SIZE, 0), eeprom_(EEPROM_SIZE, 0xFF)
    {
        const size_t plus = text.find('+');
        serial_ = text.substr(0, plus);
        if (plus != std::string::npos) {
            options_ = text.substr(plus + 1);
            std::replace(options_.begin(), options_.end(), '+', ' ');
        }
        descriptor_text_ = options_.empty() ? serial_ : serial_ + " " + options_;
        const bool jl1 = options_.find("JL1") != std::string::npos;
        w76_ = options_.find("W76") != std::string::npos;
        nominal_clock_ = jl1 ? 78050040.0 : w76_ ? 76050000.0 : 78.05e6;
        has_attenuators_ = !jl1;
        front_end_.unit_offset_db = serial_ == "55908.304876" ? 5.3 : jl1 ? 2.0 : 0;
        prom_.stuck = scenario_.stuck_prom;
        echo_ = scenario_.power_on_echo;
        if (!scenario_.done_low) {
            const std::vector<uint8_t> image = factory_image();
            std::copy(image.begin(), image.end(), prom_.memory.begin());
        }
        power_up();
    }

    const char* device_class() const override { return NORDANE_CLASS; }

    DESCRIPTOR_SET descriptors() const override
    {
        DESCRIPTOR_SET set;
        set.device = device_descriptor(0x0200, 0xFF, 64, 0x0100, 1);
        CONFIGURATION_WRITER w(1);
        w.interface(0, 0, 0, 0xFF);
        w.interface(0, 1, 3, 0xFF);
        w.endpoint(0x01, 2, 512, 0);
        w.endpoint(0x02, 2, 512, 0);
        w.endpoint(STREAM_IN, 2, 512, 0);
        set.configurations.push_back(w.close(1));
        set.strings[0] = language_descriptor({1033});
        set.strings[1] = string_descriptor("Nordane");
        set.strings[2] = string_descriptor("6640A");
        set.strings[3] = descriptor_from_ram_.empty() ? string_descriptor(descriptor_text_) : descriptor_from_ram_;
        return set;
    }

    bool descriptors_changed() override { return std::exchange(reconnected_, false); }

    REPLY control(const uint8_t setup[8], uint8_t* data, uint32_t length, int64_t now_us) override
    {
        REPLY r;
        r.due_us = now_us;
        r.bytes = length;
        const bool in = setup[0] & 0x80;
        const uint16_t value = static_cast<uint16_t>(setup[2] | setup[3] << 8);
        if ((setup[0] & 0x60) != 0x40) {
            r.outcome = USB_STALL;
            return r;
        }
        switch (setup[1]) {
        case 0xA0: return ram_request(in, value, data, length, r);
        case 0xD0:
            config_.clear();
            fpga_ = FPGA::unconfigured;
            return r;
        case 0xD2:
            config_.insert(config_.end(), data, data + length);
            configure_from(config_);
            return r;
        case 0xD1:
            if (!in || length < 4) {
                r.outcome = USB_STALL;
                return r;
            }
            data[0] = static_cast<uint8_t>(1 | scenario_.usb_minor << 1);
            data[1] = static_cast<uint8_t>((fpga_ != FPGA::unconfigured ? 1 : 0) | scenario_.usb_major << 1);
            data[2] = 0x5A;
            data[3] = 0x00;
            r.bytes = 4;
            return r;
        case 0xD3: reconnect(); return r;
        case 0xD4: return r;
        case 0xD9: return eeprom_request(in, value, data, length, r);
        case 0xDF: return r;
        default: r.outcome = USB_STALL; return r;
        }
    }

    REPLY out_data(uint8_t endpoint, const uint8_t* data, uint32_t length, int64_t now_us) override
    {
        REPLY r;
        r.bytes = length;
        r.due_us = now_us;
        if (endpoint != 0x02)
            return r;
        if (fpga_ == FPGA::instrument && !scenario_.transcript.empty()) {
            std::string line = "OUT";
            char hex[4];
            for (uint32_t i = 0; i < length; ++i) {
                std::snprintf(hex, sizeof hex, " %.02X", data[i]);
                line += hex;
            }
            note(line);
        }
        if (fpga_ == FPGA::bridge)
            prom_.bridge_packet(data, length, now_us);
        else if (fpga_ == FPGA::instrument)
            command(data, length, now_us);
        return r;
    }

    REPLY in_data(uint8_t endpoint, uint8_t* data, uint32_t length, int64_t now_us, const void*) override
    {
        REPLY r;
        r.due_us = now_us;
        if (endpoint != STREAM_IN || fpga_ == FPGA::unconfigured) {
            r.kind = REPLY_LATER;
            return r;
        }
        if (fpga_ == FPGA::bridge) {
            auto& back = prom_.read_back();
            if (back.empty()) {
                r.kind = REPLY_LATER;
                return r;
            }
            r.bytes = static_cast<uint32_t>(std::min<size_t>(length, back.size()));
            std::copy_n(back.begin(), r.bytes, data);
            back.erase(back.begin(), back.begin() + r.bytes);
            r.due_us = now_us + BRIDGE_READ_US;
            return r;
        }
        return samples(data, length, now_us);
    }

    bool select_alt_setting(uint8_t alt_setting) override { return alt_setting <= 1; }

    void reset() override { streaming_ = false; }

private:
    void note(const std::string& line) const
    {
        if (scenario_.transcript.empty())
            return;
        if (FILE* f = std::fopen(scenario_.transcript.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }

    void power_up()
    {
        fpga_ = FPGA::unconfigured;
        configure_from(prom_.memory);
    }

    void configure_from(const std::vector<uint8_t>& image)
    {
        std::string design;
        if (scenario_.done_low || !parse_image(image, design))
            return;
        fpga_ = design == BRIDGE_DESIGN ? FPGA::bridge : FPGA::instrument;
        streaming_ = false;
        prom_.read_back().clear();
    }

    REPLY ram_request(bool in, uint16_t address, uint8_t* data, uint32_t length, REPLY& r)
    {
        if (address == CPU_RESET && length == 1 && !in) {
            const bool was_reset = cpu_reset_;
            cpu_reset_ = data[0] & 1;
            if (was_reset && !cpu_reset_)
                ram_running_ = true;
            return r;
        }
        if (address + length > RAM_SIZE) {
            r.outcome = USB_STALL;
            return r;
        }
        if (in)
            std::memcpy(data, ram_.data() + address, length);
        else
            std::memcpy(ram_.data() + address, data, length);
        return r;
    }

    REPLY eeprom_request(bool in, uint16_t address, uint8_t* data, uint32_t length, REPLY& r)
    {
        if (scenario_.eeprom_errors || address + length > EEPROM_SIZE) {
            r.outcome = USB_STALL;
            r.bytes = 0;
            return r;
        }
        if (in) {
            std::memcpy(data, eeprom_.data() + address, length);
            if (scenario_.eeprom_bad_readback && address <= 100 && 100 < address + length)
                data[100 - address] ^= 1;
        } else {
            std::memcpy(eeprom_.data() + address, data, length);
        }
        return r;
    }

    // The 8051 leaves the bus and comes back running the loaded RAM, whose first string
    // descriptor holding printable text is its serial number.
    void reconnect()
    {
        if (!ram_running_)
            return;
        for (uint32_t i = 0; i + 4 <= RAM_SIZE; ++i) {
            const uint8_t n = ram_[i];
            if (ram_[i + 1] != 3 || n < 4 || n > 64 || n % 2 || i + n > RAM_SIZE)
                continue;
            bool text = true;
            for (uint32_t c = i + 2; c < i + n && text; c += 2)
                text = ram_[c] >= 0x20 && ram_[c] < 0x7F && ram_[c + 1] == 0;
            if (text) {
                descriptor_from_ram_.assign(ram_.begin() + i, ram_.begin() + i + n);
                break;
            }
        }
        reconnected_ = true;
        power_up();
    }

    void command(const uint8_t* d, uint32_t length, int64_t now_us)
    {
        switch (d[0]) {
        case 0x00: break;
        case 0x01:
            if (length == 2)
                set_stream(d[1] != 0, now_us);
            break;
        case 0x02: break;
        case 0x03:
            if (length == 10) {
                front_end_.dds_word[0] = uint32_t{d[1]} | uint32_t{d[2]} << 8 | uint32_t{d[3]} << 16 | uint32_t{d[4]} << 24;
                front_end_.dds_word[1] = uint32_t{d[5]} | uint32_t{d[6]} << 8 | uint32_t{d[7]} << 16 | uint32_t{d[8]} << 24;
                front_end_.mask = d[9];
            }
            break;
        case 0x04: if (length == 2) select_lines(d[1]); break;
        case 0x05: if (length == 2) data_lines_ = d[1]; break;
        case 0x06: if (length == 2) clock_lines(d[1]); break;
        case 0x07:
            if (length == 2 && !scenario_.stream_faults.no_echo) {
                pending_token_ = d[1];
                token_at_ = stream_.packets() + scenario_.echo_delay;
                token_pending_ = true;
            }
            break;
        default: break;
        }
    }

    // A stream that the simulator made late says so once it ends: how much slower than real time
    // its own lateness made it, not the host's asks that came late nor its wait before the stop.
    void set_stream(bool on, int64_t now_us)
    {
        if (on && !streaming_) {
            next_due_us_ = std::max(next_due_us_, now_us);
            if (scenario_.late_first && !started_once_)
                next_due_us_ += LATE_FIRST_US;
            started_once_ = true;
            stream_start_us_ = now_us;
            late_us_ = 0;
        } else if (!on && streaming_) {
            const double elapsed = static_cast<double>(now_us - stream_start_us_);
            note_ = stretch_note("6640A", elapsed, elapsed - static_cast<double>(late_us_));
        }
        streaming_ = on;
    }

    // Counts the simulator's own lateness in making a transfer that it finished at `made_us`:
    // its making past both the time the unit would have had the data (its clock moved on by the
    // simulator's earlier lateness) and the host's ask. A stream that caught up again owes none.
    void count_lateness(int64_t asked_us, int64_t made_us)
    {
        late_us_ += std::max<int64_t>(0, made_us - std::max(next_due_us_ + late_us_, asked_us));
        late_us_ = std::min(late_us_, std::max<int64_t>(0, made_us - next_due_us_));
    }

    std::string take_note() override { return std::exchange(note_, {}); }

    // Shift registers: a rising serial clock shifts the data line in; the EFC DAC takes its
    // register when its select line falls, an attenuator when its select line rises.
    void clock_lines(uint8_t lines)
    {
        const uint8_t rising = lines & ~clock_state_;
        for (int bit = 0; bit < 5; ++bit) {
            if (rising & (1 << bit))
                shift_[bit] = shift_[bit] << 1 | ((data_lines_ >> bit) & 1);
        }
        clock_state_ = lines;
    }

    void select_lines(uint8_t lines)
    {
        const uint8_t rising = lines & ~select_state_;
        const uint8_t falling = select_state_ & ~lines;
        if (falling & 0x10) {
            efc_ = static_cast<uint8_t>(shift_[4]);
            note("LATCH EFC " + std::to_string(efc_));
        }
        const char* names[3] = {"ATR", "AT1", "AT0"};
        for (int bit = 2; bit >= 0; --bit) {
            if (!(rising & (1 << bit)))
                continue;
            const unsigned code = shift_[bit] & 0x3F;
            note(std::string("LATCH ") + names[bit] + " " + std::to_string(code));
            if (!has_attenuators_)
                continue;
            if (bit == 2)
                front_end_.attenuation_db[0] = code / 2.0;
            else if (bit == 1)
                front_end_.attenuation_db[2] = code / 2.0;
            else
                front_end_.attenuation_db[1] = front_end_.attenuation_db[3] = code / 2.0;
        }
        select_state_ = lines;
    }

    REPLY samples(uint8_t* data, uint32_t length, int64_t now_us)
    {
        REPLY r;
        r.due_us = now_us;
        uint32_t packets = length / NORDANE_PACKET_SIZE;
        if (packets == 0) {
            r.outcome = USB_OVERFLOW;
            return r;
        }
        if (!streaming_) {
            r.kind = REPLY_LATER;
            return r;
        }
        if (scenario_.stream_faults.ends(stream_.packets(), r))
            return r;
        packets = scenario_.stream_faults.delivered(packets);
        front_end_.clock_hz = true_clock();
        for (uint32_t n = 0; n < packets; ++n) {
            if (token_pending_ && stream_.packets() >= token_at_) {
                echo_ = pending_token_;
                token_pending_ = false;
            }
            stream_.fill(data + n * NORDANE_PACKET_SIZE, 1, front_end_, echo_);
        }
        next_due_us_ += static_cast<int64_t>(packets * 1e6 / stream_.sample_rate(front_end_));
        r.bytes = packets * NORDANE_PACKET_SIZE;
        // The simulator makes one transfer after another: one it is held making is made once the
        // one before it is, and transfers complete in their order.
        held_until_us_ = std::max(held_until_us_, bus_clock ? bus_clock() : now_us) + scenario_.stream_faults.held_us();
        count_lateness(now_us, held_until_us_);
        r.due_us = std::max(next_due_us_, held_until_us_);
        return r;
    }

    // Nominal by option code, the unit's error, and about 2 Hz per EFC step (falling for W76).
    double true_clock() const
    {
        const double steps = efc_ - 127.0;
        return nominal_clock_ + scenario_.clock_error_hz + (w76_ ? -2.0 : 2.0) * steps;
    }

    NORDANE_SCENARIO scenario_;
    SAMPLE_STREAM stream_;
    SPI_PROM prom_;
    std::vector<uint8_t> ram_, eeprom_, config_;
    std::vector<uint8_t> descriptor_from_ram_;
    std::string serial_, options_, descriptor_text_;
    double nominal_clock_ = 78.05e6;
    bool w76_ = false, has_attenuators_ = true;
    NORDANE_FRONT_END front_end_;
    FPGA fpga_ = FPGA::unconfigured;
    bool cpu_reset_ = false, ram_running_ = false, reconnected_ = false;
    bool streaming_ = false, started_once_ = false;
    int64_t next_due_us_ = 0;
    int64_t stream_start_us_ = 0;   // bus time of the latest stream's start
    int64_t late_us_ = 0;           // how late the simulator's own making left the stream
    int64_t held_until_us_ = 0;     // bus time until which the simulator was held making data (held N)
    std::string note_;   // the latest stream's stretch, once
    uint8_t echo_ = 0;
    uint8_t pending_token_ = 0;
    bool token_pending_ = false;
    int64_t token_at_ = 0;
    uint8_t data_lines_ = 0, clock_state_ = 0, select_state_ = 0;
    uint32_t shift_[5] = {};
    uint8_t efc_ = 127;
};

}  // namespace

std::unique_ptr<DEVICE_MODEL> make_nordane(const std::string& serial, int)
{
    return std::make_unique<NORDANE_MODEL>(serial, std::getenv("VARNEX_SIM_NORDANE"));
}

}  // namespace usbsim
