#include "platform/sys/regular_file.h"

#include "platform/sys/system_error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* FOLDER = "it is a folder";
constexpr const char* TOO_LARGE = "it is larger than its limit";

}  // namespace

const char* not_regular_refusal(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return FOLDER;
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

namespace {

READ_OPENING too_large(uint64_t size, uint64_t limit)
{
    READ_OPENING opening;
    opening.refusal = TOO_LARGE;
    opening.size = size;
    opening.size_limit = limit;
    return opening;
}

READ_OPENING failed(int descriptor)
{
    READ_OPENING opening;
    opening.error = errno;
    if (descriptor >= 0)
        close(descriptor);
    return opening;
}

template <class BYTES>
bool read_up_to(const char* path, BYTES& bytes, READ_OPENING& opening, size_t limit,
                uint64_t size_limit = UINT64_MAX)
{
    opening = open_regular_file(path, size_limit);
    if (opening.descriptor < 0)
        return false;
    // Closed however the read ends, a buffer that cannot grow included.
    struct CLOSER {
        int& descriptor;
        ~CLOSER()
        {
            close(descriptor);
            descriptor = -1;
        }
    } closer{opening.descriptor};
    bytes.clear();
    // Every read asks for a whole block, the last one before the limit too: a file of /proc may
    // refuse a read of another length (the page map takes only multiples of eight bytes).
    char block[65536];
    while (bytes.size() < limit) {
        const ssize_t got = read(opening.descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            opening.error = got < 0 ? errno : 0;
            break;
        }
        bytes.insert(bytes.end(), block, block + std::min(static_cast<size_t>(got), limit - bytes.size()));
    }
    return opening.error == 0;
}

}  // namespace

std::string READ_OPENING::refusal_tail() const { return refusal != nullptr ? ": " + reason() : std::string(); }

std::string READ_OPENING::reason() const
{
    if (refusal == TOO_LARGE)
        return size_refusal(size, size_limit);
    char text[256];
    return refusal != nullptr ? refusal : format_system_error(text, sizeof text, error);
}

int READ_OPENING::error_number() const
{
    if (refusal == nullptr)
        return error;
    return refusal == FOLDER ? EISDIR : refusal == TOO_LARGE ? EFBIG : EINVAL;
}

std::string size_refusal(uint64_t size, uint64_t limit)
{
    const std::string tail = "larger than the limit of " + std::to_string(limit) + " bytes";
    return size != 0 ? "it is " + std::to_string(size) + " bytes, " + tail : "it is " + tail;
}

READ_OPENING open_regular_file(const char* path, uint64_t size_limit)
{
    READ_OPENING opening;
    struct stat st;
    if (stat(path, &st) != 0)
        return failed(-1);
    if ((opening.refusal = not_regular_refusal(st.st_mode)) != nullptr)
        return opening;
    // Without O_NONBLOCK the open of a FIFO put in the file's place meanwhile would wait for a writer.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0 || fstat(descriptor, &st) != 0)
        return failed(descriptor);
    if ((opening.refusal = not_regular_refusal(st.st_mode)) != nullptr) {
        close(descriptor);
        return opening;
    }
    if (static_cast<uint64_t>(st.st_size) > size_limit) {
        close(descriptor);
        return too_large(static_cast<uint64_t>(st.st_size), size_limit);
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failed(descriptor);
    opening.descriptor = descriptor;
    opening.opened = true;
    return opening;
}

FILE* open_regular_stream(const char* path, READ_OPENING& opening, uint64_t size_limit)
{
    opening = open_regular_file(path, size_limit);
    if (opening.descriptor < 0)
        return nullptr;
    FILE* stream = fdopen(opening.descriptor, "rb");
    if (stream == nullptr) {
        opening = failed(opening.descriptor);
        return nullptr;
    }
    return stream;
}

bool read_regular_file(const char* path, std::string& bytes, READ_OPENING& opening, size_t limit)
{
    return read_up_to(path, bytes, opening, limit);
}

bool read_regular_file(const char* path, std::vector<uint8_t>& bytes, READ_OPENING& opening, size_t limit)
{
    return read_up_to(path, bytes, opening, limit);
}

bool read_whole_regular_file(const char* path, std::string& bytes, READ_OPENING& opening, uint64_t size_limit)
{
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(size_limit, SIZE_MAX - 1)) + 1;
    if (!read_up_to(path, bytes, opening, limit, size_limit))
        return false;
    if (bytes.size() <= size_limit)
        return true;
    opening.refusal = TOO_LARGE;
    opening.size_limit = size_limit;
    return false;
}
