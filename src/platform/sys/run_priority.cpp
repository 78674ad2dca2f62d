#include "platform/sys/run_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int RAISE_BY = 5;

id_t this_thread() { return static_cast<id_t>(syscall(SYS_gettid)); }

}  // namespace

RUN_PRIORITY::RUN_PRIORITY()
{
    errno = 0;
    saved_nice = getpriority(PRIO_PROCESS, this_thread());
    if (errno == 0)
        raised = setpriority(PRIO_PROCESS, this_thread(), saved_nice - RAISE_BY) == 0;
}

RUN_PRIORITY::~RUN_PRIORITY()
{
    if (raised)
        setpriority(PRIO_PROCESS, this_thread(), saved_nice);
}
