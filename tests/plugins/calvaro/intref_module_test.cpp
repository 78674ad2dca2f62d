// Received lines acted on by the module's context: run warnings read the copy of "Lock alerts"
// taken when the settings were applied, not the live option the dialog edits; typed calibration
// voltages are clamped to the tuning range.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/intref/intref_cal_link.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/intref/intref_protocol.h"

#include <gtest/gtest.h>

namespace {

// A channel 1 INFO line in a given state, checksummed as the module sends it.
std::string ch1_info(int state)
{
    std::string values = "6,2,12:00:00," + std::to_string(state);
    for (int i = 4; i < 25; ++i)
        values += i == 22 ? ",2.5" : ",0";
    char crc[16];
    std::snprintf(crc, sizeof crc, ",$%04X", intref_crc16(values.data(), values.size()));
    return "CH1:INFO " + values + crc;
}

}  // namespace

TEST(IntrefModule, RunWarningsFollowTheAppliedAlerts)
{
    ACQ_CONTEXT context(0);
    INTREF_MODULE& m = *context.intref;
    struct ROW {
        int alerts, state;
        bool warned;
    } rows[] = {{2, 14, false}, {2, 22, true}, {1, 14, true}, {0, 22, false}};
    for (const ROW& row : rows) {
        context.settings->lock_alerts.value = row.alerts;
        m.copy_run_settings();
        context.settings->lock_alerts.value = 1;   // edited in a dialog, not yet applied
        host_output();
        m.dispatch(ch1_info(row.state), true, false);
        EXPECT_EQ(host_output().find("INT REF 1 warning") != std::string::npos, row.warned)
            << row.alerts << " " << row.state;
    }
    // A wrong checksum is dropped before anything is parsed.
    m.info_clear();
    std::string bad = ch1_info(22);
    bad[bad.size() - 1] = bad.back() == '0' ? '1' : '0';
    m.dispatch(bad, true, false);
    EXPECT_TRUE(m.status().ch1.empty());
    EXPECT_NE(host_output().find("INTREF checksum bad"), std::string::npos);
}

TEST(IntrefModule, TypedTuningVoltagesAreClamped)
{
    struct ROW {
        const char* typed;
        const char* stored;
        const char* notice;
    } rows[] = {{"7", "5.0", "Clamping out-of-range tuning voltage to 5.0V"},
                {"abc", "0.0", "Clamping out-of-range tuning voltage to 0.0V"},
                {"-0.1", "0.0", "Clamping out-of-range tuning voltage to 0.0V"},
                {" 2.345 ", "2.345", ""},
                {"5", "5", ""},
                {"0", "0", ""}};
    for (const ROW& row : rows) {
        std::string notice = "?";
        EXPECT_EQ(intref_clamp_voltage(row.typed, &notice), row.stored) << row.typed;
        EXPECT_EQ(notice, row.notice) << row.typed;
    }
}
