#include "calvaro/intref/lpc_isp.h"

#include "calvaro/intref/isp_hex_image.h"
#include "core/uu_text.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RAM_BUFFER = 0x10000200;
constexpr uint32_t BLOCK = 4096;
constexpr uint32_t BOOT_VECTORS = 64;  // read back from the boot ROM while the loader runs
constexpr int SYNC_TRIES = 25;
constexpr int EMPTY_READS = 400;       // each empty read waits a few milliseconds in the link
constexpr int UU_LINES_PER_CHECKSUM = 20;
constexpr int UU_LINE_BYTES = 45;

// Flash sectors: sixteen of 4 KiB, then 32 KiB each.
int sector_of(uint32_t address)
{
    return address < 0x10000 ? static_cast<int>(address / 0x1000) : 16 + static_cast<int>((address - 0x10000) / 0x8000);
}

struct OPTIONS {
    bool verify = false, reset = false;
    std::string send_line;
    int reopen_baud = 0;
    std::string file;
    int baud = 0;
    int osc_khz = 0;
};

bool parse_options(int argc, const char* const* argv, OPTIONS& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "-verify")
            options.verify = true;
        else if (arg == "-reset")
            options.reset = true;
        else if (arg == "-send" && i + 1 < argc && argv[i + 1])
            options.send_line = argv[++i];
        else if (arg.rfind("-reopen@", 0) == 0)
            options.reopen_baud = std::atoi(arg.c_str() + 8);
        else if (!arg.empty() && arg[0] == '-')
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 4)
        return false;
    options.file = positional[0];
    options.baud = std::atoi(positional[2].c_str());
    options.osc_khz = std::atoi(positional[3].c_str());
    return options.baud > 0 && options.osc_khz > 0 && options.reopen_baud >= 0;
}

class SESSION {
public:
    SESSION(void* context, const LPC_ISP_CALLBACKS& cb) : context_(context), cb_(cb) {}

    void text(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[256];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(buffer, sizeof buffer, fmt, args);
        va_end(args);
        cb_.progress_text(context_, 1, buffer);
    }

    bool send(const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();) {
            const size_t n = std::min(ISP_MAX_WRITE, bytes.size() - done);
            size_t written = 0;
            if (!cb_.write(context_, 0, bytes.data() + done, n, &written) || written != n)
                return false;
            done += n;
        }
        return true;
    }

    // The next non-empty line; false when the link fails or stays silent.
    bool read_line(std::string& line, int empty_reads = EMPTY_READS)
    {
        line.clear();
        int empty = 0;
        while (true) {
            while (pending_pos_ < pending_.size()) {
                const char c = pending_[pending_pos_++];
                if (c == '\n' || c == '\r') {
                    if (!line.empty())
                        return true;
                } else {
                    line += c;
                }
            }
            pending_.clear();
            pending_pos_ = 0;
            char buffer[256];
            size_t count = 0;
            if (!cb_.read(context_, 0, buffer, sizeof buffer, &count)) {
                failed_ = true;
                return false;
            }
            if (count == 0) {
                if (++empty >= empty_reads)
                    return false;
                if (empty % 50 == 0)
                    cb_.progress_tick(context_);
                continue;
            }
            empty = 0;
            pending_.assign(buffer, count);
        }
    }

    // Sends a command line and returns its status code (-1: no answer), skipping the loader's echo.
    int command(const std::string& line)
    {
        if (!send(line + "\r\n"))
            return -1;
        std::string reply;
        while (read_line(reply)) {
            if (reply == line)
                continue;
            int code = -1;
            if (std::sscanf(reply.c_str(), "%d", &code) == 1)
                return code;
            return -1;
        }
        return -1;
    }

    void discard_input() { cb_.flush(context_); pending_.clear(); pending_pos_ = 0; }
    bool link_failed() const { return failed_; }
    void* context_;
    const LPC_ISP_CALLBACKS& cb_;

private:
    std::string pending_;
    size_t pending_pos_ = 0;
    bool failed_ = false;
};

