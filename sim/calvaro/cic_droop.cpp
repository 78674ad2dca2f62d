#include "cic_droop.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

namespace usbsim {

namespace {

// The impulse response at the ADC clock: five boxcars of length R convolved, over R^5.
std::vector<double> impulse_response(int ratio)
{
    std::vector<double> h(1, 1.0);
    for (int stage = 0; stage < CIC_STAGES; ++stage) {
        std::vector<double> next(h.size() + static_cast<size_t>(ratio) - 1, 0.0);
        for (size_t i = 0; i < h.size(); ++i)
            for (int j = 0; j < ratio; ++j)
                next[i + static_cast<size_t>(j)] += h[i] / ratio;
        h = std::move(next);
    }
    return h;
}

std::atomic<int> factorisations{0};

std::array<double, CIC_STAGES> factorised_noise_shape(int ratio)
{
    ++factorisations;
    // The output's autocovariance at lags 0..4 (unit density, unit output rate): R x sum h[n]
    // h[n + kR]; it is zero from lag 5 on.
    const std::vector<double> h = impulse_response(ratio);
    double gamma[CIC_STAGES] = {};
    for (int k = 0; k < CIC_STAGES; ++k)
        for (size_t n = 0; n + static_cast<size_t>(k * ratio) < h.size(); ++n)
            gamma[k] += ratio * h[n] * h[n + static_cast<size_t>(k * ratio)];
    // Its factor as a moving average by the innovations algorithm, which converges to the
    // minimum-phase coefficients (the spectrum stays well above zero).
    constexpr int ROUNDS = 256;
    std::vector<std::vector<double>> theta(ROUNDS + 1, std::vector<double>(ROUNDS + 1, 0.0));
    std::vector<double> v(ROUNDS + 1, 0.0);
    auto covariance = [&](int lag) { return lag < CIC_STAGES ? gamma[lag] : 0.0; };
    v[0] = gamma[0];
    for (int n = 1; n <= ROUNDS; ++n) {
        for (int k = 0; k < n; ++k) {
            double sum = covariance(n - k);
            for (int j = 0; j < k; ++j)
                sum -= theta[static_cast<size_t>(k)][static_cast<size_t>(k - j)] *
                       theta[static_cast<size_t>(n)][static_cast<size_t>(n - j)] * v[static_cast<size_t>(j)];
            theta[static_cast<size_t>(n)][static_cast<size_t>(n - k)] = sum / v[static_cast<size_t>(k)];
        }
        double rest = gamma[0];
        for (int j = 0; j < n; ++j)
            rest -= std::pow(theta[static_cast<size_t>(n)][static_cast<size_t>(n - j)], 2) * v[static_cast<size_t>(j)];
        v[static_cast<size_t>(n)] = rest;
    }
    std::array<double, CIC_STAGES> g{};
    const double scale = std::sqrt(v[ROUNDS]);
    g[0] = scale;
    for (int i = 1; i < CIC_STAGES; ++i)
        g[static_cast<size_t>(i)] = scale * theta[ROUNDS][static_cast<size_t>(i)];
    return g;
}

}  // namespace

double cic_gain(double hz, double clock_hz, int ratio)
{
    const double x = std::numbers::pi * hz / clock_hz;
    const double s = std::sin(x);
    if (std::fabs(s) < 1e-300)
        return 1;
    return std::pow(std::sin(x * ratio) / (ratio * s), CIC_STAGES);
}

const std::array<double, CIC_STAGES>& cic_noise_shape(int ratio)
{
    static std::mutex mutex;
    static std::map<int, std::array<double, CIC_STAGES>> shapes;
    std::lock_guard lock(mutex);
    auto shape = shapes.find(ratio);
    if (shape == shapes.end())
        shape = shapes.emplace(ratio, factorised_noise_shape(ratio)).first;
    return shape->second;
}

int cic_noise_factorisations() { return factorisations.load(); }

}  // namespace usbsim
