// The second-difference estimators of frequency stability over phase data: overlapping Allan
// (ADEV), cross Allan of two records (XADEV), overlapping Hadamard (HDEV), modified Allan (MDEV)
// and time deviation (TDEV). Each step adds only the terms that the new point completes.
#pragma once

#include "model/bin_array.h"

class ADEV_ARRAY : public BIN_ARRAY {
 public:
  ADEV_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             int threshold)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, density, threshold) {}

 protected:
  void compute(int P) override;
  bool result(DEVIATION_BIN& b) const override;
};

// Cross Allan deviation: the product of the two records' second differences. A result is kept
// only between 1e-20 and 1; a bin outside keeps its place without a result.
class XADEV_ARRAY : public BIN_ARRAY {
 public:
  XADEV_ARRAY(const PHASE_RECORD& rec, const PHASE_RECORD& rec2, int offset, int window,
              double tau0, int density, int threshold)
      : BIN_ARRAY(rec, &rec2, offset, window, tau0, density, threshold) {}

 protected:
  void compute(int P) override;
  bool result(DEVIATION_BIN& b) const override;
};

class HDEV_ARRAY : public BIN_ARRAY {
 public:
  HDEV_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             int threshold)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, density, threshold) {}

 protected:
  void compute(int P) override;
  bool result(DEVIATION_BIN& b) const override;
};

// Modified Allan deviation with running inner sums: each term's inner sum of m second
// differences comes from the previous one by one third difference.
class MDEV_ARRAY : public BIN_ARRAY {
 public:
  MDEV_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             int threshold)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, density, threshold) {}

 protected:
  void compute(int P) override;
  void slide_bins() override;
  bool result(DEVIATION_BIN& b) const override;
  // sqrt(sum / (2 terms)), the part that MDEV and TDEV share.
  double rms_term(const DEVIATION_BIN& b) const;
};

// Time deviation: the MDEV computation scaled to tau x MDEV / sqrt(3).
class TDEV_ARRAY : public MDEV_ARRAY {
 public:
  using MDEV_ARRAY::MDEV_ARRAY;

 protected:
  bool result(DEVIATION_BIN& b) const override;
};
