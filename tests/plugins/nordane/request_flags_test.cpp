// What a request's flags make of a run: its own input limits, the debug-only spectrum, the
// development-only cross statistics, the channel count and run flags asked of the host.
#include "nordane_sim_support.h"

#include "nordane/front/acq_context.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t DEBUG = 0x80000000, DEVELOPMENT = 0x20000000;

TEST(NordaneRequestFlags, EachRequestKeepsItsOwnLimits)
{
    HOST_RECORDER host;
    ACQ_CONTEXT running(0x1);
    running.apply_request_flags();
    ACQ_CONTEXT debug(0x1 | DEBUG);
    debug.apply_request_flags();
    EXPECT_EQ(running.limits.min_input_dbm, -10.0);
    EXPECT_EQ(running.limits.max_level_change_db, 3.0);
    EXPECT_EQ(running.limits.min_input_hz, 400000.0);
    EXPECT_EQ(running.limits.max_input_hz, 33000000.0);
    EXPECT_EQ(debug.limits.min_input_dbm, -100.0);
    EXPECT_EQ(debug.limits.max_level_change_db, 100.0);
    EXPECT_EQ(debug.limits.min_input_hz, 0.0);
    EXPECT_EQ(debug.limits.max_input_hz, 1e9);
}

TEST(NordaneRequestFlags, ForcedOptionsAndWhatTheHostIsAskedFor)
{
    HOST_RECORDER host;
    struct CASE {
        uint32_t flags;
        bool spectrum, cross;
        int channels_in;
        int channels;
        uint32_t run_flags;
    };
    for (const CASE& c : {CASE{0x1, false, false, 0, 1, 0x1}, CASE{0x1 | DEBUG, true, false, 3, 3, 0x1 | DEBUG},
                          CASE{0x1 | DEVELOPMENT, false, true, 2, 2, 0x1 | DEVELOPMENT | 0x3000}}) {
        ACQ_CONTEXT ctx(c.flags);
        ctx.option_store.put("Measure Frequency Spectrum", "True");
        ctx.option_store.put("Cross Stability Metrics", "True");
        ctx.option_store.put("Stability Channel Count", std::to_string(c.channels_in).c_str());
        ctx.apply_request_flags();
        EXPECT_EQ(ctx.settings->measure_frequency_spectrum.value, c.spectrum) << c.flags;
        EXPECT_EQ(ctx.settings->cross_stability_metrics.value, c.cross) << c.flags;
        EXPECT_EQ(ctx.run_channel_count(), c.channels) << c.flags;
        EXPECT_EQ(ctx.run_flags(), c.run_flags) << c.flags;
    }
}

}  // namespace
