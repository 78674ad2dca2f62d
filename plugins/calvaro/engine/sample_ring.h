// A circular buffer of value pairs between the acquisition thread (the one producer) and an
// FFT worker (the one consumer). Every index read or update and every copy happens under the
// ring's lock, so the lock is held only for a copy: producers put blocks of entries. The storage
// is made once and read as zero until written; putting and taking allocate nothing.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One entry: the values of FFT input 0 and FFT input 1.
struct RING_ENTRY {
    double v0;
    double v1;
};

// The largest finite double in an entry's first value marks a restart of the stream.
inline constexpr double RING_RESTART_MARKER = 1.7976931348623157e308;

inline constexpr int SAMPLE_RING_SIZE = 0x280000;

// A block of entries made at once, its pages not yet in memory; null when memory ran out.
// make_resident brings every page in, reading as zero, so that the thread that fills the block
// later does not fault its pages in one by one.
struct ENTRY_FREE {
    void operator()(RING_ENTRY* p) const;
};
using ENTRY_BLOCK = std::unique_ptr<RING_ENTRY[], ENTRY_FREE>;
ENTRY_BLOCK make_entry_block(int size);
void make_resident(const ENTRY_BLOCK& block, int size);

class SAMPLE_RING {
public:
    // A ring of size entries (it holds at most size - 1). The storage may be missing when memory
    // ran out: valid() tells.
    explicit SAMPLE_RING(int size = SAMPLE_RING_SIZE);

    bool valid() const { return entries_ != nullptr; }
    int size() const { return size_; }
    // Brings the storage's pages into memory; once, before the ring is first filled, on a thread
    // that its users start after or join.
    void make_resident() { ::make_resident(entries_, size_); }
    int available();
    int free_space();
    // Waits until the ring has room for n entries: true then, false once `give_up` says so (asked
    // every few milliseconds while the room is missing).
    bool wait_for_room(int n, const std::function<bool()>& give_up);
    // The caller has made sure of the room (free_space) or of the entries (available).
    void put(const RING_ENTRY* entries, int n);
    void take(RING_ENTRY* destination, int n);
    // Empties the ring.
    void reset();

private:
    int free_space_locked() const { return write_ < read_ ? read_ - write_ - 1 : read_ - write_ + size_ - 1; }

    std::mutex lock_;
    std::condition_variable taken_;
    ENTRY_BLOCK entries_;
    int size_;
    int read_ = 0;
    int write_ = 0;
};
