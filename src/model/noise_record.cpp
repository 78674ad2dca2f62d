#include "model/noise_record.h"

#include "core/assertion.h"

#include <algorithm>
#include <new>

namespace {

using COLUMN = FPNREC::COLUMN;

// The per-stage column array of a flag (0: the offsets), for a const or a mutable record.
template <class R>
auto stage_columns(R& r, int flag) -> decltype(&r.pm)
{
  switch (flag) {
  case 0: return &r.offsets;
  case FPN_PM: return &r.pm;
  case FPN_PM_FLOOR: return &r.pm_floor;
  case FPN_AM: return &r.am;
  case FPN_AM_FLOOR: return &r.am_floor;
  default: return nullptr;
  }
}

template <class R>
auto raw_columns(R& r, int flag) -> decltype(&r.raw_pm)
{
  switch (flag) {
  case FPN_RAW_FRQ: return &r.raw_frq;
  case FPN_RAW_PM: return &r.raw_pm;
  case FPN_RAW_AM: return &r.raw_am;
  default: return nullptr;
  }
}

// The stage columns whose flags are set, and the raw ones, in record order.
constexpr int stage_flags[] = {FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR};
constexpr int raw_flags[] = {FPN_RAW_FRQ, FPN_RAW_PM, FPN_RAW_AM};

}  // namespace

bool FPNREC::alloc(int new_flags, int stages, int raw_channels)
{
  free();
  flags = new_flags;
  n_stages = stages;
  n_raw_channels = raw_channels;
  if (stages < 0 || stages > FPN_MAX_STAGES || raw_channels < 0 ||
      raw_channels > FPN_MAX_RAW_CHANNELS) {
    return false;
  }
  try {
    const auto n = static_cast<size_t>(stages);
    updated.assign(n, 0);
    averages.assign(n, 0);
    n_points.assign(n, 0);
    first_visible.assign(n, 0);
    last_visible.assign(n, 0);
    offsets.assign(n, COLUMN());
    for (int flag : raw_flags) {
      if (flags & flag) {
        raw_columns(*this, flag)->assign(n, std::vector<COLUMN>(static_cast<size_t>(raw_channels)));
      }
    }
    for (int flag : stage_flags) {
      if (flags & flag) {
        stage_columns(*this, flag)->assign(n, COLUMN());
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool FPNREC::alloc_stage(int stage, int bins, int first, int last, const double* bin_offsets)
{
  if (!has_stage(stage) || bins < 0 || bins > FPN_MAX_BINS) {
    return false;
  }
  n_points[stage] = bins;
  first_visible[stage] = first;
  last_visible[stage] = last;
  const auto n = static_cast<size_t>(bins);
  try {
    offsets[stage].assign(n, 0.0);
    if (bin_offsets != nullptr) {
      std::copy(bin_offsets, bin_offsets + bins, offsets[stage].begin());
    }
    for (int flag : raw_flags) {
      if (flags & flag) {
        for (COLUMN& c : (*raw_columns(*this, flag))[stage]) {
          c.assign(n, 0.0);
        }
      }
    }
    for (int flag : stage_flags) {
      if (flags & flag) {
        (*stage_columns(*this, flag))[stage].assign(n, 0.0);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void FPNREC::free()
{
  updated = {};
  averages = {};
  n_points = {};
  first_visible = {};
  last_visible = {};
  offsets = {};
  raw_frq = {};
  raw_pm = {};
  raw_am = {};
  pm = {};
  pm_floor = {};
  am = {};
  am_floor = {};
}

void FPNREC::clear()
{
  free();
  n_raw_channels = 0;
  n_stages = 0;
  flags = 0;
}

bool FPNREC::copy(const FPNREC& source)
{
  VX_ASSERT(this != &source);
  if (!alloc(source.flags, source.n_stages, source.n_raw_channels)) {
    free();
    return false;
  }
  const int saved = source.saved_stages();
  for (int st = 0; st < saved; ++st) {
    if (!alloc_stage(st, source.n_points[st], source.first_visible[st], source.last_visible[st],
                     source.column(st, 0))) {
      free();
      return false;
    }
    averages[st] = source.averages[st];
    updated[st] = source.updated[st];
    for (int flag : stage_flags) {
      if (flags & flag) {
        (*stage_columns(*this, flag))[st] = (*stage_columns(source, flag))[st];
      }
    }
    for (int flag : raw_flags) {
      if (flags & flag) {
        (*raw_columns(*this, flag))[st] = (*raw_columns(source, flag))[st];
      }
    }
  }
  return true;
}

namespace {

template <class R>
auto find_column(R& r, int stage, int flag) -> decltype(r.pm[0].data())
{
  auto* columns = stage_columns(r, flag);
  if (columns == nullptr || (flag != 0 && !(r.flags & flag)) || !r.has_stage(stage) ||
      stage >= static_cast<int>(columns->size()) || (*columns)[stage].empty()) {
    return nullptr;
  }
  return (*columns)[stage].data();
}

template <class R>
auto find_raw_column(R& r, int stage, int channel, int flag) -> decltype(r.pm[0].data())
{
  auto* columns = raw_columns(r, flag);
  if (columns == nullptr || !(r.flags & flag) || !r.has_stage(stage) ||
      stage >= static_cast<int>(columns->size()) || channel < 0 ||
      channel >= static_cast<int>((*columns)[stage].size()) ||
      (*columns)[stage][channel].empty()) {
    return nullptr;
  }
  return (*columns)[stage][channel].data();
}

}  // namespace

double* FPNREC::column(int stage, int flag) { return find_column(*this, stage, flag); }

const double* FPNREC::column(int stage, int flag) const { return find_column(*this, stage, flag); }

double* FPNREC::raw_column(int stage, int channel, int flag)
{
  return find_raw_column(*this, stage, channel, flag);
}

const double* FPNREC::raw_column(int stage, int channel, int flag) const
{
  return find_raw_column(*this, stage, channel, flag);
}

bool stage_visible_range(int bins, int first_visible, int last_visible, bool whole_stage, bool clip, int* first,
                         int* count, int* span)
{
  // In 64 bits: the visible bins may come from a file.
  int64_t base = whole_stage ? 0 : bins / 2;
  int64_t n = whole_stage ? bins : bins / 2;
  const int full_span = static_cast<int>(n);
  if (clip) {
    const int64_t d = first_visible - base;
    if (d > 0) {
      base += d;
      n -= d;
    }
    n += static_cast<int64_t>(last_visible) - bins + 1;
  }
  if (bins <= 0 || n <= 0 || base + n - 1 >= bins) {
    return false;
  }
  *first = static_cast<int>(base);
  *count = static_cast<int>(n);
  *span = full_span;
  return true;
}
