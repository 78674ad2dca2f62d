#include "platform/sys/regular_file.h"

#include "platform/sys/fifo_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Run once, right after the next look at the path it names: a test changes what is at the path
// between a reader's look and its open.
std::string swapped_path;
std::function<void()> after_look;

}  // namespace

// The test program's allocations fail above this size: a test makes a buffer that cannot grow.
std::atomic<size_t> largest_allocation{SIZE_MAX};

void* operator new(size_t size)
{
    if (size > largest_allocation.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

// Every stat of the test program takes the system's look at its path; a swap set for that path
// follows the look.
extern "C" int stat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    const int looked = fstatat(AT_FDCWD, path, status, 0);
    if (after_look && swapped_path == path)
        std::exchange(after_look, nullptr)();
    return looked;
}

namespace {

// The lowest descriptor free: a descriptor left open takes it.
int lowest_free_descriptor()
{
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(probe);
    return probe;
}

// A listening socket's file in the folder.
int bound_socket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    return fd;
}

}  // namespace

// Every kind of path that is not a regular file is refused at once and says what it is; nothing
// is left open. A FIFO is the one a reader would wait on for good.
TEST(RegularFile, RefusesEveryPathThatIsNotARegularFile)
{
    FifoGuard fifo("pipe");
    const std::string socket_path = (fifo.folder.path / "socket").string();
    const int listening = bound_socket(socket_path);
    struct CASE {
        std::string path;
        const char* refusal;
    };
    const CASE cases[] = {
        {fifo.path, "it is a FIFO, not a regular file"},
        {fifo.folder.path.string(), "it is a folder"},
        {socket_path, "it is a socket, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
    };
    for (const CASE& c : cases) {
        READ_OPENING opening;
        EXPECT_TRUE(fifo.returns_in_time([&] { opening = open_regular_file(c.path.c_str()); })) << c.path;
        EXPECT_EQ(opening.descriptor, -1) << c.path;
        EXPECT_EQ(opening.error, 0) << c.path;
        ASSERT_NE(opening.refusal, nullptr) << c.path;
        EXPECT_STREQ(opening.refusal, c.refusal);
        EXPECT_EQ(opening.refusal_tail(), std::string(": ") + c.refusal);
        EXPECT_EQ(opening.reason(), c.refusal);
        EXPECT_EQ(opening.error_number(), c.path == fifo.folder.path.string() ? EISDIR : EINVAL);
        EXPECT_FALSE(opening.opened);

        std::string bytes = "old";
        EXPECT_TRUE(fifo.returns_in_time([&] { EXPECT_FALSE(read_regular_file(c.path.c_str(), bytes, opening)); }));
        EXPECT_STREQ(opening.refusal, c.refusal);
        EXPECT_TRUE(fifo.returns_in_time([&] { EXPECT_EQ(open_regular_stream(c.path.c_str(), opening), nullptr); }));
        EXPECT_STREQ(opening.refusal, c.refusal);
    }
    close(listening);

    READ_OPENING missing = open_regular_file((fifo.folder.path / "missing").c_str());
    EXPECT_EQ(missing.descriptor, -1);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.refusal, nullptr);
    EXPECT_EQ(missing.refusal_tail(), "");
    EXPECT_EQ(missing.reason(), "No such file or directory");
}

