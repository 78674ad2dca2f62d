#include "model/nearest_index.h"

#include <cmath>

int nearest_index(const double* values, int lo, int hi, double x)
{
  const int first = lo;
  const int last = hi;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const double v = values[mid];
    if (v == x || std::isunordered(v, x)) {
      return mid;
    }
    if (x < v) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  // The range emptied between hi and lo = hi + 1; outside the table the nearer end is the answer.
  if (lo > last) {
    return last;
  }
  if (hi < first) {
    return first;
  }
  return std::fabs(values[lo] - x) < std::fabs(x - values[hi]) ? lo : hi;
}
