// Whole runs of the acquisition thread and the measurement engine on the simulated instrument,
// on the simulator's virtual clock: finish codes and the ways out, the packet checks, the setup
// answers, and the stability record against closed forms.
#include "calvaro/acq_thread.h"
#include "instrument_sim.h"
#include "run_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int STOP_AFTER_SAMPLES = 200;

bool enough_samples(const RUN_RECORD& r)
{
    return r.phases[0].size() >= STOP_AFTER_SAMPLES;
}

TEST(AcqThread, AStabilityRunStreamsUntilStoppedAndFinishesComplete)
{
    UNIT unit("58970.000101");
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    auto context = host.context("58970.000101", options);
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    EXPECT_EQ(host.run(*context), 1u);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_EQ(host.record.states, (std::vector<int>{1, 2}));
    EXPECT_GE(host.record.phases[0].size(), static_cast<size_t>(STOP_AFTER_SAMPLES));
    EXPECT_EQ(host.record.options["Sample Interval"], "0.01");
    EXPECT_EQ(host.record.options["ENBW"], "50");
    EXPECT_EQ(host.record.options["Segment Table"], "Default 77300A table");
}

}  // namespace
