// Input levels in dBm from levels in dBFS: per unit a calibration table of rows in 1 MHz steps
// (frequency, then terms A, B and C in dB) and a slope over frequency. Each unit's table is known
// by its telling rows; the rows between them lie on straight lines.
#include "calvaro/device/io_context.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct TELLING_ROW {
    double mhz, a, b, c;
};

struct UNIT_TABLE {
    std::vector<TELLING_ROW> telling;
    int last_mhz;
    bool skips_41_to_50;
    double slope_end_mhz, e0, e1, f;
};

const UNIT_TABLE MOD4 = {{{1, 15.79, -10.84, 3.5}, {400, 12.72, -24.27, 0}}, 400, false, 400, -6, -7, -9};
const UNIT_TABLE REFERENCE = {{{1, 10.71, -10.9, 4.5}, {200, 10.37, -17.57, 0}}, 200, false, 400, 0, -1, -3};
const UNIT_TABLE EARLY = {{{1, 13.46, -9.88, 6.5}, {200, 11.14, -17.43, 0}}, 200, false, 800, 0, -1, -3};
const UNIT_TABLE LATER = {{{1, 13.65, -10.85, 7.5}, {200, 12.2, -12.84, 0}}, 200, true, 800, 0, -1, -3};
const UNIT_TABLE OTHER = {{{1, 13.57, -9.83, 6.5}, {2, 13.14, -9.91, 6.75}, {200, 12.11, -13.03, 0}}, 200, false, 400,
                          0, -1, -3};

// The row of a table at a whole MHz: on the line between the telling rows around it.
TELLING_ROW row_at(const UNIT_TABLE& t, double mhz)
{
    for (size_t k = 1; k < t.telling.size(); ++k) {
        const TELLING_ROW& lo = t.telling[k - 1];
        const TELLING_ROW& hi = t.telling[k];
        if (mhz <= hi.mhz) {
            const double w = (mhz - lo.mhz) / (hi.mhz - lo.mhz);
            return {mhz, lo.a + w * (hi.a - lo.a), lo.b + w * (hi.b - lo.b), lo.c + w * (hi.c - lo.c)};
        }
    }
    return t.telling.back();
}

// The frequency of the table's row nearest to g MHz (the earlier row on a tie).
double nearest_row_mhz(const UNIT_TABLE& t, double g)
{
    double best = 1, distance = 1e300;
    for (int mhz = 1; mhz <= t.last_mhz; ++mhz) {
        if (t.skips_41_to_50 && mhz >= 41 && mhz <= 50)
            continue;
        const double d = std::fabs(mhz - g);
        if (d < distance) {
            distance = d;
            best = mhz;
        }
    }
    return best;
}

}  // namespace

double QRUSB2_IO_CONTEXT::calibrated_level(double frequency_hz, double attenuation_db, double level_dbfs,
                                           int kind) const
{
    const UNIT_TABLE& t = mod4 ? MOD4 : reference_unit ? REFERENCE : production ? (early_production ? EARLY : LATER) : OTHER;
    const double g = std::clamp(frequency_hz, 0.0, 400e6) / 1e6;
    const double h = g < 100 ? t.e0 + (g - 5) / 95 * (t.e1 - t.e0) : t.e1 + (g - 100) / (t.slope_end_mhz - 100) * (t.f - t.e1);
    const TELLING_ROW row = row_at(t, nearest_row_mhz(t, g));
    double result = row.a - row.c - row.b + level_dbfs + attenuation_db;
    if (kind != 1)
        result += h;
    if (kind == 2)
        result += 3;
    else if (kind == 3)
        result += 6;
    if (reference_unit) {
        if (g < 12)
            result -= 0.5;
        else if (g > 105)
            result += 0.5;
    }
    return result;
}
