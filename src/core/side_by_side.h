// Tasks that run side by side, such as files written at once.
#pragma once

#include <cstddef>
#include <functional>

// Runs task(0) to task(count - 1) side by side, on the calling thread and on as many more as
// there are processors beside it, each task once; returns when every task has ended. When no
// further thread can be started, the ones running take the remaining tasks.
void run_side_by_side(size_t count, const std::function<void(size_t)>& task);
