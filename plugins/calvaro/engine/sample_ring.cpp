#include "calvaro/engine/sample_ring.h"

#include "platform/dsp/memory.h"

#include <algorithm>
#include <chrono>
#include <cstring>

void ENTRY_FREE::operator()(RING_ENTRY* p) const
{
    DSP_free(p);
}

ENTRY_BLOCK make_entry_block(int size)
{
    return ENTRY_BLOCK(static_cast<RING_ENTRY*>(DSP_malloc_large(static_cast<size_t>(size) * sizeof(RING_ENTRY))));
}

void make_resident(const ENTRY_BLOCK& block, int size)
{
    DSP_make_resident(block.get(), static_cast<size_t>(size) * sizeof(RING_ENTRY));
}

SAMPLE_RING::SAMPLE_RING(int size) : entries_(make_entry_block(size)), size_(size) {}

int SAMPLE_RING::available()
{
    std::lock_guard<std::mutex> hold(lock_);
    return (write_ - read_ + size_) % size_;
}

int SAMPLE_RING::free_space()
{
    std::lock_guard<std::mutex> hold(lock_);
    return free_space_locked();
}

bool SAMPLE_RING::wait_for_room(int n, const std::function<bool()>& give_up)
{
    constexpr auto ASK_EVERY = std::chrono::milliseconds(10);
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (taken_.wait_for(hold, ASK_EVERY, [&] { return free_space_locked() >= n; }))
                return true;
        }
        if (give_up())
            return false;
    }
}

void SAMPLE_RING::put(const RING_ENTRY* entries, int n)
{
    std::lock_guard<std::mutex> hold(lock_);
    const int first = std::min(n, size_ - write_);
    std::memcpy(entries_.get() + write_, entries, sizeof(RING_ENTRY) * static_cast<size_t>(first));
    std::memcpy(entries_.get(), entries + first, sizeof(RING_ENTRY) * static_cast<size_t>(n - first));
    write_ = (write_ + n) % size_;
}

void SAMPLE_RING::take(RING_ENTRY* destination, int n)
{
    std::lock_guard<std::mutex> hold(lock_);
    const int first = std::min(n, size_ - read_);
    std::memcpy(destination, entries_.get() + read_, sizeof(RING_ENTRY) * static_cast<size_t>(first));
    std::memcpy(destination + first, entries_.get(), sizeof(RING_ENTRY) * static_cast<size_t>(n - first));
    read_ = (read_ + n) % size_;
    taken_.notify_one();
}

void SAMPLE_RING::reset()
{
    std::lock_guard<std::mutex> hold(lock_);
    read_ = 0;
    write_ = 0;
    taken_.notify_one();
}
