// The ring of transfer buffers between the acquisition thread (the only writer) and the FFT
// worker (the only reader). A buffer holds one transfer's samples for the noise stages; the
// write index publishes a buffer with release order once it is complete, the read index frees
// it the same way. The buffers are one zeroed block whose pages stay untouched until used. A
// reader with nothing to take sleeps until a commit (or a wake()) moves the ring's count of
// changes, woken by it at once: no polling, however busy the machine.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

inline constexpr int FFT_RING_SIZE = 8192;

class FFT_RING {
public:
    // doubles_per_buffer may be 0 (nothing but stability measured). ok() is false when the
    // block cannot be had.
    explicit FFT_RING(size_t doubles_per_buffer);
    bool ok() const { return size == 0 || block != nullptr; }
    size_t buffer_doubles() const { return size; }

    // Producer: the buffer to fill next, or -1 when the ring is full; then commit it.
    int next() const;
    // The buffer to fill next once the consumer has freed one, or -1 once `give_up` says so
    // (asked every millisecond while the ring is full).
    int next_when_free(const std::function<bool()>& give_up) const;
    double* buffer(int index) { return block.get() + static_cast<size_t>(index) * size; }
    void commit(int index)
    {
        write.store((index + 1) % FFT_RING_SIZE, std::memory_order_release);
        wake();
    }

    // Consumer: the oldest committed buffer or null; release it after use.
    const double* front() const;
    void release() { read.store((read.load(std::memory_order_relaxed) + 1) % FFT_RING_SIZE, std::memory_order_release); }
    // The count of commits and wakes so far: read it before asking front() and whatever else the
    // reader waits for, then wait_for_change() with it returns at once should any of them have
    // changed meanwhile.
    unsigned changes() const { return changed.load(std::memory_order_acquire); }
    void wait_for_change(unsigned seen) const { changed.wait(seen, std::memory_order_acquire); }
    // Wakes a reader waiting for a change that is no commit (it was asked to stop or to finish).
    void wake()
    {
        changed.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }

private:
    struct FREE {
        void operator()(double* block) const;
    };
    size_t size;
    std::unique_ptr<double, FREE> block;
    std::atomic<int> write{0};
    std::atomic<int> read{0};
    std::atomic<unsigned> changed{0};
};
