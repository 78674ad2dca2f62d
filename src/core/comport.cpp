#include "core/comport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

#include "core/assertion.h"
#include "core/text_helpers.h"
#include "platform/serial/serial_device.h"
#include "platform/serial/serial_mode.h"
#include "platform/serial/serial_port_list.h"
#include "platform/sys/clocks.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/system_error.h"

namespace {

void real_sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr int RETRY_PAUSE_MS = 1000;
constexpr int SETTLE_MS = 60;

std::string claim_name(const char* device) { return std::string("serial-") + device; }

int trailing_number(const std::string& device)
{
    size_t digits = device.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(device[digits - 1])))
        --digits;
    return digits == device.size() ? -1 : std::atoi(device.c_str() + digits);
}

}  // namespace

COMPORT_TIMING comport_timing = {real_sleep_ms};

bool split_port_text(const char* port, char* device, int device_size, const char** mode)
{
    const char* equals = std::strchr(port, '=');
    const char* colon = nullptr;
    for (const char* p = port; *p != '\0' && (equals == nullptr || p < equals); ++p)
        if (*p == ':')
            colon = p;
    size_t length = std::strlen(port);
    *mode = port + length;
    if (equals != nullptr && colon != nullptr) {
        length = static_cast<size_t>(colon - port);
        *mode = colon + 1;
    }
    if (length >= static_cast<size_t>(device_size)) {
        device[0] = '\0';
        return false;
    }
    std::memcpy(device, port, length);
    device[length] = '\0';
    return true;
}

COMPORT::COMPORT()
    : ports(nullptr), device(std::make_unique<SERIAL_DEVICE>()),
      port_table(std::make_unique<COMPORT_PORT[]>(COMPORT_MAX_PORTS))
{
    ports = port_table.get();
}

COMPORT::~COMPORT() { close(); }

bool COMPORT::is_open() const { return device->is_open(); }

int COMPORT::fail(int code)
{
    last_error = code;
    close();
    return code;
}

const char* COMPORT::error_text(int code, bool trim)
{
    thread_local char text[512];
    const int error = code != 0 ? code : last_error;
    if (error == ENOLCK && !claim_refusal.empty())
        cut_printf(text, sizeof text, "%s", claim_refusal.c_str());
    else
        format_system_error(text, sizeof text, error);
    if (trim)
        trim_trailing_space(text);
    return text;
}

void COMPORT::set_dtr(bool on)
{
    if (is_open() && dtr_control)
        device->set_dtr(on);
}

void COMPORT::set_rts(bool on)
{
    if (is_open())
        device->set_rts(on);
}

void COMPORT::close()
{
    if (is_open()) {
        set_dtr(false);
        device->close();
        name[0] = '\0';
    }
    read_ahead_count = 0;
    hCOMSem.reset();
}

bool COMPORT::claim_port(const char* port, bool keep)
{
    char path[COMPORT_PORT_TEXT_SIZE];
    const char* mode;
    split_port_text(port, path, sizeof path, &mode);
    std::unique_ptr<INSTANCE_LOCK> claim = INSTANCE_LOCK::acquire(claim_name(path), nullptr, &claim_refusal);
    if (!claim)
        return true;
    if (keep) {
        VX_ASSERT(hCOMSem == nullptr);
        hCOMSem = std::move(claim);
    }
    return false;
}

int COMPORT::open(const char* port, int baud, bool dtr_control_wanted, bool dtr_on, int byte_size)
{
    close();
    dtr_control = dtr_control_wanted;
    char path[COMPORT_NAME_SIZE];
    const char* mode_text;
    if (!split_port_text(port, path, sizeof path, &mode_text))
        return last_error = ENAMETOOLONG;
    SERIAL_MODE mode;
    const bool with_mode = mode_text[0] != '\0';
    if (with_mode && !parse_serial_mode(mode_text, &mode))
        return last_error = EINVAL;

    // A port that another holder has is tried once more after a pause.
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            comport_timing.sleep_ms(RETRY_PAUSE_MS);
        if (claim_port(path, true)) {
            if (!claim_refusal.empty()) {
                error = ENOLCK;
                break;
            }
            error = EBUSY;
            continue;
        }
        error = device->open(path);
        if (error == 0)
            break;
        hCOMSem.reset();
        if (error != EBUSY && error != EACCES)
            break;
    }
    if (error != 0)
        return last_error = error;
    cut_printf(name, sizeof name, "%s", port);

    if ((error = device->purge()) != 0)
        return fail(error);
    error = with_mode ? device->configure(mode) : device->configure(baud, byte_size);
    if (error != 0)
        return fail(error);
    comport_timing.sleep_ms(SETTLE_MS);
    device->set_rts(mode.rts != 0);
    set_dtr(mode.dtr >= 0 ? mode.dtr == 1 : dtr_on);
    return 0;
}

int COMPORT::set_baud(int baud)
{
    if (!is_open())
        return 0;
    const int error = device->set_baud(baud);
    return error != 0 ? fail(error) : 0;
}

