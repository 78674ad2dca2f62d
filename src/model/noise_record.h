// The noise record of a slot: spectra in stages, each with its bins and visible range.
#pragma once

#include <cstdint>
#include <vector>

// Column flags of the record.
inline constexpr int FPN_WHOLE_STAGE = 0x1;   // two-sided data: the whole stage is shown

struct FPNREC {
  int n_raw_channels = 0;
  int n_stages = 0;
  int flags = 0;
  std::vector<uint8_t> updated;       // per stage: holds data
  std::vector<int> averages;
  std::vector<int> n_points;          // bins per stage
  std::vector<int> first_visible;
  std::vector<int> last_visible;

  void clear();   // no stages, no channels, no flags, no arrays
};
