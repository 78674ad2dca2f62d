// An FFT worker: a thread that drains a PM and an AM sample ring in blocks through their
// segment chains, publishes each finished frame to the host, and calls the floor and spur
// publication after each block. The acquisition thread starts it once the chains exist and
// stops it before they are freed.
#pragma once

#include "calvaro/engine/engine_host.h"
#include "calvaro/engine/sample_ring.h"
#include "calvaro/engine/fft_segment.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Command and state words of a worker.
enum { WORKER_STOP = 4 };
enum { WORKER_NOT_STARTED = 0, WORKER_RUNNING = 4, WORKER_EXITED = 5 };

// The least a ring holds before the worker takes a block from it.
inline constexpr int WORKER_BLOCK = 0x8000;

struct WORKER_SETUP {
    const char* name = "";
    bool wideband = false;      // restart markers reset the wideband chains
    bool pm_measured = false;
    bool am_measured = false;
    SAMPLE_RING* pm_ring = nullptr;
    SAMPLE_RING* am_ring = nullptr;
    std::vector<SEGMENT*> pm_chain;
    std::vector<SEGMENT*> am_chain;
    std::function<void()> publish;           // floors and spurs, pacing themselves
    std::chrono::milliseconds stop_wait{5000};
};

class FFT_WORKER {
public:
    FFT_WORKER(ENGINE_HOST& host, WORKER_SETUP setup);
    ~FFT_WORKER();
    FFT_WORKER(const FFT_WORKER&) = delete;
    FFT_WORKER& operator=(const FFT_WORKER&) = delete;

    // Starts the thread and returns once it runs; false when it cannot be started.
    bool start();
    // Asks the worker to stop and waits for it; after the stop wait it reports the worker and
    // goes on waiting, so nothing it uses is freed under it.
    void stop();
    int state() const { return state_.load(); }

private:
    void run();
    void drain(SAMPLE_RING& ring, const std::vector<SEGMENT*>& chain, bool am);
    void feed(const std::vector<SEGMENT*>& chain, const double* values, bool am);

    ENGINE_HOST& host_;
    WORKER_SETUP setup_;
    std::atomic<int> command_{0};
    std::atomic<int> state_{WORKER_NOT_STARTED};
    struct FREE {
        void operator()(RING_ENTRY* p) const { std::free(p); }
    };
    std::unique_ptr<RING_ENTRY[], FREE> scratch_;
    std::thread thread_;
};