int failure(SESSION& s, int code)
{
    return s.link_failed() ? ISP_LINK_FAILED : code;
}

bool expect(SESSION& s, const char* wanted)
{
    std::string line;
    while (s.read_line(line)) {
        if (line == wanted)
            return true;
        if (line != "Synchronized" && line.find_first_not_of("0123456789") != std::string::npos)
            return false;
    }
    return false;
}

int synchronise(SESSION& s, const OPTIONS& o)
{
    s.text("Synchronizing");
    for (int attempt = 0; attempt < SYNC_TRIES; ++attempt) {
        s.discard_input();
        std::string line;
        if (!s.send("?"))
            return ISP_LINK_FAILED;
        if (!s.read_line(line, EMPTY_READS / 8))
            continue;
        if (line != "Synchronized")
            continue;
        if (!s.send("Synchronized\r\n") || !expect(s, "OK"))
            continue;
        if (!s.send(std::to_string(o.osc_khz) + "\r\n") || !expect(s, "OK"))
            continue;
        s.text("OK\n");
        return ISP_OK;
    }
    s.text("no answer on '?'\n");
    return failure(s, ISP_NO_SYNC);
}

int checked(SESSION& s, const std::string& line)
{
    const int code = s.command(line);
    if (code == 0)
        return ISP_OK;
    s.text("'%s' answered %d\n", line.c_str(), code);
    return code < 0 ? failure(s, ISP_NO_ANSWER) : ISP_COMMAND_REFUSED;
}

int write_ram(SESSION& s, const uint8_t* bytes, uint32_t n)
{
    if (int r = checked(s, "W " + std::to_string(RAM_BUFFER) + " " + std::to_string(n)))
        return r;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t group_start = done;
        unsigned sum = 0;
        for (int l = 0; l < UU_LINES_PER_CHECKSUM && done < n; ++l) {
            const uint32_t k = std::min<uint32_t>(UU_LINE_BYTES, n - done);
            for (uint32_t i = 0; i < k; ++i)
                sum += bytes[done + i];
            if (!s.send(uu_encode_line(bytes + done, k) + "\r\n"))
                return ISP_LINK_FAILED;
            done += k;
        }
        if (!s.send(std::to_string(sum) + "\r\n"))
            return ISP_LINK_FAILED;
        std::string reply;
        if (!s.read_line(reply))
            return failure(s, ISP_NO_ANSWER);
        if (reply == "RESEND")
            done = group_start;
        else if (reply != "OK")
            return ISP_COMMAND_REFUSED;
    }
    return ISP_OK;
}

int read_back(SESSION& s, uint32_t address, uint32_t n, std::vector<uint8_t>& out)
{
    if (int r = checked(s, "R " + std::to_string(address) + " " + std::to_string(n)))
        return r;
    out.clear();
    while (out.size() < n) {
        const size_t group_start = out.size();
        unsigned sum = 0;
        for (int l = 0; l < UU_LINES_PER_CHECKSUM && out.size() < n; ++l) {
            std::string line;
            if (!s.read_line(line))
                return failure(s, ISP_NO_ANSWER);
            const size_t before = out.size();
            if (!uu_decode_line(line, out))
                return ISP_VERIFY_FAILED;
            for (size_t i = before; i < out.size(); ++i)
                sum += out[i];
        }
        std::string line;
        if (!s.read_line(line))
            return failure(s, ISP_NO_ANSWER);
        const bool good = std::to_string(sum) == line;
        if (!s.send(good ? "OK\r\n" : "RESEND\r\n"))
            return ISP_LINK_FAILED;
        if (!good)
            out.resize(group_start);
    }
    out.resize(n);
    return ISP_OK;
}

uint32_t copy_size(uint32_t n)
{
    for (uint32_t size : {256u, 512u, 1024u})
        if (n <= size)
            return size;
    return BLOCK;
}

}  // namespace

