// How a run that completed has its FFT workers finish: take every buffer their rings still hold,
// however few, and then end, so that what was measured reaches the run's results before they are
// final.
#pragma once

#include <chrono>
#include <functional>

// Asks the workers to finish (`finish`) and waits until `ended` says they all have: true. A stop
// of the run (`run_stopping`), before or during the wait, ends it at once: false, and the caller
// then stops the workers, dropping what is left. The wait asks every `poll`.
bool finish_workers(const std::function<void()>& finish, const std::function<bool()>& ended,
                    const std::function<bool()>& run_stopping, std::chrono::milliseconds poll);
