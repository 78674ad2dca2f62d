#include "nordane/engine/fft_ring.h"

#include <chrono>
#include <cstdlib>
#include <thread>

void FFT_RING::FREE::operator()(double* block) const
{
    free(block);
}

FFT_RING::FFT_RING(size_t doubles_per_buffer) : size(doubles_per_buffer)
{
    if (size)
        block.reset(static_cast<double*>(calloc(FFT_RING_SIZE * size, sizeof(double))));
}

int FFT_RING::next() const
{
    int index = write.load(std::memory_order_relaxed);
    if ((index + 1) % FFT_RING_SIZE == read.load(std::memory_order_acquire))
        return -1;
    return index;
}

int FFT_RING::next_when_free(const std::function<bool()>& give_up) const
{
    for (;;) {
        const int index = next();
        if (index >= 0 || give_up())
            return index;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

const double* FFT_RING::front() const
{
    int index = read.load(std::memory_order_relaxed);
    if (index == write.load(std::memory_order_acquire))
        return nullptr;
    return block.get() + static_cast<size_t>(index) * size;
}
