#include "calvaro/intref/intref_port.h"

#include "calvaro/device/io_context.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

uint32_t steady_ms()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void steady_sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t since(uint32_t then)
{
    return intref_clock.now_ms() - then;
}

// A module that keeps talking without ever sending its identity line is given up on.
constexpr int IDENTIFY_MAX_LINES = 100;

std::string trimmed(std::string text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

}  // namespace

INTREF_CLOCK intref_clock{steady_ms, steady_sleep};

INTREF_PORT::INTREF_PORT(QRUSB2_IO_CONTEXT& link_)
    : link(link_),
      ring_(
          [this](INTREF_RING& ring) {
              if (!link.read_status_packet(nullptr, 0))
                  return false;
              ring = intref_ring_from_status(link.status_packet);
              return true;
          },
          [](int ms) { intref_clock.sleep_ms(ms); })
{
}

bool INTREF_PORT::select(const char* setting)
{
    std::vector<INTREF_PORT_INFO> ports;
    if (setting != nullptr && strcasecmp(setting, "AUTO") == 0) {
        com_.enumerate(nullptr);
        for (int i = 0; i < com_.port_count; ++i)
            ports.push_back({com_.ports[i].name, com_.ports[i].description});
    }
    const INTREF_PORT_CHOICE choice = intref_choose_port(setting ? setting : "", ports);
    name_ = choice.name;
    return choice.found;
}

bool INTREF_PORT::set_baud(int baud)
{
    if (uses_serial()) {
        com_.close();
        if (com_.open(name_.c_str(), baud, false, false, 8) != 0)
            return false;
        com_.set_rts(true);
        return resync();
    }
    if (link.fpga_version < INTREF_PASSTHROUGH_FPGA)
        return false;
    const auto command = intref_baud_command(baud);
    link.write_packet(command.data(), static_cast<int32_t>(command.size()));
    return resync();
}

bool INTREF_PORT::resync()
{
    if (uses_serial()) {
        if (!com_.is_open())
            return false;
        com_.drain(200);
        return true;
    }
    return ring_.resync();
}

INTREF_READ INTREF_PORT::read(uint8_t* buffer, size_t size, int terminator)
{
    INTREF_READ r;
    if (com_.is_open()) {
        int count = static_cast<int>(std::min<size_t>(size, COMPORT_READ_BUFFER_SIZE));
        if (com_.read_until(buffer, &count, 5, 1, terminator) != 0) {
            r.error_word = -1;
            return r;
        }
        r.ok = true;
        r.count = static_cast<size_t>(count);
        return r;
    }
    if (link.fpga_version < INTREF_PASSTHROUGH_FPGA) {
        r.error_word = -1;
        return r;
    }
    return ring_.read(buffer, size, terminator);
}

bool INTREF_PORT::write(const void* bytes, size_t length)
{
    if (com_.is_open()) {
        int written = 0;
        com_.write(bytes, static_cast<int>(length), &written);
        return true;
    }
    if (link.fpga_version < INTREF_PASSTHROUGH_FPGA)
        return false;
    for (const auto& command : intref_send_commands(static_cast<const uint8_t*>(bytes), length))
        link.write_packet(command.data(), static_cast<int32_t>(command.size()));
    return true;
}

void INTREF_PORT::report_read_error(const INTREF_READ& r)
{
    if (r.error_word == -1)
        link.printf(CV_FAILURE, "OPT_read() fatal error, %d bytes read", static_cast<int>(r.count));
    else
        link.printf(CV_FAILURE, "OPT_read() error: bytes=%d, start=%d, stop=%d", static_cast<int>(r.count),
                    r.error_word & 0xFF, r.error_word >> 8);
}

bool INTREF_PORT::recover()
{
    if (com_.is_open()) {
        com_.drain(200);
        return true;
    }
    return link.fpga_version >= INTREF_PASSTHROUGH_FPGA && ring_.resync();
}

