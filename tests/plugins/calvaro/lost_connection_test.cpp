// A simulated unit that leaves the bus during a run: the run ends, and its last report, the one
// the status line shows and a script reads, names the lost connection, whatever failed after it
// for want of the unit.
#include "instrument_sim.h"
#include "run_host.h"
#include "status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The unit is unplugged at a question of the run's command: among the set-up's (3: as the
// channels are initialised), the engine's set-up's (5, 8: during the signal search), just before
// the stream (12) and in the stream (14 on).
TEST(AcqThread, AUnitThatLeavesTheBusEndsTheRunNamingTheLostConnection)
{
    struct CASE {
        int at;
        int finish;
    };
    const CASE cases[] = {{3, 8}, {5, 8}, {8, 8}, {12, 7}, {20, 7}, {40, 7}, {100, 7}, {400, 7}};
    int serial = 340;
    for (const CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|adc_noise=off,in0=10e6:-6:0:0:-150,src2=0,in1=10e6:-6:0:0:-170,in3=10e6:-6:0:0:-170");
        RUN_HOST host;
        auto context = host.context(name, split_dut_options(10));
        ASSERT_TRUE(context);
        int questions = 0;
        host.record.stop_when = [&](const RUN_RECORD&) {
            if (++questions == c.at)
                sim().unplug(unit.text.c_str());
            return false;
        };
        STATUS_LINE line;
        host_output();
        host.run(*context);
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{c.finish}) << c.at << output.substr(0, 3000);
        EXPECT_EQ(line.last().rfind("USB connection lost", 0), 0u) << c.at << ": " << line.last();
        EXPECT_EQ(line.shown("USB connection lost"), 1) << c.at;
        EXPECT_EQ(output.find("Acquisition complete"), std::string::npos) << c.at;
    }
}

}  // namespace
