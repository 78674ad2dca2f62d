#include "calvaro/intref/intref_module.h"

#include "calvaro/host/acq_settings.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/device/io_context.h"
#include "core/text_helpers.h"
#include "core/time_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

std::atomic<bool> intref_quiet{false};
int intref_dialog_open_count = 0;

namespace {

std::string trim(std::string text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

// The local date and time of a run warning.
std::string warning_time()
{
    char text[64];
    format_date_time(text, sizeof text, 0, "dd-MMM-yyyy", "HH:mm:ss");
    return text;
}

}  // namespace

INTREF_MODULE::INTREF_MODULE(const std::unique_ptr<ACQ_SETTINGS>& settings, std::function<bool()> link_running)
    : settings_(settings), link_running_(std::move(link_running))
{
}

INTREF_MODULE::~INTREF_MODULE()
{
    disconnect();
}

bool INTREF_MODULE::connect(const char* device_name, const char* port_setting)
{
    disconnect();
    auto link = std::make_unique<QRUSB2_IO_CONTEXT>(device_name, 32, 0x100000);
    if (!link->connect_with_reload())
        return false;
    return adopt(std::move(link), port_setting);
}

bool INTREF_MODULE::adopt(std::unique_ptr<QRUSB2_IO_CONTEXT> link, const char* port_setting)
{
    disconnect();
    if (!link->intref) {
        calvaro_host.debug_printf("INTREF: 77300A disconnected\n");
        return false;
    }
    std::lock_guard guard(intref_lock);
    own_link_ = std::move(link);
    own_port_ = std::make_unique<INTREF_PORT>(*own_link_);
    own_port_->select(port_setting);
    return true;
}

void INTREF_MODULE::disconnect()
{
    std::lock_guard guard(intref_lock);
    if (!own_link_)
        return;
    own_port_.reset();
    own_link_.reset();
    calvaro_host.debug_printf("INTREF: 77300A disconnected\n");
}

bool INTREF_MODULE::set_baud(int baud)
{
    std::lock_guard guard(intref_lock);
    INTREF_PORT* p = port();
    return p != nullptr && p->set_baud(baud);
}

bool INTREF_MODULE::has_own_link()
{
    std::lock_guard guard(intref_lock);
    return own_link_ != nullptr;
}

bool INTREF_MODULE::has_link()
{
    std::lock_guard guard(intref_lock);
    return port() != nullptr;
}

void INTREF_MODULE::lend(QRUSB2_IO_CONTEXT* link)
{
    std::lock_guard guard(intref_lock);
    if (link == borrowed_)
        return;
    borrowed_ = link;
    run_port_ = link ? std::make_unique<INTREF_PORT>(*link) : nullptr;
    receive_ready_ = false;
}

INTREF_PORT* INTREF_MODULE::port()
{
    if (own_port_)
        return own_port_.get();
    return run_port_.get();
}

int INTREF_MODULE::write_bytes(const void* bytes, size_t length)
{
    if (length == 0)
        return 0;
    std::lock_guard guard(intref_lock);
    INTREF_PORT* p = port();
    if (p == nullptr)
        return 0;
    if (!intref_quiet && p->link.quiet <= 0)
        calvaro_host.debug_printf("INTREF: Sent %.*s\n", static_cast<int>(length), static_cast<const char*>(bytes));
    p->write(bytes, length);
    return 1;
}

int INTREF_MODULE::printf(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return write_bytes(text, std::strlen(text));
}

int INTREF_MODULE::wait_request(bool flush, uint32_t started)
{
    const auto outcome = request.wait([] { return intref_clock.now_ms(); }, [](int ms) { intref_clock.sleep_ms(ms); },
                                      [this] {
                                          std::lock_guard guard(intref_lock);
                                          return borrowed_ != nullptr && link_running_();
                                      });
    const int ms = static_cast<int>(intref_clock.now_ms() - started);
    using O = INTREF_READ_UNTIL::OUTCOME;
    switch (outcome) {
    case O::done: calvaro_host.debug_printf(flush ? "   Flush done in %d ms\n" : "   Read done in %d ms\n", ms); break;
    case O::empty: calvaro_host.debug_printf("   Flush empty in %d ms\n", ms); break;
    case O::dropout: calvaro_host.debug_printf("   Read dropout in %d ms\n", ms); break;
    case O::timeout: calvaro_host.debug_printf("   Read timeout in %d ms\n", ms); break;
    case O::context_lost: calvaro_host.debug_printf("   Context loss at %d ms\n", ms); break;
    case O::gave_up: {
        comm_lost_ = true;
        const char* text = flush ? "Lost communication with device" : "Communication with device lost";
        if (lost_notice_)
            lost_notice_(text);
        else
            calvaro_host.failure_printf("%s", text);
        break;
    }
    case O::waiting: break;
    }
    return ms;
}

int INTREF_MODULE::command_until(std::string_view command, const char* match, bool stop_when_silent, int timeout_ms,
                                 int max_lines)
{
    uint32_t now = 0;
    {
        std::lock_guard guard(intref_lock);
        if (own_port_) {
            write_bytes(command.data(), command.size());
            return own_port_->flush(match, stop_when_silent, timeout_ms, max_lines);
        }
        if (borrowed_ == nullptr)
            return 0;
        now = intref_clock.now_ms();
        request.start_flush(match ? match : "", stop_when_silent, timeout_ms, max_lines, now);
        calvaro_host.debug_printf("   INTREF: flush(until '%s', swe=%d, tmo=%d, maxl=%d)\n", match ? match : "",
                                  stop_when_silent ? 1 : 0, timeout_ms, max_lines);
        write_bytes(command.data(), command.size());
    }
    wait_request(true, now);
    return 0;
}

std::string INTREF_MODULE::query(std::string_view command, int timeout_ms, int dropout_ms)
{
    uint32_t now = 0;
    {
        std::lock_guard guard(intref_lock);
        if (own_port_) {
            write_bytes(command.data(), command.size());
            char line[INTREF_LINE_SIZE];
            own_port_->readln(line, sizeof line, true, timeout_ms, dropout_ms, '\n');
            return trim(line);
        }
        if (borrowed_ == nullptr)
            return {};
        now = intref_clock.now_ms();
        request.start_readln(timeout_ms, dropout_ms, now);
        calvaro_host.debug_printf("   INTREF: readln()\n");
        write_bytes(command.data(), command.size());
    }
    wait_request(false, now);
    return request.last_line();
}

bool INTREF_MODULE::identify()
{
    printf("\r");
    printf("syst:tty 0\r");
    flush_until(nullptr, true, 250, 15);
    info_clear();
    {
        std::lock_guard guard(status_lock_);
        status_.firmware.clear();
        status_.options.clear();
        status_.atomic = false;
    }
    bool found = false;
    for (int attempt = 0; attempt < 10 && !found; ++attempt) {
        mute_terminal(1000);
        const std::string reply = query("*IDN?\r", 1000, 100);
        if (stristr(reply.c_str(), "2X10") == nullptr) {
            calvaro_host.debug_printf("INTREF: Received %s\n", reply.c_str());
            printf("\r");
            printf("syst:tty 0\r");
            flush_until(nullptr, true, 250, 15);
            continue;
        }
        calvaro_host.debug_printf("INTREF version: %s\n", reply.c_str());
        size_t at = 0;
        for (int i = 0; i < 3 && at != std::string::npos; ++i) {
            at = reply.find(',', at);
            if (at != std::string::npos)
                ++at;
        }
        if (at == std::string::npos)
            continue;
        const double version = std::atof(reply.c_str() + at);
        if (!(version > 0 && version < 100))
            continue;
        const size_t comma = reply.find(',', at);
        std::string firmware = reply.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::string options = comma == std::string::npos ? std::string() : trim(reply.substr(comma + 1));
        firmware.resize(std::min<size_t>(firmware.size(), 31));
        options.resize(std::min<size_t>(options.size(), 63));
        std::lock_guard guard(status_lock_);
        status_.atomic = strcasecmp(options.c_str(), "KTQ") == 0;
        status_.firmware = firmware;
        status_.options = status_.atomic ? "STD" : options;
        found = true;
    }
    printf("syst:tty 0;:ch1:trace 1;:ch2:trace 1\r");
    flush_until(nullptr, true, 250, 15);
    changed();
    return found;
}

void INTREF_MODULE::receive(bool extended)
{
    std::lock_guard guard(intref_lock);
    if (borrowed_ == nullptr || run_port_ == nullptr)
        return;
    const INTREF_RING ring = intref_ring_from_status(borrowed_->status_packet);
    if (!receive_ready_) {
        read_position_ = ring.head;
        start_base_ = ring.start_errors;
        stop_base_ = ring.stop_errors;
        receive_ready_ = true;
        printf("\r");
        printf("syst:tty 0;:ch1:trace 1;:ch2:trace 1\r");
        info_clear();
        terminal_clear();
        return;
    }
    while (read_position_ != ring.head) {
        const char byte = static_cast<char>(ring.bytes[read_position_]);
        read_position_ = static_cast<uint8_t>(read_position_ + 1);
        const auto event = run_lines_.push(byte);
        if (event == INTREF_LINE_ASSEMBLER::EVENT::overflow) {
            calvaro_host.debug_printf("INTREF: Line overflow (%s)\n", run_lines_.line().c_str());
            request.abandon();
        }
        const bool requested = request.take_byte(intref_clock.now_ms());
        if (event != INTREF_LINE_ASSEMBLER::EVENT::line)
            continue;
        if (requested) {
            calvaro_host.debug_printf("      %s\n", run_lines_.line().c_str());
            if (request.take_line(run_lines_.line())) {
                calvaro_host.debug_printf("   Request ended at '%s'\n", run_lines_.line().c_str());
                break;
            }
        } else {
            dispatch(run_lines_.line(), true, extended);
        }
    }
    const int start = static_cast<uint8_t>(ring.start_errors - start_base_);
    const int stop = static_cast<uint8_t>(ring.stop_errors - stop_base_);
    if (start + stop != 0)
        calvaro_host.debug_printf("INTREF: %d read error(s): start=%d, stop=%d\n", start + stop, start, stop);
}

bool INTREF_MODULE::dialog_poll()
{
    if (intref_dialog_open_count == 0)
        return true;
    std::lock_guard guard(intref_lock);
    if (!own_port_)
        return true;
    for (;;) {
        uint8_t bytes[512];
        const INTREF_READ r = own_port_->read(bytes, 511, -1);
        if (!r.ok) {
            own_port_->report_read_error(r);
            if (!own_port_->resync()) {
                calvaro_host.debug_printf("INTREF_DLG_clear() failed in WM_TIMER\n");
                return false;
            }
            continue;
        }
        if (r.count == 0)
            return true;
        for (size_t i = 0; i < r.count; ++i)
            if (dialog_lines_.push(static_cast<char>(bytes[i])) == INTREF_LINE_ASSEMBLER::EVENT::line)
                dispatch(dialog_lines_.line(), false, false);
    }
}

void INTREF_MODULE::info_poll(bool run, bool extended)
{
    {
        std::lock_guard guard(status_lock_);
        if (holdoff_ > 0) {
            holdoff_ -= 0.25;
            return;
        }
    }
    if (request.active())
        return;
    std::lock_guard guard(intref_lock);
    INTREF_PORT* p = port();
    if (p == nullptr)
        return;
    ++p->link.quiet;
    if (run)
        printf(info_count_ % 2 == 0 ? "ch1:info once\r" : extended ? "ch2:info ext\r" : "ch2:info once\r");
    else
        printf(info_count_ % 2 == 0 ? ":ch1:info once\r" : ":ch2:info once\r");
    --p->link.quiet;
    ++info_count_;
}

void INTREF_MODULE::add_holdoff(double seconds)
{
    std::lock_guard guard(status_lock_);
    holdoff_ += seconds;
}

void INTREF_MODULE::dispatch(const std::string& line, bool run, bool extended)
{
    std::lock_guard guard(intref_lock);
    const INTREF_LINE_SORT sort = intref_sort_line(line);
    switch (sort.kind) {
    case INTREF_LINE_KIND::empty:
    case INTREF_LINE_KIND::other: return;
    case INTREF_LINE_KIND::free_text: {
        bool show;
        {
            std::lock_guard status_guard(status_lock_);
            show = static_cast<int32_t>(intref_clock.now_ms() - mute_until_) >= 0;
        }
        if (show) {
            if (line_tap_)
                line_tap_(line);
            terminal_append(line);
        }
        return;
    }
    case INTREF_LINE_KIND::bad_checksum:
        if (sort.crc.readable)
            calvaro_host.debug_printf("INTREF: checksum mismatch (calc %04X, expected %04lX)\n", sort.crc.calculated,
                                      sort.crc.expected);
        calvaro_host.debug_printf("INTREF checksum bad: %s\n", line.c_str());
        return;
    case INTREF_LINE_KIND::ch_info: {
        if (line_tap_)
            line_tap_(line);
        std::vector<std::string> fields;
        bool complete;
        {
            std::lock_guard status_guard(status_lock_);
            std::vector<std::string>& kept = sort.index == 1 ? status_.ch1 : status_.ch2;
            fields = kept;
            complete = intref_parse_info(line, run && extended, fields);
            kept = fields;
        }
        if (!complete)
            return;
        changed();
        if (run)
            warn(sort.index, fields);
        return;
    }
    case INTREF_LINE_KIND::cal_info: {
        if (line_tap_)
            line_tap_(line);
        if (sort.index == 0)
            calvaro_host.debug_printf("INTREF: %s\n", line.c_str());
        if (intref_dialog_open_count == 0)
            return;
        std::array<INTREF_CAL_GROUP, 3> groups{};
        const bool complete = intref_parse_cal_info(line, groups);
        {
            std::lock_guard status_guard(status_lock_);
            if (complete || sort.index == 0) {
                status_.cal[sort.index] = groups;
                status_.cal_complete[static_cast<size_t>(sort.index)] = complete;
            }
        }
        calvaro_host.debug_printf("INTREF: %d,%d,%d\n", groups[0].source, groups[1].source, groups[2].source);
        changed();
        if (complete)
            printf("%s", intref_cal_info_stop_command(sort.index));
        return;
    }
    }
}

void INTREF_MODULE::warn(int channel, const std::vector<std::string>& fields)
{
    const int status = fields.size() > 3 ? std::atoi(fields[3].c_str()) : 0;
    if (status > 22 && lock_alerts != 0) {
        calvaro_host.debug_printf("INTREF: Unrecognized LRX code (%d)\n", status);
        return;
    }
    if (const auto warning = intref_lock_warning(lock_alerts, channel, fields, warning_time()))
        calvaro_host.warning_printf("%s", warning->c_str());
}

void INTREF_MODULE::set_channels()
{
    const ACQ_SETTINGS& s = *settings_;
    INTREF_LOOP_SETTINGS loop;
    loop.ch1_lock_mode = s.int_ref_1_lock_mode.value;
    loop.ext10_loop_time = s.ext_10m_loop_time.value;
    loop.ext10_damping = s.ext_10m_damping.value;
    loop.ext10_lpf = s.ext_10m_lpf.value;
    loop.csac_loop_time = s.csac_loop_time.value;
    loop.csac_damping = s.csac_damping.value;
    loop.csac_lpf = s.csac_lpf.value;
    loop.csac_power = s.csac_power.value;
    loop.pps_p = s.ext_1pps_p.value;
    loop.pps_i = s.ext_1pps_i.value;
    loop.pps_damping = s.ext_1pps_damping.value;
    loop.pps_dac_gain = s.ext_1pps_dac_gain.value;
    loop.enable_100m_out = s.enable_100m_out.value;
    loop.ch2_lock_mode = s.int_ref_2_lock_mode.value;
    loop.ir1_loop_time = s.int_ref_1_loop_time.value;
    loop.ir1_damping = s.int_ref_1_damping.value;
    loop.ir1_lpf = s.int_ref_1_lpf.value;
    for (int channel = 1; channel <= 2; ++channel) {
        const std::string command =
            intref_set_command(channel, channel == 1 ? intref_ch1_parameters(loop) : intref_ch2_parameters(loop));
        calvaro_host.debug_printf("INTREF: %s\n", command.c_str());
        command_until(command, "OK", false, 250, 15);
    }
}

INTREF_STATUS INTREF_MODULE::status()
{
    std::lock_guard guard(status_lock_);
    INTREF_STATUS copy = status_;
    copy.terminal = log_.text();
    copy.terminal_lines = log_.lines();
    return copy;
}

void INTREF_MODULE::info_clear()
{
    {
        std::lock_guard guard(status_lock_);
        status_.ch1.clear();
        status_.ch2.clear();
    }
    changed();
}

void INTREF_MODULE::terminal_append(const std::string& text)
{
    {
        std::lock_guard guard(status_lock_);
        log_.append(text);
    }
    changed();
}

void INTREF_MODULE::terminal_clear()
{
    {
        std::lock_guard guard(status_lock_);
        log_.clear();
    }
    changed();
}

void INTREF_MODULE::mute_terminal(int ms)
{
    std::lock_guard guard(status_lock_);
    mute_until_ = intref_clock.now_ms() + static_cast<uint32_t>(ms);
}

void INTREF_MODULE::set_line_tap(std::function<void(const std::string&)> tap)
{
    std::lock_guard guard(intref_lock);
    line_tap_ = std::move(tap);
}

void INTREF_MODULE::set_refresh_hook(std::function<void()> hook)
{
    std::lock_guard guard(status_lock_);
    refresh_hook_ = std::move(hook);
    refresh_pending_ = false;
}

void INTREF_MODULE::changed()
{
    std::function<void()> hook;
    {
        std::lock_guard guard(status_lock_);
        if (!refresh_hook_ || refresh_pending_.exchange(true))
            return;
        hook = refresh_hook_;
    }
    hook();
}

bool INTREF_MODULE::store_identity(const INTREF_IDENTITY* id)
{
    std::lock_guard guard(status_lock_);
    status_.firmware = id ? id->firmware : std::string();
    status_.atomic = id && strcasecmp(id->options.c_str(), "KTQ") == 0;
    status_.options = !id ? "" : status_.atomic ? "STD" : strcasecmp(id->options.c_str(), "None") == 0 ? "" : id->options;
    return status_.atomic;
}

void INTREF_MODULE::copy_run_settings()
{
    const ACQ_SETTINGS& s = *settings_;
    lock_alerts = s.lock_alerts.value;
    const std::pair<bool, unsigned> logs[] = {
        {s.aux_log_ir1.value, AUX_IR1},           {s.aux_log_ir2.value, AUX_IR2},
        {s.aux_log_irvr.value, AUX_IRVR},         {s.aux_log_csac_pcb.value, AUX_KTQ_PCB},
        {s.aux_log_csac_rb.value, AUX_KTQ_RB},    {s.aux_log_csac_vcsel.value, AUX_KTQ_VCSEL},
        {s.aux_log_pocxo.value, AUX_POCXO},       {s.aux_log_fpga.value, AUX_FPGA}};
    unsigned bits = 0;
    for (const auto& [on, bit] : logs)
        if (on)
            bits |= bit;
    aux_logs = bits;
}
