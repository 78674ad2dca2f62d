// The atomic standard's automatic calibration against a linear model of the module, one tick a
// second: the standard's fractional frequency is y0 + g (V - V0), and INT REF 1 locked to it
// settles at its external-reference voltage plus y / (s 1e-7).
#include <gtest/gtest.h>

#include "calvaro/intref/intref_calibration.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct MODEL : INTREF_CAL_MODULE {
    double y0 = 3e-10, g = 1e-9, v0 = 2.0, s = 10.0, v_ext = 2.2;
    double volts = 2.0;        // the standard's tuning voltage
    double drift = 0;          // y0 change per second
    int lock_seconds = 5;      // INT REF 1 locks this long after a reset
    bool locks = true;
    bool on_standard = false;
    long now = 0, reset_at = 0;
    std::vector<std::string> sent;
    std::optional<double> stored;

    void second()
    {
        ++now;
        y0 += drift;
    }
    void send(const std::string& command) override
    {
        sent.push_back(command);
        double v = 0;
        if (std::sscanf(command.c_str(), "STD:DAC %lf", &v) == 1)
            volts = v;
        if (command.find("CH1:MODE STD") != std::string::npos)
            on_standard = true;
        if (command == "CH1:RESET\r")
            reset_at = now;
    }
    std::optional<int> ch1_status() override { return locks && now - reset_at >= lock_seconds ? 19 : 17; }
    std::optional<double> ch1_volts() override
    {
        const double y = y0 + g * (volts - v0);
        return on_standard ? v_ext + y / (s * 1e-7) : v_ext;
    }
    std::optional<double> standard_volts() override { return volts; }
    double ch1_sensitivity() override { return s; }
    void store(double v) override { stored = v; }
};

int run(INTREF_CALIBRATION& cal, MODEL& model, int limit = 20000)
{
    for (int i = 0; i < limit; ++i) {
        model.second();
        const int r = cal.tick();
        if (r >= 0)
            return r;
    }
    return -1;
}

int dac_steps(const MODEL& model)
{
    int n = 0;
    for (const std::string& c : model.sent)
        n += c.rfind("STD:DAC", 0) == 0;
    return n;
}

}  // namespace

TEST(IntrefCalibration, LinearModelConvergesWithinThreeSteps)
{
    for (bool ext10 : {true, false}) {
        MODEL model;
        INTREF_CALIBRATION cal(model, ext10);
        ASSERT_EQ(run(cal, model), 1) << cal.failure();
        ASSERT_TRUE(model.stored);
        EXPECT_NEAR(*model.stored, model.v0 - model.y0 / model.g, 5e-11 / model.g);
        EXPECT_LE(dac_steps(model), 3);
        EXPECT_EQ(model.sent.front(), ext10 ? "CH1:EXT:TIME 10;DAMP 0.7\r" : "CH1:STD:TIME 30;DAMP 0.7;:CH1:MODE STD\r");
        EXPECT_EQ(cal.percent(), 100);
    }
}

TEST(IntrefCalibration, Failures)
{
    const char* converge = "Failed to converge -- retry calibration after additional warmup time";
    {
        MODEL model;
        model.drift = 2e-12;  // the standard wanders faster than the steps follow
        INTREF_CALIBRATION cal(model, false);
        EXPECT_EQ(run(cal, model), 0);
        EXPECT_EQ(cal.failure(), converge);
        EXPECT_GT(cal.iterations(), 8);
        EXPECT_FALSE(model.stored);
    }
    {
        MODEL model;
        model.g = 0;  // the standard's voltage moves nothing
        INTREF_CALIBRATION cal(model, false);
        EXPECT_EQ(run(cal, model), 0);
        EXPECT_EQ(cal.failure(), converge);
        for (const std::string& c : model.sent)
            EXPECT_EQ(c.find("nan"), std::string::npos) << c;
        EXPECT_FALSE(model.stored);
    }
    {
        MODEL model;
        model.locks = false;
        INTREF_CALIBRATION cal(model, true);
        EXPECT_EQ(run(cal, model), 0);
        EXPECT_EQ(cal.failure(), "Unable to lock Ch 1 OCXO");
        EXPECT_GE(model.now, 300);
        EXPECT_LE(model.now, 305);
    }
}

TEST(IntrefCalibration, ProgressOfAState)
{
    MODEL model;
    model.lock_seconds = 1000;
    INTREF_CALIBRATION cal(model, true);
    for (int i = 0; i < 152; ++i) {
        model.second();
        cal.tick();
    }
    EXPECT_EQ(cal.message(), "Waiting for lock...");
    EXPECT_EQ(cal.percent(), 50);
}
