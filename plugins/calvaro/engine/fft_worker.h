// An FFT worker: a thread that drains a PM and an AM sample ring in blocks through their
// segment chains, publishes the segments' results to the host (a segment's first frame at once,
// later ones at most every PUBLISH_INTERVAL while it works through blocks, and the latest once it
// has caught up with the rings), and calls the floor and spur publication after each block. The
// acquisition thread starts it once the chains exist and stops it before they are freed; at the
// end of a completed run it asks it to finish first: to take what the rings still hold, however
// little, and end once they are empty.
#pragma once

#include "calvaro/engine/engine_host.h"
#include "calvaro/engine/sample_ring.h"
#include "calvaro/engine/fft_segment.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Command and state words of a worker.
enum { WORKER_FINISH = 1, WORKER_STOP = 4 };
enum { WORKER_NOT_STARTED = 0, WORKER_RUNNING = 4, WORKER_EXITED = 5 };

// The least a ring holds before the worker takes a block from it.
inline constexpr int WORKER_BLOCK = 0x8000;
// The least time between two publications of a segment while the worker works through blocks.
inline constexpr std::chrono::milliseconds PUBLISH_INTERVAL{100};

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
    // Tests: called before each block is taken, with whether the worker is asked to end (to stop,
    // or to finish).
    std::function<void(const std::function<bool()>& stopping)> before_block;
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
    // Asks the worker to take every entry put before the call, then end; a stop still ends it at
    // once.
    void finish()
    {
        int running = 0;
        command_.compare_exchange_strong(running, WORKER_FINISH);
    }
    int state() const { return state_.load(); }
    bool ended() const { return state() != WORKER_RUNNING; }

    // Feeds n entries through the PM or AM chain as the thread does with each block it takes
    // (restart markers included; a PM marker is fed as a zero entry). False when a stop cut the
    // block short.
    bool feed(RING_ENTRY* entries, int n, bool am);

private:
    // A segment's last publication: when, and how many frames it had made by then.
    struct PUBLICATION {
        std::chrono::steady_clock::time_point at;
        int frames = 0;
    };

    void run();
    void drain(SAMPLE_RING& ring, bool am);
    bool feed_entries(const RING_ENTRY* entries, int n, bool am);
    // Publishes every segment of the chain with frames made since its last publication.
    void publish_pending(bool am);
    bool finish_frame(SEGMENT& segment, PUBLICATION& published, bool am);
    void publish(SEGMENT& segment, PUBLICATION& published, bool am);
    bool stopping() const { return command_.load() == WORKER_STOP; }

    ENGINE_HOST& host_;
    WORKER_SETUP setup_;
    std::atomic<int> command_{0};
    std::atomic<int> state_{WORKER_NOT_STARTED};
    std::vector<PUBLICATION> published_[2];   // PM chain, AM chain
    ENTRY_BLOCK scratch_;
    int scratch_size_ = 0;
    std::thread thread_;
};
