// FFT plans against a naive DFT, the spectrum shift, and planning from several threads.
#include "platform/dsp/fft.h"
#include "platform/dsp/memory.h"
#include "platform/dsp/startup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

std::vector<std::complex<double>> naive_dft(const std::vector<std::complex<double>>& x, int sign)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double(j * k % n) / double(n));
    return out;
}

}

TEST(Fft, MatchesNaiveDftInBothDirections)
{
    DSP_startup();
    for (int n : {1, 7, 64, 100, 1024}) {
        for (int sign : {DSP_FFT_FORWARD, DSP_FFT_BACKWARD}) {
            auto* in = static_cast<DSP_COMPLEX*>(DSP_malloc(sizeof(DSP_COMPLEX) * n));
            auto* out = static_cast<DSP_COMPLEX*>(DSP_malloc(sizeof(DSP_COMPLEX) * n));
            DSP_FFT_PLAN* plan = DSP_FFT_plan_DFT_1D(n, in, out, sign, 0x41);
            ASSERT_NE(plan, nullptr);
            std::vector<std::complex<double>> x(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j) {
                x[size_t(j)] = {std::cos(0.37 * j * j) + 0.01 * j, std::sin(1.3 * j)};
                in[j][0] = x[size_t(j)].real();
                in[j][1] = x[size_t(j)].imag();
            }
            DSP_FFT_execute(plan);
            const auto expected = naive_dft(x, sign);
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(out[k][0], expected[size_t(k)].real(), 1e-9 * n) << n << " " << k;
                EXPECT_NEAR(out[k][1], expected[size_t(k)].imag(), 1e-9 * n) << n << " " << k;
            }
            DSP_FFT_destroy_plan(plan);
            DSP_free(in);
            DSP_free(out);
        }
    }
    DSP_shutdown();
}

TEST(Fft, RefusesBadArguments)
{
    DSP_COMPLEX buffer[4] = {};
    EXPECT_EQ(DSP_FFT_plan_DFT_1D(0, buffer, buffer, -1, 0x41), nullptr);
    EXPECT_EQ(DSP_FFT_plan_DFT_1D(4, nullptr, buffer, -1, 0x41), nullptr);
    EXPECT_EQ(DSP_FFT_plan_DFT_1D(4, buffer, buffer, 0, 0x41), nullptr);
    EXPECT_EQ(DSP_FFT_plan_DFT_1D(4, buffer, buffer, -1, 0x400), nullptr);
}

TEST(Fft, ShiftMovesZeroFrequencyToTheCentre)
{
    for (int n : {8, 7}) {
        std::vector<double> storage(size_t(2 * n));
        auto* data = reinterpret_cast<DSP_COMPLEX*>(storage.data());
        for (int k = 0; k < n; ++k) {
            data[k][0] = k;                         // bin index
            data[k][1] = (k < (n + 1) / 2 ? k : k - n);  // signed frequency
        }
        DSP_FFT_shift_1D(n, data);
        EXPECT_EQ(data[n / 2][0], 0.0);
        for (int j = 1; j < n; ++j)
            EXPECT_EQ(data[j][1], data[j - 1][1] + 1) << "ascending frequencies, n=" << n;
    }
}

TEST(Fft, PlansFromManyThreadsAtOnce)
{
    // Planning is serialised inside the library: concurrent planners all get working plans.
    DSP_startup();
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 20; ++round) {
                const int n = 16 << (round % 5);
                std::vector<double> storage(size_t(4 * n), 0.0);
                auto* in = reinterpret_cast<DSP_COMPLEX*>(storage.data());
                auto* out = in + n;
                in[1][0] = 1.0;
                DSP_FFT_PLAN* plan = DSP_FFT_plan_DFT_1D(n, in, out, -1, 0x41);
                if (!plan) {
                    ++failures[size_t(t)];
                    continue;
                }
                DSP_FFT_execute(plan);
                // A unit impulse at 1 transforms to e^(-2 pi i k / n).
                if (std::fabs(out[n / 4][1] + 1.0) > 1e-12)
                    ++failures[size_t(t)];
                DSP_FFT_destroy_plan(plan);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    DSP_shutdown();
}

TEST(Fft, StartupAndShutdownNest)
{
    // The host and two plug-ins: the plan made between the calls keeps working after the
    // inner shut-downs, and an extra shut-down is harmless.
    DSP_startup();
    DSP_startup();
    DSP_COMPLEX data[4] = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
    DSP_FFT_PLAN* plan = DSP_FFT_plan_DFT_1D(4, data, data, -1, 0x41);
    ASSERT_NE(plan, nullptr);
    DSP_startup();
    DSP_shutdown();
    DSP_shutdown();
    DSP_FFT_execute(plan);
    EXPECT_DOUBLE_EQ(data[3][0], 1.0);
    DSP_FFT_destroy_plan(plan);
    DSP_shutdown();
    DSP_shutdown();
}

TEST(Memory, ZeroFilledAndNullForNothing)
{
    EXPECT_EQ(DSP_malloc(0), nullptr);
    auto* block = static_cast<unsigned char*>(DSP_malloc(1000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(block[i], 0);
    DSP_free(block);
    DSP_free(nullptr);
}