// A regular file opens with reads that wait as usual, closed on exec; a link to one opens too.
TEST(RegularFile, OpensARegularFileForBlockingReads)
{
    FifoGuard fifo("pipe");
    const std::string path = (fifo.folder.path / "table.txt").string();
    std::ofstream(path, std::ios::binary) << "line 1\nline 2\n";
    const std::string link = (fifo.folder.path / "link.txt").string();
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);

    const READ_OPENING opening = open_regular_file(link.c_str());
    ASSERT_GE(opening.descriptor, 0) << opening.reason();
    EXPECT_EQ(opening.refusal, nullptr);
    EXPECT_EQ(fcntl(opening.descriptor, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
    EXPECT_NE(fcntl(opening.descriptor, F_GETFD) & FD_CLOEXEC, 0);
    close(opening.descriptor);

    READ_OPENING read;
    std::string bytes;
    EXPECT_TRUE(read_regular_file(path.c_str(), bytes, read));
    EXPECT_EQ(bytes, "line 1\nline 2\n");
    EXPECT_EQ(read.error, 0);
    EXPECT_TRUE(read.opened);
    std::vector<uint8_t> head;
    EXPECT_TRUE(read_regular_file(path.c_str(), head, read, 4));
    EXPECT_EQ(std::string(head.begin(), head.end()), "line");

    FILE* stream = open_regular_stream(path.c_str(), read);
    ASSERT_NE(stream, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "line 1\n");
    std::fclose(stream);
}

// A regular file that is swapped for a FIFO after the look and before the open is refused at
// once: the open does not wait for a writer, and what it opened is looked at again.
TEST(RegularFile, RefusesAFifoSwappedInBetweenTheLookAndTheOpen)
{
    FifoGuard fifo("pipe");
    const std::string aside = (fifo.folder.path / "aside").string();
    ASSERT_EQ(std::rename(fifo.path.c_str(), aside.c_str()), 0);
    std::ofstream(fifo.path) << "a regular file when looked at\n";
    bool swapped = false;
    swapped_path = fifo.path;
    after_look = [&] { swapped = std::rename(aside.c_str(), fifo.path.c_str()) == 0; };

    READ_OPENING opening;
    EXPECT_TRUE(fifo.returns_in_time([&] { opening = open_regular_file(fifo.path.c_str()); }));
    after_look = nullptr;
    ASSERT_TRUE(swapped) << "the FIFO did not take the file's place after the look";
    if (opening.descriptor >= 0)
        close(opening.descriptor);
    EXPECT_EQ(opening.descriptor, -1);
    EXPECT_STREQ(opening.refusal, "it is a FIFO, not a regular file");
    EXPECT_FALSE(opening.opened);
}

// A file read whole is closed however the read ends, also when its buffer cannot grow.
TEST(RegularFile, AFileIsClosedWhenItsBufferCannotGrow)
{
    FifoGuard fifo("pipe");
    const std::string path = (fifo.folder.path / "large.bin").string();
    std::ofstream(path, std::ios::binary) << std::string(200000, 'b');
    const int free_before = lowest_free_descriptor();
    const auto read_without_room = [&](auto& bytes) {
        READ_OPENING opening;
        largest_allocation = 100000;
        EXPECT_THROW(read_regular_file(path.c_str(), bytes, opening), std::bad_alloc);
        largest_allocation = SIZE_MAX;
        EXPECT_EQ(opening.descriptor, -1);
    };
    std::string text;
    read_without_room(text);
    std::vector<uint8_t> bytes;
    read_without_room(bytes);
    EXPECT_EQ(lowest_free_descriptor(), free_before);
}

// A file larger than the limit is refused from its size, unread, naming both; a file whose size
// on record is not its length is refused once its read passes the limit; one of the limit is read.
TEST(RegularFile, AFileLargerThanItsLimitIsRefused)
{
    FifoGuard fifo("pipe");
    const std::string path = (fifo.folder.path / "sparse.txt").string();
    std::ofstream(path, std::ios::binary) << "text";
    ASSERT_EQ(truncate(path.c_str(), off_t{2} << 30), 0);

    READ_OPENING opening = open_regular_file(path.c_str(), 1000);
    EXPECT_EQ(opening.descriptor, -1);
    EXPECT_FALSE(opening.opened);
    EXPECT_EQ(opening.reason(), "it is 2147483648 bytes, larger than the limit of 1000 bytes");
    EXPECT_EQ(opening.refusal_tail(), ": it is 2147483648 bytes, larger than the limit of 1000 bytes");
    EXPECT_EQ(opening.error_number(), EFBIG);
    EXPECT_EQ(open_regular_stream(path.c_str(), opening, 1000), nullptr);
    EXPECT_EQ(opening.size, uint64_t{2} << 30);
    std::string bytes;
    EXPECT_FALSE(read_whole_regular_file(path.c_str(), bytes, opening, 1000));
    EXPECT_FALSE(opening.opened);
    EXPECT_EQ(opening.reason(), "it is 2147483648 bytes, larger than the limit of 1000 bytes");

    // /proc/self/status says 0 bytes and holds a few hundred.
    EXPECT_FALSE(read_whole_regular_file("/proc/self/status", bytes, opening, 16));
    EXPECT_TRUE(opening.opened);
    EXPECT_EQ(opening.reason(), "it is larger than the limit of 16 bytes");
    EXPECT_EQ(opening.error_number(), EFBIG);
    ASSERT_TRUE(read_whole_regular_file("/proc/self/status", bytes, opening, 1 << 20)) << opening.reason();
    const size_t length = bytes.size();
    EXPECT_GT(length, 16u);
    EXPECT_TRUE(read_whole_regular_file("/proc/self/status", bytes, opening, length + 64)) << opening.reason();
    // The page map takes reads of whole entries of eight bytes only, and is far larger than its
    // limit here: it is refused for its size, not for a read of the one byte past the limit.
    EXPECT_FALSE(read_whole_regular_file("/proc/self/pagemap", bytes, opening, 100));
    EXPECT_EQ(opening.reason(), "it is larger than the limit of 100 bytes");
    ASSERT_TRUE(read_regular_file("/proc/self/pagemap", bytes, opening, 12)) << opening.reason();
    EXPECT_EQ(bytes.size(), 12u);

    const std::string small = (fifo.folder.path / "small.txt").string();
    std::ofstream(small, std::ios::binary) << "0123456789";
    EXPECT_TRUE(read_whole_regular_file(small.c_str(), bytes, opening, 10)) << opening.reason();
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(read_whole_regular_file(small.c_str(), bytes, opening, 9));
    EXPECT_FALSE(opening.opened);
    EXPECT_EQ(opening.reason(), "it is 10 bytes, larger than the limit of 9 bytes");
}
