// Spectrum bins in dB: a power too small to show (an exactly zero bin too) or not a number reads
// as the below-range value, never as minus infinity or NaN.
#include "platform/dsp/power_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SpectrumDb, BinsBelowTheSmallestPowerReadAsTheBelowRangeValue)
{
    const double below_range = 10 * std::log10(1.1754943508222875e-38);   // -379.3 dB
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct CASE {
        double power, db;
    };
    for (const CASE& c : {CASE{1, 0}, CASE{1e-10, -100}, CASE{1e-38, below_range}, CASE{0, below_range},
                          CASE{-1e-3, below_range}, CASE{nan, below_range}})
        EXPECT_NEAR(power_db(c.power), c.db, 1e-9) << c.power;
    // The magnitude of a complex power from its square.
    for (const CASE& c : {CASE{3 * 3 + 4 * 4, 10 * std::log10(5.0)}, CASE{1e-20, -100}, CASE{1e-80, below_range},
                          CASE{0, below_range}, CASE{nan, below_range}})
        EXPECT_NEAR(magnitude_db(c.power), c.db, 1e-9) << c.power;
}

}  // namespace
