// The ring of transfer buffers between the acquisition thread (the only writer) and the FFT
// worker (the only reader). A buffer holds one transfer's samples for the noise stages; the
// write index publishes a buffer with release order once it is complete, the read index frees
// it the same way. The buffers are one zeroed block whose pages stay untouched until used.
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
    void commit(int index) { write.store((index + 1) % FFT_RING_SIZE, std::memory_order_release); }

    // Consumer: the oldest committed buffer or null; release it after use.
    const double* front() const;
    void release() { read.store((read.load(std::memory_order_relaxed) + 1) % FFT_RING_SIZE, std::memory_order_release); }

private:
    struct FREE {
        void operator()(double* block) const;
    };
    size_t size;
    std::unique_ptr<double, FREE> block;
    std::atomic<int> write{0};
    std::atomic<int> read{0};
};
