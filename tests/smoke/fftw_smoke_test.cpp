// FFTW transforms a known vector as a naive DFT does.
#include <gtest/gtest.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

TEST(FftwSmoke, MatchesNaiveDft)
{
    const int n = 24;
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    std::vector<std::complex<double>> x(n);
    for (int i = 0; i < n; ++i) {
        x[i] = {std::cos(0.3 * i) + 0.1 * i, std::sin(1.7 * i)};
        in[i][0] = x[i].real();
        in[i][1] = x[i].imag();
    }
    fftw_execute(plan);
    for (int k = 0; k < n; ++k) {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2 * M_PI * k * i / n);
        EXPECT_NEAR(out[k][0], sum.real(), 1e-9);
        EXPECT_NEAR(out[k][1], sum.imag(), 1e-9);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
