// Tasks run side by side: each exactly once, on no more threads than there are processors, and
// all of them ended when the call returns.
#include "core/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

TEST(SideBySide, RunsEachTaskOnceOnNoMoreThreadsThanProcessors)
{
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, 4 * processors + 1}) {
        SCOPED_TRACE(count);
        const auto runs = std::make_unique<std::atomic<int>[]>(count + 1);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        run_side_by_side(count, [&](size_t i) {
            ++runs[i];
            const std::lock_guard hold(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_LE(threads.size(), std::min(count, processors));
    }
}

}  // namespace
