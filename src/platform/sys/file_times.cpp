#include "platform/sys/file_times.h"

#include "platform/sys/clocks.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

int64_t since_1601_us(const statx_timestamp& t)
{
    return (t.tv_sec + UNIX_EPOCH_SINCE_1601_S) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

bool read_file_times_us(const char* path, int64_t* last_write_us, int64_t* creation_us)
{
    struct statx st{};
    if (!path || statx(AT_FDCWD, path, 0, STATX_MTIME | STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_MTIME))
        return false;
    if (last_write_us)
        *last_write_us = since_1601_us(st.stx_mtime);
    if (creation_us)
        *creation_us = since_1601_us((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
    return true;
}