int INTREF_PORT::flush(const char* match, bool stop_when_silent, int timeout_ms, int max_lines)
{
    int total = 0, lines = 0;
    for (int pass = 0; pass < max_lines; ++pass) {
        char area[512] = {};
        size_t length = 0;
        const uint32_t start = intref_clock.now_ms();
        uint32_t last = start;
        for (;;) {
            INTREF_READ r = read(reinterpret_cast<uint8_t*>(area) + length, 511 - length, '\n');
            if (!r.ok) {
                report_read_error(r);
                if (!recover()) {
                    length = 0;
                    break;
                }
                r.count = 0;
            }
            if (r.count == 0)
                intref_clock.sleep_ms(5);
            else
                last = intref_clock.now_ms();
            length += r.count;
            if (since(start) > static_cast<uint32_t>(timeout_ms) || (length > 0 && since(last) > 100) ||
                (length > 0 && area[length - 1] == '\n') || length >= 511)
                break;
        }
        area[length] = '\0';
        total += static_cast<int>(length);
        if (length > 0)
            ++lines;
        if ((stop_when_silent && length == 0) || (match != nullptr && *match && std::strstr(area, match)))
            break;
    }
    resync();
    if (total > 0)
        link.printf(CV_DEBUG, "OPT: %d byte(s) flushed, %d line(s)", total, lines);
    return total;
}

int INTREF_PORT::readln(char* out, size_t size, bool terminate, int timeout_ms, int dropout_ms, int terminator)
{
    const size_t room = terminate ? size - 1 : size;
    if (size == 0 || room == 0)
        return 0;
    if (terminate)
        out[0] = '\0';
    size_t length = 0;
    const uint32_t start = intref_clock.now_ms();
    uint32_t last = start;
    while (length < room) {
        INTREF_READ r = read(reinterpret_cast<uint8_t*>(out) + length, std::min<size_t>(511, room - length),
                             terminator);
        if (!r.ok) {
            report_read_error(r);
            if (!recover())
                break;
            r.count = 0;
        }
        length += r.count;
        if (terminate)
            out[length] = '\0';
        if (r.count > 0) {
            last = intref_clock.now_ms();
            if (terminator >= 0 && out[length - 1] == static_cast<char>(terminator))
                break;
        } else {
            intref_clock.sleep_ms(5);
        }
        if (since(start) > static_cast<uint32_t>(timeout_ms) || (length > 0 && since(last) > static_cast<uint32_t>(dropout_ms)))
            break;
    }
    return static_cast<int>(length);
}

bool INTREF_PORT::identify(int level, const char* match, INTREF_IDENTITY& identity)
{
    identity = {};
    write("\rSYST:TTY 0\r", 12);
    intref_clock.sleep_ms(50);
    write("*OPC?\r", 6);
    intref_clock.sleep_ms(100);
    uint8_t first[256];
    const INTREF_READ r = read(first, sizeof first, '\n');
    if (!r.ok || r.error_word != 0)
        return false;
    flush(nullptr, true, 250, 5);
    write("*IDN?\r", 6);
    for (int tries = 0; tries < IDENTIFY_MAX_LINES; ++tries) {
        char line[256];
        if (readln(line, sizeof line, true, 1000, 100, '\n') == 0 || std::strstr(line, "scpi > "))
            return false;
        if (!std::strstr(line, match))
            continue;
        const std::string text = trimmed(line);
        std::vector<std::string> parts;
        size_t begin = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t comma = text.find(',', begin);
            if (comma == std::string::npos)
                break;
            parts.push_back(text.substr(begin, comma - begin));
            begin = comma + 1;
        }
        if (parts.size() < 3)
            return false;
        identity.line = text;
        identity.manufacturer = parts[0];
        identity.model = parts[1];
        identity.serial = parts[2];
        if (parts.size() == 4) {
            identity.firmware = parts[3];
            identity.options = trimmed(text.substr(begin));
        } else {
            identity.firmware = text.substr(begin);
        }
        link.printf(level, "       Manufacturer: %s", identity.manufacturer.c_str());
        link.printf(level, "              Model: %s", identity.model.c_str());
        link.printf(level, "      Serial number: %s", identity.serial.c_str());
        link.printf(level, "   Firmware version: %s", identity.firmware.c_str());
        if (identity.options.empty()) {
            identity.options = "None";
            link.printf(level, "   Detected options: None");
        } else {
            link.printf(level, "   Detected options: %s", identity.options.c_str());
        }
        return true;
    }
    return false;
}
