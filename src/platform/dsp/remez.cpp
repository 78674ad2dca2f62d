#include "platform/dsp/remez.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace varnex::dsp {
namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

std::atomic<uint64_t> steps_taken{0};

struct GridPoint {
    double f;
    double desired;
    double weight;
    int band;
};

// Barycentric weights of the nodes x, scaled so that the largest is 1 in magnitude (only
// their ratios matter, and scaling keeps long products from overflowing).
std::vector<double> barycentric_weights(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<double> log_magnitude(n, 0.0);
    std::vector<double> sign(n, 1.0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i != j) {
                const double d = x[i] - x[j];
                log_magnitude[i] -= std::log(std::fabs(d));
                if (d < 0)
                    sign[i] = -sign[i];
            }
    const double largest = *std::max_element(log_magnitude.begin(), log_magnitude.end());
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = sign[i] * std::exp(log_magnitude[i] - largest);
    return w;
}

// The polynomial through (x[i], y[i]) at xv, in barycentric form.
double interpolate(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& w, double xv)
{
    double numerator = 0.0;
    double denominator = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = xv - x[i];
        if (std::fabs(d) < 1e-15)
            return y[i];
        const double t = w[i] / d;
        numerator += t * y[i];
        denominator += t;
    }
    return numerator / denominator;
}

std::vector<GridPoint> dense_grid(const std::vector<RemezBand>& bands, int terms, int density)
{
    std::vector<GridPoint> grid;
    const double step = 0.5 / (double(density) * terms);
    for (size_t b = 0; b < bands.size(); ++b) {
        const RemezBand& band = bands[b];
        const int intervals = std::max(0, int(std::ceil((band.high - band.low) / step)));
        for (int i = 0; i <= intervals; ++i) {
            const double f = intervals == 0 ? band.low
                                            : band.low + (band.high - band.low) * i / intervals;
            grid.push_back({f, band.desired, band.weight, int(b)});
        }
    }
    return grid;
}

// Local extrema of the error with alternating signs, reduced to `wanted` points.
std::vector<size_t> find_extrema(const std::vector<GridPoint>& grid, const std::vector<double>& error,
                                 size_t wanted)
{
    std::vector<size_t> found;
    for (size_t j = 0; j < grid.size(); ++j) {
        const double e = error[j];
        const bool has_left = j > 0 && grid[j - 1].band == grid[j].band;
        const bool has_right = j + 1 < grid.size() && grid[j + 1].band == grid[j].band;
        const double s = e >= 0 ? 1.0 : -1.0;
        if ((has_left && s * error[j - 1] > s * e) || (has_right && s * error[j + 1] > s * e))
            continue;
        if (!found.empty() && (error[found.back()] >= 0) == (e >= 0)) {
            if (std::fabs(e) > std::fabs(error[found.back()]))
                found.back() = j;
            continue;
        }
        found.push_back(j);
    }
    while (found.size() > wanted) {
        if (std::fabs(error[found.front()]) < std::fabs(error[found.back()]))
            found.erase(found.begin());
        else
            found.pop_back();
    }
    return found;
}

}

uint64_t remez_steps_taken() { return steps_taken.load(std::memory_order_relaxed); }

std::optional<RemezResult> remez_design(int order, const std::vector<RemezBand>& bands,
                                        int grid_density, int max_iterations)
{
    if (order < 2 || order % 2 != 0 || bands.empty() || grid_density < 1 || max_iterations < 1)
        return std::nullopt;
    double previous_high = -1.0;
    for (const RemezBand& band : bands) {
        if (!(band.low >= 0.0 && band.high <= 0.5 && band.low <= band.high && band.low > previous_high
              && band.weight > 0.0))
            return std::nullopt;
        previous_high = band.high;
    }
    const int terms = order / 2 + 1;
    const std::vector<GridPoint> grid = dense_grid(bands, terms, grid_density);
    if (grid.size() < size_t(terms) + 1)
        return std::nullopt;

    std::vector<size_t> extremal(size_t(terms) + 1);
    for (size_t i = 0; i < extremal.size(); ++i)
        extremal[i] = i * (grid.size() - 1) / size_t(terms);

    std::vector<double> grid_x(grid.size());
    for (size_t j = 0; j < grid.size(); ++j)
        grid_x[j] = std::cos(two_pi * grid[j].f);

    std::vector<double> nodes, values, weights, error(grid.size());
    double deviation = 0.0;
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        steps_taken.fetch_add(1, std::memory_order_relaxed);
        std::vector<double> x(extremal.size());
        for (size_t i = 0; i < extremal.size(); ++i)
            x[i] = grid_x[extremal[i]];
        const std::vector<double> all_weights = barycentric_weights(x);
        double numerator = 0.0;
        double denominator = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            const GridPoint& p = grid[extremal[i]];
            numerator += all_weights[i] * p.desired;
            denominator += (i % 2 == 0 ? 1.0 : -1.0) * all_weights[i] / p.weight;
        }
        if (denominator == 0.0)
            return std::nullopt;
        deviation = numerator / denominator;

        // The cosine polynomial through the first `terms` extremal points.
        nodes.assign(x.begin(), x.end() - 1);
        values.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const GridPoint& p = grid[extremal[i]];
            values[i] = p.desired - (i % 2 == 0 ? 1.0 : -1.0) * deviation / p.weight;
        }
        weights = barycentric_weights(nodes);

        double largest = 0.0;
        for (size_t j = 0; j < grid.size(); ++j) {
            error[j] = grid[j].weight * (grid[j].desired - interpolate(nodes, values, weights, grid_x[j]));
            largest = std::max(largest, std::fabs(error[j]));
        }
        if (largest - std::fabs(deviation) <= 1e-9 * std::fabs(deviation) + 1e-13)
            break;
        std::vector<size_t> next = find_extrema(grid, error, extremal.size());
        if (next.size() < extremal.size())
            return std::nullopt;
        if (next == extremal)
            break;
        extremal = next;
    }

    // Sample the amplitude response at L equally spaced frequencies and invert the DFT of a
    // symmetric sequence centred on order / 2.
    const int length = order + 1;
    std::vector<double> amplitude(static_cast<size_t>(length));
    for (int k = 0; k < length; ++k)
        amplitude[size_t(k)] = interpolate(nodes, values, weights, std::cos(two_pi * k / length));
    RemezResult result{std::vector<double>(size_t(length)), std::fabs(deviation)};
    const int centre = order / 2;
    for (int n = 0; n < length; ++n) {
        double sum = amplitude[0];
        for (int k = 1; k < length; ++k)
            sum += amplitude[size_t(k)] * std::cos(two_pi * double(k) * (n - centre) / length);
        result.coefficients[size_t(n)] = sum / length;
    }
    return result;
}

}