int COMPORT::printf(const char* fmt, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return write_string(text, nullptr);
}

int COMPORT::write(const void* bytes, int count, int* written)
{
    if (written != nullptr)
        *written = 0;
    if (!is_open() || count <= 0)
        return 0;
    size_t done = 0;
    const int error = device->write(bytes, static_cast<size_t>(count), &done);
    if (written != nullptr)
        *written = static_cast<int>(done);
    return error != 0 ? fail(error) : 0;
}

int COMPORT::write_string(const char* text, int* written)
{
    return write(text, static_cast<int>(std::strlen(text)), written);
}

int COMPORT::read_byte(uint8_t* byte, bool* got, int wait_ms)
{
    *got = false;
    if (read_ahead_count == 0) {
        if (!is_open())
            return 0;
        size_t n = 0;
        if (const int error = device->read(read_ahead, sizeof read_ahead, wait_ms, &n)) {
            last_error = error;
            return error;
        }
        read_ahead_count = static_cast<int>(n);
        if (read_ahead_count == 0)
            return 0;
    }
    *byte = read_ahead[0];
    *got = true;
    std::memmove(read_ahead, read_ahead + 1, static_cast<size_t>(--read_ahead_count));
    return 0;
}

int COMPORT::read_until(void* buffer, int* count, int total_ms, int gap_ms, int terminator)
{
    if (!is_open()) {
        *count = 0;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t start = monotonic_ms();
    const int64_t total_limit = total_ms < 0 ? -static_cast<int64_t>(total_ms) : total_ms;
    int64_t gap_limit = INT64_MAX;
    int64_t last_byte = start;
    bool arrived = false;
    int n = 0;
    while (n < *count) {
        // No single wait runs past the limit that ends the read.
        const int64_t waited = monotonic_ms();
        int64_t left = arrived ? last_byte + gap_limit - waited : start + total_limit - waited;
        if (arrived && total_ms < 0)
            left = std::min(left, start + total_limit - waited);
        uint8_t byte = 0;
        bool got = false;
        if (const int error = read_byte(&byte, &got, static_cast<int>(std::clamp<int64_t>(left + 1, 0, 10)))) {
            *count = n;
            return fail(error);
        }
        const int64_t now = monotonic_ms();
        if (got) {
            last_byte = now;
            if (out != nullptr)
                out[n] = byte;
            ++n;
            arrived = true;
            gap_limit = gap_ms;
            if (terminator != -1 && byte == static_cast<uint8_t>(terminator))
                break;
        }
        if (now - start > total_limit && (total_ms < 0 || !arrived))
            break;
        if (now - last_byte > gap_limit)
            break;
    }
    *count = n;
    return 0;
}

char* COMPORT::read_buffer(int* count, int total_ms, int gap_ms, int terminator)
{
    thread_local char buffer[COMPORT_READ_BUFFER_SIZE];
    if (!is_open()) {
        *count = 0;
        return nullptr;
    }
    if (*count > COMPORT_READ_BUFFER_SIZE)
        *count = COMPORT_READ_BUFFER_SIZE;
    std::memset(buffer, 0, sizeof buffer);
    return read_until(buffer, count, total_ms, gap_ms, terminator) == 0 ? buffer : nullptr;
}

const char* COMPORT::read_string(int total_ms, int gap_ms, int terminator, int max_length)
{
    thread_local char text[COMPORT_READ_BUFFER_SIZE];
    int count = max_length < COMPORT_READ_BUFFER_SIZE - 1 ? max_length : COMPORT_READ_BUFFER_SIZE - 1;
    if (count < 0)
        count = 0;
    text[0] = '\0';
    if (!is_open())
        return text;
    read_until(text, &count, total_ms, gap_ms, terminator);
    text[count] = '\0';
    return text;
}

int COMPORT::drain(int ms)
{
    int count = INT_MAX;
    read_until(nullptr, &count, -ms, ms, -1);
    read_ahead_count = 0;
    return count;
}

int COMPORT::enumerate(const char* filter)
{
    port_count = 0;
    for (const SERIAL_PORT_INFO& info : list_serial_ports()) {
        if (port_count >= COMPORT_MAX_PORTS)
            break;
        if (filter != nullptr && strcasecmp(info.description.c_str(), filter) != 0)
            continue;
        COMPORT_PORT& entry = ports[port_count];
        cut_printf(entry.name, sizeof entry.name, "%s", info.device.c_str());
        cut_printf(entry.description, sizeof entry.description, "%s", info.description.c_str());
        entry.number = trailing_number(info.device);
        entry.vendor_id = info.vendor_id;
        entry.product_id = info.product_id;
        // A port another holder has claimed is not counted; the next entry overwrites it. A port
        // whose claim cannot be made is listed: its open says why.
        if (!claim_port(entry.name, false) || !claim_refusal.empty())
            ++port_count;
    }
    return port_count;
}
