// Maximum time interval error: for each tau multiple m, the largest peak-to-peak phase excursion
// over any m + 1 consecutive points. The window extremes are tracked by index and rescanned only
// when one has left the window at the moment a new opposite extreme arrives.
#pragma once

#include "model/bin_array.h"

class MTIE_ARRAY : public BIN_ARRAY {
 public:
  // Outside development mode the density code is limited to at most 4 (1-2-4 per decade).
  MTIE_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             bool dev_mode)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, dev_mode ? density : capped(density), 1) {}

 protected:
  void compute(int P) override;
  void slide_bins() override;
  bool result(DEVIATION_BIN& b) const override;
  bool hides_sparse() const override { return false; }

 private:
  static int capped(int density) { return density >= 0 && density <= 4 ? density : 4; }
};