int lpc_isp_program_args(int argc, const char* const* argv, void* context, const LPC_ISP_CALLBACKS& callbacks)
{
    SESSION s(context, callbacks);
    OPTIONS o;
    if (!parse_options(argc, argv, o)) {
        s.text("Usage: [-verify] [-reset] [-send line] [-reopen@baud] file port baud osc_kHz\n");
        return ISP_BAD_ARGUMENTS;
    }
    std::string text;
    READ_OPENING opening;
    if (!read_regular_file(o.file.c_str(), text, opening)) {
        s.text("Cannot read %s%s\n", o.file.c_str(), opening.refusal_tail().c_str());
        return ISP_FILE_UNREADABLE;
    }
    ISP_HEX_IMAGE image;
    std::string error;
    if (!isp_read_hex(text, image, error)) {
        s.text("%s: %s\n", o.file.c_str(), error.c_str());
        return ISP_BAD_HEX;
    }
    // Whole 256-byte pages from a page boundary; the padding is erased flash.
    const uint32_t start = image.base & ~0xFFu;
    std::vector<uint8_t> flash(image.base - start, 0xFF);
    flash.insert(flash.end(), image.bytes.begin(), image.bytes.end());
    flash.resize((flash.size() + 255) & ~size_t{255}, 0xFF);
    s.text("Image: %zu bytes at 0x%08X\n", image.bytes.size(), image.base);

    if (!callbacks.set_baud(context, 0, o.baud))
        return ISP_LINK_FAILED;
    if (!o.send_line.empty()) {
        if (!s.send(o.send_line + "\r"))
            return ISP_LINK_FAILED;
        callbacks.progress_tick(context);
    }
    int result = synchronise(s, o);
    if (result == ISP_OK && o.reopen_baud > 0) {
        result = checked(s, "B " + std::to_string(o.reopen_baud) + " 1");
        if (result == ISP_OK && !callbacks.set_baud(context, 0, o.reopen_baud))
            result = ISP_LINK_FAILED;
    }
    if (result == ISP_OK)
        result = checked(s, "A 0");
    if (result == ISP_OK)
        result = checked(s, "U 23130");
    const std::string sectors =
        std::to_string(sector_of(start)) + " " + std::to_string(sector_of(start + static_cast<uint32_t>(flash.size()) - 1));
    if (result == ISP_OK) {
        s.text("Erasing sectors %s\n", sectors.c_str());
        result = checked(s, "P " + sectors);
    }
    if (result == ISP_OK)
        result = checked(s, "E " + sectors);
    if (result == ISP_OK)
        s.text(o.verify ? "Programming and verifying " : "Programming ");
    for (uint32_t offset = 0; result == ISP_OK && offset < flash.size(); offset += BLOCK) {
        const uint32_t n = copy_size(static_cast<uint32_t>(flash.size()) - offset);
        std::vector<uint8_t> block(flash.begin() + offset, flash.begin() + std::min<size_t>(offset + n, flash.size()));
        block.resize(n, 0xFF);
        const uint32_t address = start + offset;
        result = write_ram(s, block.data(), n);
        if (result == ISP_OK)
            result = checked(s, "P " + std::to_string(sector_of(address)) + " " + std::to_string(sector_of(address + n - 1)));
        if (result == ISP_OK)
            result = checked(s, "C " + std::to_string(address) + " " + std::to_string(RAM_BUFFER) + " " + std::to_string(n));
        if (result == ISP_OK && o.verify) {
            std::vector<uint8_t> back;
            result = read_back(s, address, n, back);
            for (uint32_t i = 0; result == ISP_OK && i < n; ++i) {
                if (address + i >= BOOT_VECTORS && back[i] != block[i]) {
                    s.text("\nVerify failed at 0x%08X\n", address + i);
                    result = ISP_VERIFY_FAILED;
                }
            }
        }
        if (result == ISP_OK)
            callbacks.progress_tick(context);
    }
    if (result == ISP_OK) {
        s.text("Done\n");
        if (o.reset) {
            s.text("Resetting target\n");
            s.send("G 0 T\r\n");
        }
    }
    callbacks.close(context);
    return result;
}
