// The development-mode experiments: the cross ADEV of a record with itself is its ADEV, the
// ADEV from a flat phase-noise floor follows the white-PM closed form, the sum never reads past
// the grid, and the commands refuse what they cannot work on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/reporting.h"
#include "model/development_mode.h"
#include "settings/settings.h"
#include "shell/development_experiments.h"
#include "shell/shell_test_support.h"

namespace {

TEST(DevelopmentExperiments, CrossAdevOfTheNbsSetWithItselfIsItsAdev)
{
    std::vector<double> phase{0.0};
    int64_t n = 1234567890;
    for (int i = 0; i < 1000; ++i) {
        phase.push_back(phase.back() + static_cast<double>(n) / 2147483647.0);
        n = (16807 * n) % 2147483647;
    }
    const struct {
        int m;
        double adev;
    } published[] = {{1, 2.922319e-01}, {10, 9.159953e-02}, {100, 3.241343e-02}};
    for (const auto& p : published) {
        int terms = 0;
        const double sigma =
            cross_adev_sigma(phase.data(), phase.data(), static_cast<int>(phase.size()), p.m, p.m, 4, &terms);
        EXPECT_NEAR(sigma / p.adev, 1, 2e-6) << p.m;
        EXPECT_EQ(terms, 1001 - 2 * p.m);
    }
    int terms = 0;
    EXPECT_EQ(cross_adev_sigma(phase.data(), phase.data(), 1001, 499, 499, 4, &terms), 1e-20) << "3 terms";
    EXPECT_EQ(cross_adev_sigma(phase.data(), phase.data(), 1001, 600, 600, 4, &terms), 1e-20);
    EXPECT_EQ(terms, 0);
}

// A flat L(f) is white phase noise: sigma^2 = 3 f_h S_phi / (4 pi^2 nu0^2 tau^2) with
// f_h = 1 / (2 tau) and S_phi = 2 L.
TEST(DevelopmentExperiments, AdevFromAFlatNoiseFloor)
{
    const double level = -100;
    const double nu0 = 10e6;
    std::vector<double> grid(10000, level);
    for (const double tau : {1e-3, 0.1, 10.0}) {
        const double f_h = 1 / (2 * tau);
        const double s_phi = 2 * std::pow(10, level / 10);
        const double expected = std::sqrt(3 * f_h * s_phi / (4 * std::numbers::pi * std::numbers::pi * nu0 * nu0 * tau * tau));
        EXPECT_NEAR(adev_from_noise_grid(grid.data(), grid.size(), 0, nu0, tau, 0) / expected, 1, 0.05) << tau;
    }
    const double full = adev_from_noise_grid(grid.data(), grid.size(), 0, nu0, 1e-3, 0);
    EXPECT_NEAR(adev_from_noise_grid(grid.data(), grid.size(), 0, nu0, 1e-3, 3) / full, std::pow(10, -0.15), 1e-9);
}

// Below 5 ns the cell of 1 / (2 tau) lies past the grid: the sum stops at its last cell, whose
// neighbour (poisoned here) is never read.
TEST(DevelopmentExperiments, TheNoiseSumNeverReadsPastTheGrid)
{
    std::vector<double> grid(10001, -120);
    grid[10000] = std::numeric_limits<double>::quiet_NaN();
    const double sigma = adev_from_noise_grid(grid.data(), 10000, 0, 10e6, 1e-9, 0);
    EXPECT_GT(sigma, 1e-20);
    EXPECT_TRUE(std::isfinite(sigma));
}

class ExperimentCommands : public ShellTest {
protected:
    void TearDown() override
    {
        dev_mode = 0;
        ShellTest::TearDown();
    }
};

TEST_F(ExperimentCommands, RefusalsComeFirst)
{
    dev_mode = 0;
    experimental_cross_adev();
    EXPECT_STREQ(alert_text, "Experimental feature available in development mode only");
    dev_mode = 1;
    INI_measurement = 'm';
    experimental_adev_from_noise();
    EXPECT_STREQ(alert_text, "Select Allan deviation measurement view first");
    INI_measurement = 'a';
    experimental_cross_adev();
    EXPECT_STREQ(alert_text, "Need 2 sources");
    add_plot(0);
    add_plot(1);
    experimental_cross_adev();
    EXPECT_STREQ(alert_text, "No phase/frequency record") << "plots without records or bins are refused";
    last_warning_ms = 0;
    experimental_adev_from_noise();
    EXPECT_STREQ(last_warning_text, "Invalid XPN ibuff");
}

}  // namespace
