// A fixed-capacity record of phase (time-error) samples taken at a constant interval t0.
// Every sample also yields its unwrapped phase, the fractional frequency against the previous
// sample, the frequency offset against the nominal carrier, its time, and running extremes and
// sums. The deviation estimators read the unwrapped phase array `x` in place.
//
// Only `x` is always held. The raw phase shares it until unwrapping first changes a sample; the
// times, fractional frequencies and frequency offsets, pure functions of `x`, are made when first
// asked for and kept up to date from then on; the undo copies exist from the first snapshot.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Hands out memory that is already zero (calloc), so a large array costs no fill pass and no page
// is touched before it is written.
template <class T>
struct ZEROED_ALLOCATOR {
  using value_type = T;
  ZEROED_ALLOCATOR() = default;
  template <class U>
  ZEROED_ALLOCATOR(const ZEROED_ALLOCATOR<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialising an element of fresh memory leaves its zero bytes as they are.
  template <class U>
  void construct(U*) {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...);
  }
  friend bool operator==(const ZEROED_ALLOCATOR&, const ZEROED_ALLOCATOR&) { return true; }
};

// A record's array of capacity values; made zero by its size constructor only (SAMPLES(n)).
using SAMPLES = std::vector<double, ZEROED_ALLOCATOR<double>>;

// What add_sample does with a sample that arrives when the record is full.
enum class FullMode {
  slide = 0,        // drop the oldest sample and move the data down by one
  start_again = 1,  // empty the record, then take the sample
  refuse = 2,       // keep the record as it is and report false
};

class PHASE_RECORD {
 public:
  // Largest capacity a record may have: bounds the memory of the arrays (8 to 56 bytes a point).
  static constexpr int max_capacity = 100'000'000;

  // A capacity outside 0..max_capacity, or arrays that cannot be allocated, leave `valid` false.
  PHASE_RECORD(double t0, int capacity);

  // A new carrier applies to the samples taken from now on: the offsets of those held are kept.
  void set_freq(double frequency, double nominal);
  void init();
  void free_arrays();
  double* snapshot();
  // The fractional frequencies, writable, for rebuild_from_frequency.
  double* snapshot_frequency();
  void rebuild_from_phase();
  void rebuild_from_frequency();
  bool is_rebuilt() const { return rebuilt; }
  void swap_buffers();
  // False when the sample was not taken (refused by a full record, or a record of capacity 0).
  bool add_sample(double x, FullMode full_mode, bool unwrap);
  // Average frequency in Hz over `window` seconds ending at point `last` (0: the last point;
  // window below 1e-30: the whole record). With fewer than two points: the carrier `freq`.
  double average_frequency(double window, int last) const;
  // Shortens the record to at most n points (a run that ended before the record was full).
  void truncate(int n);

  bool valid = false;
  double t0 = 0;
  int capacity = 0;
  int count = 0;
  // Unwrapped phase, capacity values.
  SAMPLES x;
  // Readers of the other arrays, count values each (capacity once made). Only the owner of the
  // slot's lock may call them: they may make the array.
  const double* raw() const { return x_raw_.empty() ? x.data() : x_raw_.data(); }
  const double* times() const;
  const double* rates() const;
  const double* offsets() const;
  double t_max, t_min, x_max, x_min, x_raw_max, x_raw_min, f_max, f_min;
  double x_sum, x_raw_sum, f_sum;
  double freq = 0, nominal = 0, half_period = 0, period = 0;
  double last_raw;
  double unwrap_offset;
  double next_t;
  bool rebuilt;
  // Points dropped from the front by slides since construction; never reset. Estimators compare
  // it with what they have seen to follow the data as it moves down.
  int64_t slide_count = 0;
  // Changes whenever samples already held may change other than by a slide: on starting again,
  // rebuilding, swapping, shortening, freeing, and on a snapshot (whose pointer lets the caller
  // rewrite the data). Taken from a process-wide counter, so no two records ever share one:
  // whoever keeps figures derived from the data compares it with what it saw.
  uint64_t revision = 0;

 private:
  void new_revision();
  double rate_at(int i) const;
  double offset_of(double rate) const;
  void make_raw();
  void make_times() const;
  void make_rates() const;
  void make_offsets() const;

  // Empty while not made; see the header's opening note.
  SAMPLES x_raw_, x_raw_saved_, x_saved_;
  mutable SAMPLES t_, y_, f_;
  // Time and fractional frequency of the first held sample: with slides they are no longer 0.
  double t_first_ = 0;
  double y_first_ = 0;
};

// Record length in points for a measurement of `duration` in the given unit (1 seconds,
// 2 minutes, 3 hours, 4 days, 5 microseconds, anything else points) at interval tau0, rounded
// half away from zero and then up to a multiple of trace_history. Lengths beyond
// PHASE_RECORD::max_capacity are cut to the largest multiple of trace_history within it;
// a duration or interval that is not a positive finite number gives 0.
int record_length_for_duration(double duration, int duration_type, double tau0, int trace_history);
