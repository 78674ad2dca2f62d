// FIR objects: response in dB and running instances.
#include "platform/dsp/fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

TEST(Fir, ResponseOfAMovingAverageFollowsItsClosedForm)
{
    // Four equal taps of 1/4: |H(f)| = |sin(4 pi f) / (4 sin(pi f))|, zero at f = 1/4 and 1/2.
    DSP_FIR* fir = DSP_FIR_create(4);
    for (int k = 0; k < 4; ++k)
        fir->coefficients[k] = 0.25;
    double response[11];
    ASSERT_TRUE(DSP_FIR_response_dB(fir, response, 11, false));
    EXPECT_NEAR(response[0], 0.0, 1e-12);
    for (int i = 1; i < 11; ++i) {
        const double f = 0.05 * i;
        const double expected = std::fabs(std::sin(4 * std::numbers::pi * f) / (4 * std::sin(std::numbers::pi * f)));
        if (expected > 1e-6)
            EXPECT_NEAR(response[i], 20 * std::log10(expected), 1e-9) << i;
        else
            EXPECT_LT(response[i], -200.0) << i;
    }
    // Relative to the peak: doubling every tap changes nothing.
    for (int k = 0; k < 4; ++k)
        fir->coefficients[k] = 0.5;
    double relative[11];
    ASSERT_TRUE(DSP_FIR_response_dB(fir, relative, 11, true));
    EXPECT_NEAR(relative[0], 0.0, 1e-12);
    EXPECT_NEAR(relative[2], response[2], 1e-9);
    DSP_FIR_destroy(fir);
}

TEST(Fir, InstanceConvolvesTheLatestSamples)
{
    DSP_FIR* fir = DSP_FIR_create(3);
    fir->coefficients[0] = 1.0;
    fir->coefficients[1] = 10.0;
    fir->coefficients[2] = 100.0;
    DSP_FIR_INSTANCE* instance = DSP_FIR_instance_create(fir);
    ASSERT_NE(instance, nullptr);
    const double input[] = {1, 2, 3, 4, 5};
    // y[n] = x[n] + 10 x[n-1] + 100 x[n-2]
    const double expected[] = {1, 12, 123, 234, 345};
    for (int n = 0; n < 5; ++n) {
        DSP_FIR_instance_input(instance, input[n]);
        EXPECT_DOUBLE_EQ(DSP_FIR_instance_output(instance), expected[n]);
    }
    DSP_FIR_instance_destroy(instance);
    DSP_FIR_destroy(fir);
}

TEST(Fir, EmptyObjectsHaveNoResponseOrInstance)
{
    DSP_FIR* fir = DSP_FIR_create(0);
    ASSERT_NE(fir, nullptr);
    EXPECT_EQ(fir->n_coefficients, 0);
    double out[4];
    EXPECT_FALSE(DSP_FIR_response_dB(fir, out, 4, true));
    EXPECT_EQ(DSP_FIR_instance_create(fir), nullptr);
    EXPECT_EQ(DSP_FIR_create(-1), nullptr);
    DSP_FIR_destroy(fir);
}

// Up to nine copies of one filter, each fed its own samples, worked out together: each output is
// its own copy's, to the bit.
TEST(Fir, OutputsOfSeveralInstancesAreEachInstancesOwn)
{
    DSP_FIR* fir = DSP_FIR_create(49);
    for (int k = 0; k < 49; ++k)
        fir->coefficients[k] = std::sin(0.3 * k + 0.1) / (k + 1);
    std::vector<DSP_FIR_INSTANCE*> instances;
    for (int i = 0; i < 9; ++i)
        instances.push_back(DSP_FIR_instance_create(fir));
    for (int n = 0; n < 60; ++n)
        for (int i = 0; i < 9; ++i)
            DSP_FIR_instance_input(instances[static_cast<size_t>(i)], std::cos(0.07 * n * (i + 1)) + 0.01 * i);
    for (int count = 0; count <= 9; ++count) {
        double outputs[9] = {};
        DSP_FIR_instance_outputs(instances.data(), count, outputs);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(outputs[i], DSP_FIR_instance_output(instances[static_cast<size_t>(i)])) << count << " " << i;
    }
    for (DSP_FIR_INSTANCE* instance : instances)
        DSP_FIR_instance_destroy(instance);
    DSP_FIR_destroy(fir);
}
