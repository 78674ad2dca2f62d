#include "calvaro/intref/intref_passthrough.h"

#include "core/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

INTREF_RING intref_ring_from_status(const uint8_t* packet)
{
    INTREF_RING ring;
    ring.head = packet[48];
    ring.start_errors = packet[49];
    ring.stop_errors = packet[50];
    std::memcpy(ring.bytes.data(), packet + 248, ring.bytes.size());
    return ring;
}

INTREF_READ INTREF_PASSTHROUGH_READER::read(uint8_t* buffer, size_t size, int terminator)
{
    INTREF_READ result;
    const size_t room = std::min<size_t>(size, 256);
    for (int pass = 0; pass < 2; ++pass) {
        const INTREF_RING before = stored_;
        INTREF_RING fresh;
        if (!fetch_(fresh)) {
            result.error_word = -1;
            return result;
        }
        uint8_t pos = before.head;
        size_t count = 0;
        bool stopped = false;
        while (pos != fresh.head && count < room) {
            const uint8_t byte = fresh.bytes[pos];
            buffer[count++] = byte;
            pos = static_cast<uint8_t>(pos + 1);
            if (terminator >= 0 && byte == terminator) {
                stopped = true;
                break;
            }
        }
        if (stopped || pos != fresh.head)
            fresh.head = pos;
        result.count = count;
        const int start = static_cast<uint8_t>(fresh.start_errors - before.start_errors);
        const int stop = static_cast<uint8_t>(fresh.stop_errors - before.stop_errors);
        if (start != 0 || stop != 0) {
            result.error_word = (stop << 8) + start;
            return result;
        }
        stored_ = fresh;
        if (count > 0 || pass == 1) {
            result.ok = true;
            return result;
        }
        sleep_(5);
    }
    return result;
}

std::vector<std::vector<uint8_t>> intref_send_commands(const uint8_t* bytes, size_t length)
{
    std::vector<std::vector<uint8_t>> commands;
    for (size_t done = 0; done < length;) {
        const size_t n = std::min(INTREF_MAX_PIECE, length - done);
        std::vector<uint8_t> command{CVCMD_OPT_SEND, static_cast<uint8_t>(n)};
        command.insert(command.end(), bytes + done, bytes + done + n);
        commands.push_back(std::move(command));
        done += n;
    }
    return commands;
}

std::array<uint8_t, 3> intref_baud_command(int baud)
{
    const auto divisor = static_cast<unsigned>(std::lround(48'000'000.0 / baud));
    return {CVCMD_OPT_BAUD, static_cast<uint8_t>(divisor & 0xFF), static_cast<uint8_t>(divisor >> 8 & 0xFF)};
}

INTREF_PORT_CHOICE intref_choose_port(const std::string& setting, const std::vector<INTREF_PORT_INFO>& ports)
{
    INTREF_PORT_CHOICE choice;
    if (setting.empty())
        return choice;
    if (strcasecmp(setting.c_str(), "AUTO") != 0) {
        choice.name = setting;
        choice.found = true;
        return choice;
    }
    int seen = 0;
    for (const INTREF_PORT_INFO& port : ports) {
        if (stristr(port.friendly_name.c_str(), "CP210") == nullptr)
            continue;
        if (++seen == 1)
            choice.name = port.name;
    }
    if (seen != 1)
        choice.name.clear();
    choice.found = seen == 1;
    return choice;
}
