// The stability decimators: bandwidths and intervals per index, the VAR filter's response, the
// output rate, and the refusal of packet rates the VAR filter cannot serve.
#include <gtest/gtest.h>

#include "nordane/engine/stability_path.h"
#include "recording_host.h"

#include "platform/dsp/fir.h"

#include <cmath>

namespace {

constexpr double PACKET_RATE = 78.05e6 / 330;

} // namespace

TEST(StabilityDecimators, BandwidthIndexSetsEnbwAndSampleInterval)
{
    const double enbw[] = {0.5, 5.0, 50.0, 500.0};
    const double interval[] = {0.5, 0.05, 0.005, 0.0005};
    for (int index = 0; index < 4; ++index) {
        RECORDING_HOST host;
        STABILITY_DECIMATORS decimators(host, 24000.0, 1);   // what follows the VAR filter is the same at any rate
        ASSERT_TRUE(decimators.design(bandwidth_factors(index), 2)) << index;
        EXPECT_DOUBLE_EQ(decimators.enbw(), enbw[index]);
        EXPECT_NEAR(decimators.output_interval(), interval[index], 1e-15);
        EXPECT_NEAR(std::stod(host.options["ENBW"]), enbw[index], 1e-12);
        EXPECT_NEAR(std::stod(host.options["Sample Interval"]), 2 * interval[index], 1e-12);
        EXPECT_EQ(host.parameter_updates, 1);
    }
    EXPECT_TRUE(bandwidth_factors(4).empty());
}

TEST(StabilityDecimators, VarFilterPassesTo1500HzAndStops2000Hz)
{
    RECORDING_HOST host;
    STABILITY_DECIMATORS decimators(host, PACKET_RATE, 1);
    ASSERT_TRUE(decimators.design(bandwidth_factors(3), 1));
    const DSP_FIR* var = decimators.var_design();
    const int points = 8193;
    std::vector<double> response(points);
    ASSERT_TRUE(DSP_FIR_response_dB(var, response.data(), points, false));
    auto at = [&](double f) { return response[static_cast<size_t>(std::lround(f / (PACKET_RATE / 2) * (points - 1)))]; };
    EXPECT_NEAR(at(1500.0), -3.0, 0.1);
    EXPECT_GT(at(1000.0), -0.6);
    for (double f = 2000.0; f < PACKET_RATE / 2; f += 97.0)
        ASSERT_LT(at(f), -39.9) << f;
}

TEST(StabilityDecimators, OutputsAtTheFinalRate)
{
    RECORDING_HOST host;
    STABILITY_DECIMATORS decimators(host, PACKET_RATE, 2);
    ASSERT_TRUE(decimators.design(bandwidth_factors(3), 1));
    const double in[4] = {1.0, 0.0, 0.5, 0.5};
    double out[4];
    int outputs = 0;
    const long packets = static_cast<long>(PACKET_RATE * 2);
    for (long k = 0; k < packets; ++k)
        if (decimators.input(1, in, out)) {
            ++outputs;
            EXPECT_NEAR(out[0], 1.0, 0.06);
            EXPECT_NEAR(out[3], 0.5, 0.03);
        }
    // 2000 per second after both filters warmed up.
    double warm_up = decimators.var_length() / PACKET_RATE + 3.0 * 100 / 6000.0;
    EXPECT_NEAR(outputs, 2000 * 2, 2000 * warm_up + 2);
    EXPECT_GT(outputs, 3700);
}

TEST(StabilityDecimators, PacketRatesBelow6000PerSecondFail)
{
    RECORDING_HOST host;
    STABILITY_DECIMATORS decimators(host, 5999.0, 1);
    EXPECT_FALSE(decimators.design(bandwidth_factors(3), 1));
    EXPECT_TRUE(host.has_report(REPORT::FAILURE, "Failed to create VAR filter"));
}
