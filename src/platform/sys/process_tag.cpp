#include "platform/sys/process_tag.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's start (clock ticks after boot) as its /proc entry gives it: "gone" when the entry
// is missing or the process is a zombie (it holds no file any more), empty when it cannot be read.
std::string start_of(const std::string& pid)
{
    const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? "gone" : "";
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return n < 0 && errno == ESRCH ? "gone" : "";
    const std::string text(buffer, static_cast<size_t>(n));
    // The name in parentheses may hold anything; the fields after its last ')' are plain. The
    // state is the first of them, the start the twentieth.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int number = 1; number <= 20 && fields >> field; ++number) {
        if (number == 1 && field == "Z")
            return "gone";
    }
    return fields ? field : std::string();
}

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// This boot of this machine and this process's process-id namespace, hashed (FNV-1a, 64 bits) to
// 16 hex digits; empty when /proc shows another namespace than the process's own, or none.
std::string this_place()
{
    char self[32] = {};
    if (::readlink("/proc/self", self, sizeof self - 1) <= 0 || std::atol(self) != ::getpid())
        return {};
    std::ifstream boot("/proc/sys/kernel/random/boot_id");
    std::string boot_id;
    struct stat ns {};
    if (!(boot >> boot_id) || ::stat("/proc/self/ns/pid", &ns) != 0)
        return {};
    const std::string place = boot_id + ":" + std::to_string(ns.st_dev) + ":" + std::to_string(ns.st_ino);
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : place)
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::string this_process_tag()
{
    const std::string pid = std::to_string(::getpid());
    const std::string place = this_place();
    const std::string start = place.empty() ? std::string() : start_of(pid);
    if (start.empty() || start == "gone")
        return pid;
    return pid + "-" + start + "-" + place;
}

TAGGED_PROCESS find_tagged_process(std::string_view tag)
{
    const size_t first = tag.find('-');
    const size_t second = first == std::string_view::npos ? first : tag.find('-', first + 1);
    if (second == std::string_view::npos || tag.substr(second + 1) != this_place())
        return TAGGED_PROCESS::unknown;
    const std::string pid(tag.substr(0, first));
    if (!all_digits(pid))
        return TAGGED_PROCESS::unknown;
    const std::string start = start_of(pid);
    if (start == "gone")
        return TAGGED_PROCESS::gone;
    if (start.empty())
        return TAGGED_PROCESS::unknown;
    return start == tag.substr(first + 1, second - first - 1) ? TAGGED_PROCESS::alive : TAGGED_PROCESS::gone;
}
