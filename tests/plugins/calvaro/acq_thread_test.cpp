// Whole runs of the acquisition thread and the measurement engine on the simulated instrument,
// on the simulator's virtual clock: finish codes and the ways out, the packet checks, the setup
// answers, and the stability record against closed forms.
#include "calvaro/front/acq_thread.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/front/options_dialog.h"
#include "instrument_sim.h"
#include "platform/sys/device_claim.h"
#include "platform/ui/top_window.h"
#include "run_host.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace {

constexpr int STOP_AFTER_SAMPLES = 200;

bool enough_samples(const RUN_RECORD& r)
{
    return r.phases[0].size() >= STOP_AFTER_SAMPLES;
}

// The options of a stability run alone, of a 10 MHz DUT split to jacks 3 and 4.
std::map<std::string, std::string> stability_options()
{
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    return options;
}

TEST(AcqThread, AStabilityRunStreamsUntilStoppedAndFinishesComplete)
{
    UNIT unit("58970.000101");
    RUN_HOST host;
    auto context = host.context("58970.000101", stability_options());
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    EXPECT_EQ(host.run(*context), 1u);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_EQ(host.record.states, (std::vector<int>{1, 2}));
    EXPECT_GE(host.record.phases[0].size(), static_cast<size_t>(STOP_AFTER_SAMPLES));
    EXPECT_EQ(host.record.options["Sample Interval"], "0.01");
    EXPECT_EQ(host.record.options["ENBW"], "50");
    EXPECT_EQ(host.record.options["Segment Table"], "Default 77300A table");
}

// A run started on a unit whose interface another program holds (one of another account, whose
// claim by name this program cannot see) asks the unit for the claim, again for a while, and for
// nothing else: no vendor request, port reset or transfer. It ends failed, saying the unit is in
// use, and runs once the other program lets go.
TEST(AcqThread, ARunOnAUnitWhoseInterfaceIsHeldAsksItForTheClaimAlone)
{
    UNIT unit("58970.000131");
    auto other_account = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, false);
    ASSERT_TRUE(hold_interface(*other_account, "58970.000131"));
    RUN_HOST host;
    auto context = host.context("58970.000131", stability_options());
    ASSERT_TRUE(context);
    traffic_of("58970.000131");
    host_output();
    host.run(*context);
    const USB_SIM_TRAFFIC t = traffic_of("58970.000131");
    EXPECT_EQ(t.claims, static_cast<uint32_t>(1 + CLAIM_PATIENCE_MS / CLAIM_RETRY_MS));
    EXPECT_EQ(t.refused, t.claims);
    EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    const std::string output = host_output();
    EXPECT_NE(output.find("77300A 58970.000131 is already in use"), std::string::npos) << output;
    EXPECT_EQ(output.find("Connected to"), std::string::npos) << output;
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{8});

    other_account.reset();
    RUN_HOST again;
    auto rerun = again.context("58970.000131", stability_options());
    ASSERT_TRUE(rerun);
    again.record.stop_when = enough_samples;
    again.run(*rerun);
    EXPECT_EQ(again.record.finish_codes, std::vector<int>{5}) << host_output();
}

// A start that named no unit claimed the unit it chose in its set-up (the unit present from the
// start is another program's): the run connects to that unit under the same claim, which lasts
// as long as the run.
TEST(AcqThread, TheRunOfAStartThatNamedNoUnitConnectsUnderItsSetUpsClaim)
{
    CLAIM_RESULT result;
    const auto other_program = claim_device("58000.000001", result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    UNIT unit("58970.000132");
    RUN_HOST host;
    const CALVARO_DEVICE_SCAN saved_scan = std::exchange(calvaro_device_scan, scan_usb_devices);
    auto context = host.context("", stability_options());
    calvaro_device_scan = saved_scan;
    ASSERT_TRUE(context) << host_output();
    EXPECT_STREQ(context->settings->device_id.value, "58970.000132");
    EXPECT_TRUE(device_claimed("58970.000132"));
    host.record.stop_when = enough_samples;
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_FALSE(device_claimed("58970.000132"));
}

}  // namespace

namespace {

std::map<std::string, std::string> stability_only(double mhz)
{
    auto options = split_dut_options(mhz);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    return options;
}

// An overflow in the set-up's own stream (its input measurement) ends that measurement, which
// says what became of it, and the run streams afresh and completes whole.
TEST(AcqThread, AnOverflowInTheSetUpsStreamEndsOnlyItsMeasurement)
{
    UNIT unit("58970.000102|overrun=3000");
    RUN_HOST host;
    auto context = host.context("58970.000102", stability_options());
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    host_output();
    EXPECT_EQ(host.run(*context), 1u);
    const std::string output = host_output();
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << output;
    EXPECT_GE(host.record.phases[0].size(), static_cast<size_t>(STOP_AFTER_SAMPLES));
    const size_t overflow = output.find("The unit's buffer overflowed");
    ASSERT_NE(overflow, std::string::npos) << output;
    EXPECT_NE(output.find("The set-up's input measurement ends there with the ", overflow), std::string::npos) << output;
    EXPECT_NE(output.find("samples it had; the measurement itself streams afresh and loses nothing by it.", overflow),
              std::string::npos)
        << output;
}

// Packet faults the unit puts in its stream after the input measurement, and how the run ends.
struct STREAM_CASE {
    const char* settings;
    std::vector<int> finish;
    const char* failure;
    bool warnings_are_errors = false;
};

TEST(AcqThread, StreamFaultsEndTheRunWithErrors)
{
    const STREAM_CASE cases[] = {
        {"overrun=20000", {6}, "Acquisition error: status 0x01 in packet"},
        {"gap=20000", {6}, "Expected sync word 0x"},
        {"badtype=20000", {6}, "Unrecognized packet type 0x05"},
        // The DUT's jack 3 drops 4 dB at 6 s of signal time, some 4 s into the stream.
        {"step=6:0:10000000:-10", {6}, "Error: Channel 3 amplitude was", true},
        // A count past what a packet holds is a fault of the stream, not a full packet.
        {"count=20000:16", {6}, "Bad sample count 16 in packet"},
        // The stream faults every simulated instrument has.
        {"short=170", {6}, "Acquisition error: short transfer (32768 of 65536 bytes)\n"},
        {"stall=20000", {7}, "Timed out waiting for data transfer"},
        {"unplug=20000", {7}, "USB connection lost"},
    };
    int serial = 200;
    for (const STREAM_CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.settings);
        RUN_HOST host;
        auto options = stability_only(10);
        options["Warnings Treated as Errors"] = c.warnings_are_errors ? "True" : "False";
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 400; };
        host_output();
        EXPECT_EQ(host.run(*context), 1u);
        EXPECT_EQ(host.record.finish_codes, c.finish) << c.settings;
        const std::string output = host_output();
        EXPECT_NE(output.find(c.failure), std::string::npos) << c.settings << output.substr(0, 3000);
        EXPECT_EQ(output.find("Acquisition complete"), std::string::npos) << c.settings;
        // The samples taken before the fault stay with the run.
        EXPECT_FALSE(host.record.phases[0].empty()) << c.settings;
    }
}

// A unit that never echoes the session token: the run fails once the token has been out as long
// as the first transfer may take (7 s of bus time), and a stop while it waits fails it too.
TEST(AcqThread, AUnitThatNeverEchoesTheTokenFailsTheRun)
{
    {
        UNIT unit("58970.000304|no_echo=1");
        RUN_HOST host;
        auto context = host.context("58970.000304", stability_only(10));
        ASSERT_TRUE(context);
        int64_t loop_us = -1;
        host.record.done_when = [&](const RUN_RECORD&) {
            if (loop_us < 0)
                loop_us = sim().now_us();
            return false;
        };
        host_output();
        host.run(*context);
        const int64_t waited_us = sim().now_us() - loop_us;
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8}) << output.substr(0, 3000);
        EXPECT_NE(output.find("Error: The instrument did not echo session token 0x01 within 7 seconds"), std::string::npos)
            << output.substr(0, 3000);
        EXPECT_EQ(output.find("Acquisition complete"), std::string::npos);
        EXPECT_GE(waited_us, 7000000);
        EXPECT_LT(waited_us, 8000000);
    }
    {
        UNIT unit("58970.000305|no_echo=1");
        RUN_HOST host;
        auto context = host.context("58970.000305", stability_only(10));
        ASSERT_TRUE(context);
        // The host is asked whether the record is complete just before the packet loop.
        bool streaming = false;
        int commands = 0;
        host.record.done_when = [&](const RUN_RECORD&) {
            streaming = true;
            return false;
        };
        host.record.stop_when = [&](const RUN_RECORD&) { return streaming && ++commands > 20; };
        host_output();
        host.run(*context);
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8}) << output.substr(0, 3000);
        EXPECT_NE(output.find("Aborted"), std::string::npos);
        EXPECT_EQ(output.find("Acquisition complete"), std::string::npos);
    }
}

// The stop of a run, asked for from now on: the first time notes the bus time and restarts the
// count of the device layer's sleeps. Always true.
bool stop_from_now(int64_t& stop_us)
{
    if (stop_us < 0) {
        stop_us = sim().now_us();
        slept_ms();
    }
    return true;
}

// A unit that sends no data: each wait asks for the thread command every 250 ms, so a stop in
// the first wait (its third question in the packet loop) or in the FPGA's reload after it (the
// eleventh) ends the run within a second of bus time and of the device layer's sleeps.
TEST(AcqThread, AStopDuringAWaitIsHonouredWithinASecond)
{
    int serial = 306;
    for (const int stop_at : {3, 11}) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|stall=0");
        RUN_HOST host;
        auto context = host.context(name, stability_only(10));
        ASSERT_TRUE(context);
        bool streaming = false;
        int commands = 0;
        int64_t stop_us = -1;
        host.record.done_when = [&](const RUN_RECORD&) {
            streaming = true;
            return false;
        };
        host.record.stop_when = [&](const RUN_RECORD&) {
            return streaming && ++commands >= stop_at && stop_from_now(stop_us);
        };
        host_output();
        host.run(*context);
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8}) << stop_at << output.substr(0, 3000);
        EXPECT_NE(output.find("Aborted"), std::string::npos) << stop_at;
        EXPECT_EQ(output.find("Resetting FPGA") != std::string::npos, stop_at == 11) << stop_at;
        ASSERT_GE(stop_us, 0);
        EXPECT_LT(sim().now_us() - stop_us, 1000000) << stop_at;
        EXPECT_LT(slept_ms(), 1000) << stop_at;
    }
}

TEST(AcqThread, StatusPacketsInTheStreamRestartTheSyncWord)
{
    UNIT unit("58970.000301");
    RUN_HOST host;
    auto options = stability_only(10);
    options["$status diags"] = "True";
    auto context = host.context("58970.000301", options);
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    host_output();
    host.run(*context);
    const std::string output = host_output();
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << output;
    // "$status diags" logs the FIFO's state of every status packet in the stream.
    EXPECT_NE(output.find("0x12340 - 0x12300 = 0x00040 (0x00): Peak 0x00000100 (256/262144 = 16 kB/0.977 ms)\n"),
              std::string::npos);
}

// A documents folder of the test's own, holding the current segment table a run reads; the
// shipped folder is the host's again when it goes.
class TABLE_FOLDER {
public:
    TABLE_FOLDER() { std::filesystem::create_directories(path_ / "Segment tables"); }
    ~TABLE_FOLDER()
    {
        set_documents_folder(VARNEX_SOURCE_DIR "/data/");
        std::filesystem::remove_all(path_);
    }
    TABLE_FOLDER(const TABLE_FOLDER&) = delete;
    TABLE_FOLDER& operator=(const TABLE_FOLDER&) = delete;

    // Writes the table and makes the folder the host's: after the RUN_HOST, which sets its own.
    void use(const std::string& table) const
    {
        std::ofstream(path_ / "Segment tables" / "CURRENT_77300A_PN.TXT") << table;
        set_documents_folder((path_.string() + "/").c_str());
    }

private:
    std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / ("calvaro_tables_" + std::to_string(::getpid()));
};

// A segment table that cannot work refuses the run before the unit hears of it, naming the row:
// the shipped table with a row of 2^31 points after it.
TEST(AcqThread, ASegmentTableThatCannotWorkRefusesTheRunBeforeTheUnitHearsOfIt)
{
    TABLE_FOLDER docs;
    std::ifstream shipped(VARNEX_SOURCE_DIR "/data/Segment tables/DEFAULT_77300A_PN.TXT");
    const std::string table(std::istreambuf_iterator<char>(shipped), {});
    const long line = std::count(table.begin(), table.end(), '\n') + 1;
    struct Case {
        std::string row;
        std::string message;
    };
    // A fault of a wideband row counts too: the run's inputs decide only later whether it measures
    // wideband.
    const Case cases[] = {
        {"nbseg 0.005 0.05 2147483648 10\n",
         "Segment table line " + std::to_string(line) + " (nbseg): FFT points 2147483648 is outside 3 to 65536"},
        {"wbseg 50000 1000000 4096 1\n", "Wideband segment cannot exceed 2048 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        UNIT unit("58970.000304");
        RUN_HOST host;
        docs.use(table + c.row);
        auto options = split_dut_options(10);
        options["Overlapped"] = "True";
        auto context = host.context("58970.000304", options);
        host_output();
        if (context)
            host.run(*context);
        ASSERT_TRUE(context);
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8});
        EXPECT_EQ(host.record.states, std::vector<int>{1});
        EXPECT_NE(host_output().find(c.message), std::string::npos);
        USBDEVICE reader;
        reader.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, true);
        ASSERT_TRUE(reader.open_serial("58970.000304"));
        EXPECT_EQ(journal(reader), "");
    }
}

// Runs the table on a unit with its noise measured, up to the first average of the stage, or for a
// minute of the unit's time; the host's output.
std::string run_noise_table(const TABLE_FOLDER& docs, const char* serial, const std::string& table, int stage,
                            RUN_RECORD& record)
{
    UNIT unit(serial);
    RUN_HOST host;
    docs.use(table);
    auto options = split_dut_options(10);
    options["Measure Stability"] = "False";
    auto context = host.context(serial, options);
    EXPECT_TRUE(context);
    if (!context)
        return std::string();
    const int64_t start = sim().now_us();
    host.record.stop_when = [start, stage](const RUN_RECORD& r) {
        const auto s = r.noise.stages.find(stage);
        return (s != r.noise.stages.end() && s->second.averages > 0) || sim().now_us() - start > 60000000;
    };
    host_output();
    host.run(*context);
    record = std::move(host.record);
    return host_output();
}

// A row none of whose bins lies within its offsets refuses the run when the engine builds its
// segments, naming the row's line: a lowest offset at or above the Nyquist frequency of the row's
// output, or between the highest bin and it. A row partly above that frequency runs and shows
// its bins below it. The row of line 5 takes the narrowband rate (its 1024 bins lie rate / 1024
// apart, the highest at 511 of them), the wideband row of line 6 ten times that rate.
TEST(AcqThread, ASegmentTableRowWithoutABinBelowItsNyquistFrequencyRefusesTheRun)
{
    const std::string head = "tag Nyquist\n"
                             "nbcic 5 1 48 460 114489725 100000\n"
                             "wbcic 5 1 48 46 114489725 1000000\n"
                             "nbseg 5000 50000 1024 1\n";
    TABLE_FOLDER docs;
    const auto run = [&docs](const std::string& rows, RUN_RECORD& record) {
        return run_noise_table(docs, "58970.000306", rows, 1, record);
    };
    RUN_RECORD partly;
    const std::string partly_output = run(head + "nbseg 100000 200000 1024 1\n", partly);
    ASSERT_EQ(partly.finish_codes, std::vector<int>{5}) << partly_output;
    const double rate = std::stod(partly.options["Sample Rate"]);
    const double nyquist = rate / 2, width = rate / 1024, highest_bin = 511 * width;
    const NOISE_RECORD::STAGE& shown = partly.noise.stages[1];
    EXPECT_EQ(shown.first_visible, 512 + static_cast<int>(std::ceil(100000 / width)));
    EXPECT_EQ(shown.last_visible, 1023);
    EXPECT_NEAR(shown.offsets[1023], highest_bin, 1e-6);   // its own frequency, not the row's highest offset
    EXPECT_GT(shown.averages, 0);
    for (int j = shown.first_visible; j <= shown.last_visible; ++j)
        ASSERT_TRUE(std::isfinite(shown.pm[static_cast<size_t>(j)]) && shown.pm[static_cast<size_t>(j)] != 0) << j;

    const auto row = [](const char* kind, double lowest, double highest) {
        char text[128];
        std::snprintf(text, sizeof text, "%s %.17g %.17g %d 1\n", kind, lowest, highest, kind[0] == 'w' ? 2048 : 1024);
        return std::string(text);
    };
    struct CASE {
        const char* what;
        std::string rows;
        const char* refusal;   // null: the run shows the highest bin alone
    };
    const CASE cases[] = {
        {"at the Nyquist frequency", row("nbseg", nyquist, 2 * nyquist), "Segment table line 5 (nbseg) shows no bin"},
        {"between the highest bin and the Nyquist frequency", row("nbseg", highest_bin + width / 2, nyquist),
         "Segment table line 5 (nbseg) shows no bin"},
        {"wholly above", "nbseg 130000 200000 1024 1\n",
         "Segment table line 5 (nbseg) shows no bin above 0 Hz between 130000.0 and 200000.0 Hz"},
        {"a wideband row above its own", "nbseg 500 5000 1024 1\n" + row("wbseg", 5.5 * rate, 10 * rate),
         "Segment table line 6 (wbseg) shows no bin"},
        {"just below the highest bin", row("nbseg", highest_bin - width / 2, 2 * nyquist), nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        RUN_RECORD record;
        const std::string output = run(head + c.rows, record);
        if (c.refusal) {
            EXPECT_EQ(record.finish_codes, std::vector<int>{8});
            EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
            continue;
        }
        ASSERT_EQ(record.finish_codes, std::vector<int>{5}) << output;
        EXPECT_EQ(record.noise.stages[1].first_visible, 1023);
        EXPECT_EQ(record.noise.stages[1].last_visible, 1023);
    }
}

// A row reaching beyond the bins it has shows those bins at their own frequencies: one reaching
// above its output's Nyquist frequency ends at its highest bin, and one reaching below 0 Hz starts
// at its 0 Hz bin. An offset lying between two bins leaves the bin inside it at its own frequency,
// also one at the Nyquist frequency of the table's nominal clock, which the unit's measured clock
// puts a little above or below the highest bin's. A row whose offsets hold no bin above 0 Hz is
// refused, naming its line. The rows decimate the narrowband rate by 10: 1024 bins of a tenth of
// rate / 1024.
TEST(AcqThread, ARowReachingBeyondItsBinsShowsOnlyTheBinsItHas)
{
    const std::string head = "tag Beyond\n"
                             "nbcic 5 1 48 460 114489725 100000\n";
    TABLE_FOLDER docs;
    struct SHOWN {
        const char* row;
        int first_bin, last_bin;   // bin widths above 0 Hz
    };
    const SHOWN shown[] = {
        {"nbseg 5000 100000 1024 10 LP10/58% None\n", 206, 511},
        {"nbseg -5000 5000 1024 10 LP10/58% None\n", 0, 205},
        {"nbseg 5000 12444.535326086956 1024 10 LP10/58% None\n", 206, 511},
    };
    for (const SHOWN& c : shown) {
        SCOPED_TRACE(c.row);
        RUN_RECORD record;
        const std::string output = run_noise_table(docs, "58970.000307", head + c.row, 0, record);
        ASSERT_EQ(record.finish_codes, std::vector<int>{5}) << output;
        const double width = std::stod(record.options["Sample Rate"]) / 10 / 1024;
        const NOISE_RECORD::STAGE& stage = record.noise.stages[0];
        ASSERT_GT(stage.averages, 0);
        ASSERT_EQ(stage.first_visible, 512 + c.first_bin);
        ASSERT_EQ(stage.last_visible, 512 + c.last_bin);
        for (int j = stage.first_visible; j <= stage.last_visible; ++j) {
            EXPECT_NEAR(stage.offsets[static_cast<size_t>(j)], (j - 512) * width, 1e-6) << j;
            ASSERT_TRUE(std::isfinite(stage.pm[static_cast<size_t>(j)])) << j;
        }
    }
    for (const char* row : {"nbseg 0 0 1024 1 None None\n", "nbseg -5000 0 1024 1\n"}) {
        SCOPED_TRACE(row);
        RUN_RECORD record;
        const std::string output = run_noise_table(docs, "58970.000307", head + row, 0, record);
        EXPECT_EQ(record.finish_codes, std::vector<int>{8});
        EXPECT_NE(output.find("Segment table line 3 (nbseg) shows no bin above 0 Hz between "), std::string::npos)
            << output;
    }
}

// A stop before the set-up aborts the run before the unit is opened: even a unit with stale data,
// which would have its FPGA reloaded first, is left alone.
TEST(AcqThread, AStopBeforeTheSetUpAbortsTheRun)
{
    for (const bool stale : {false, true}) {
        const std::string serial = stale ? "58970.000304" : "58970.000302";
        UNIT unit(serial + (stale ? "|stale=512" : ""));
        RUN_HOST host;
        auto context = host.context(serial, stability_only(10));
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD&) { return true; };
        host_output();
        host.run(*context);
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8});
        EXPECT_EQ(host.record.states, std::vector<int>{1});
        const std::string output = host_output();
        EXPECT_NE(output.find("Aborted"), std::string::npos) << output;
        EXPECT_EQ(output.find("Resetting FPGA . . ."), std::string::npos) << output;
    }
}

// The thread and the engine's set-up ask for the stop between their steps: a stop at any of the
// questions before the packet loop ends the run failed ("Aborted") with no further step, no
// sample, and within a second of bus time and of the device layer's sleeps.
TEST(AcqThread, AStopAtEachSetUpStepAbortsTheRunWithinASecond)
{
    int setup_questions = -1;
    {
        UNIT unit("58970.000320");
        RUN_HOST host;
        auto context = host.context("58970.000320", stability_only(10));
        ASSERT_TRUE(context);
        int questions = 0;
        host.record.stop_when = [&](const RUN_RECORD&) {
            ++questions;
            return false;
        };
        // Asked first just before the packet loop: the run ends there.
        host.record.done_when = [&](const RUN_RECORD&) {
            if (setup_questions < 0)
                setup_questions = questions;
            return true;
        };
        host.run(*context);
        ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output().substr(0, 3000);
    }
    // The start, the segment table, the connection, the board, the module, the setup phase, the
    // engine and the ring each end with a question.
    ASSERT_GE(setup_questions, 7);
    for (int stop_at = 0; stop_at < setup_questions; ++stop_at) {
        const std::string name = "58970.0004" + std::to_string(10 + stop_at);
        UNIT unit(name);
        RUN_HOST host;
        auto context = host.context(name, stability_only(10));
        ASSERT_TRUE(context);
        int questions = 0;
        int64_t stop_us = -1;
        host.record.stop_when = [&](const RUN_RECORD&) { return questions++ >= stop_at && stop_from_now(stop_us); };
        host_output();
        host.run(*context);
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{8}) << stop_at << output.substr(0, 3000);
        EXPECT_NE(output.find("Aborted"), std::string::npos) << stop_at << output.substr(0, 3000);
        EXPECT_EQ(output.find("Acquisition complete"), std::string::npos) << stop_at;
        // At most the thread's own question follows the one the engine's set-up gave up on.
        EXPECT_LE(questions, stop_at + 2) << stop_at;
        EXPECT_TRUE(host.record.phases[0].empty()) << stop_at;
        ASSERT_GE(stop_us, 0) << stop_at;
        EXPECT_LT(sim().now_us() - stop_us, 1000000) << stop_at;
        EXPECT_LT(slept_ms(), 1000) << stop_at;
    }
}

TEST(AcqThread, ATransferTimeOutEndsTheRunWithCode7)
{
    UNIT unit("58970.000303");
    RUN_HOST host;
    auto context = host.context("58970.000303", stability_only(10));
    ASSERT_TRUE(context);
    host.record.stop_when = [](const RUN_RECORD& r) {
        if (r.phases[0].size() == 10)
            sim().arm_fault("58970.000303", 0x86, USB_SIM_NEVER_COMPLETES, 1000);
        return false;
    };
    const int64_t before = sim().now_us();
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{7}) << host_output();
    EXPECT_LT(sim().now_us() - before, 60000000);
}

}  // namespace

namespace {

// The least-squares slope of a phase record (s per sample interval) from sample `skip` on,
// past the chain's start-up.
double record_slope(const std::vector<double>& x, double interval_s, size_t skip)
{
    double st = 0, sx = 0, stt = 0, stx = 0;
    const double n = static_cast<double>(x.size() - skip);
    for (size_t k = skip; k < x.size(); ++k) {
        const double t = static_cast<double>(k) * interval_s;
        st += t;
        sx += x[k];
        stt += t * t;
        stx += t * x[k];
    }
    return (n * stx - st * sx) / (n * stt - st * st);
}

// A DUT offset by y, split to jacks 3 and 4 (ADCs 0 and 2), against clean 10 MHz references on
// jacks 1 and 2, through an external converter in front of the DUT's jacks.
struct SLOPE_CASE {
    double dut_mhz;          // at the instrument's jacks
    double specified_mhz;    // the DUT's nominal frequency in front of the converter
    int converter;
    double lo_mhz, n;
    double expected_y;       // the DUT's own fractional frequency
    const char* unit = "";   // further settings of the unit
};

TEST(AcqThread, ThePhaseRecordRisesByTheDutsFractionalFrequency)
{
    constexpr double Y = 1e-9;
    const SLOPE_CASE cases[] = {
        {10, 10, 0, 0, 1, Y},
        {5, 5, 0, 0, 1, Y},
        {10, 110, 1, 100, 1, Y * 10 / 110},
        {10, 100, 2, 110, 1, -Y * 10 / 100},
        {10, 40, 3, 0, 4, Y},
        {10, 10, 0, 0, 1, Y, ",clock_ppm=3"},
    };
    int serial = 400;
    for (const SLOPE_CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        const double dut_hz = c.dut_mhz * 1e6 * (1 + Y);
        char settings[256];
        std::snprintf(settings, sizeof settings, "|in0=%.6f:-6,in2=%.6f:-6,in1=10000000:-6,in3=10000000:-6%s", dut_hz,
                      dut_hz, c.unit);
        UNIT unit(name + settings);
        RUN_HOST host;
        auto options = stability_only(10);
        for (const char* jack : {"Ch 3 ", "Ch 4 "})
            options[std::string(jack) + "Specified Frequency"] = std::to_string(c.specified_mhz);
        options["Ext Converter"] = std::to_string(c.converter);
        options["Ext LO"] = std::to_string(c.lo_mhz);
        options["Ext N"] = std::to_string(c.n);
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 400; };
        host.run(*context);
        ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
        EXPECT_NEAR(record_slope(host.record.phases[0], 0.01, 100), c.expected_y, 1e-13)
            << c.dut_mhz << " MHz, converter " << c.converter << c.unit;
    }
}

}  // namespace

namespace {

// Ways out of a run, each with "Power plan" 1: the hold taken is released on every one.
TEST(AcqThread, ThePowerHoldIsReleasedOnEveryWayOut)
{
    struct CASE {
        const char* unit_settings;
        std::map<std::string, std::string> options;
        bool stop_at_once;
        int finish;
    };
    const CASE cases[] = {
        {"", {}, false, 5},
        {"", {}, true, 8},
        {"", {{"Rate Index", "11"}}, false, 8},
        {"gap=20000", {}, false, 6},
    };
    int serial = 700;
    for (const CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.unit_settings);
        RUN_HOST host;
        host.power_bus.daemon = true;
        host.power_bus.active_profile = "power-saver";
        auto options = stability_only(10);
        options["Power plan"] = "1";
        for (const auto& [key, value] : c.options)
            options[key] = value;
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        const bool at_once = c.stop_at_once;
        host.record.stop_when = [at_once](const RUN_RECORD& r) { return at_once || r.phases[0].size() >= 300; };
        host.run(*context);
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{c.finish}) << c.unit_settings;
        EXPECT_EQ(host.power_bus.held, std::vector<std::string>{"performance"});
        EXPECT_EQ(host.power_bus.released, 1) << "finish " << c.finish;
        EXPECT_STREQ(context->option_store.find("$OS_power_scheme")->str(), "3");
    }
}

TEST(AcqThread, WithoutTheDaemonAndWithPlan2NothingIsHeld)
{
    for (const bool daemon : {false, true}) {
        UNIT unit("58970.000710");
        RUN_HOST host;
        host.power_bus.daemon = daemon;
        auto options = stability_only(10);
        options["Power plan"] = daemon ? "2" : "1";
        auto context = host.context("58970.000710", options);
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD&) { return true; };
        host.run(*context);
        EXPECT_TRUE(host.power_bus.held.empty());
    }
}

}  // namespace

namespace {

struct QUERY_CASE {
    const char* name;
    const char* reply;   // null: checked below
    uint8_t failure;
};

// Runs the setup phase with one query by name per case and stops the run once all are answered.
std::vector<SETUP_MAILBOX> ask(const std::string& serial, const std::vector<const char*>& names,
                               std::vector<std::array<char, 512>>& replies)
{
    UNIT unit(serial);
    const std::string device = serial.substr(0, serial.find_first_of(" |"));
    RUN_HOST host;
    auto options = stability_only(10);
    options["Reference ID"] = "PRS10 #3";
    auto context = host.context(device, options);
    EXPECT_TRUE(context);
    if (!context)
        return {};
    replies.assign(names.size(), {});
    for (size_t i = 0; i < names.size(); ++i) {
        std::snprintf(replies[i].data(), replies[i].size(), "Error");
        SETUP_MAILBOX box{};
        box.command = 1;
        box.argument = 512;
        box.name = names[i];
        box.reply = replies[i].data();
        host.record.setup_queue.push_back(box);
    }
    const size_t count = names.size();
    host.record.stop_when = [count](const RUN_RECORD& r) { return r.setup_answers.size() >= count; };
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{8});
    return host.record.setup_answers;
}

TEST(AcqThread, SetupQueriesByNameAnswerFromTheMonitorWordsAndTheUptime)
{
    const QUERY_CASE cases[] = {
        {"Reference ID", "PRS10 #3", 0},
        {"Reference options", "", 0},
        {"Reference FW version", "", 0},
        {"POCXO setpoint", nullptr, 0},
        {"POCXO degs C", "61.25", 0},
        {"FPGA degs C", "45.00", 0},
        {"Preregulator output volts", "12.00", 0},
        {"Instrument power", "24.0W (2000 mA)", 0},
        {"Buck input (main)", "12.0 W (1000.0 mA)", 0},
        {"Buck input (peripheral)", "12.0 W (1000.0 mA)", 0},
        {"I_MAIN mA", "1000.0", 0},
        {"I_PERIPH mA", "1000.0", 0},
        {"FPGA Vccint", "1.0000", 0},
        {"FPGA Vccbram", "1.0000", 0},
        {"FPGA Vccaux", "1.8000", 0},
        {"Front panel ID resistor", "10.0K", 0},
        {"Option board ID resistor", "Open", 0},
        {"Main board ID resistor", "Open", 0},
        {"Voltage of the moon", "Unknown parameter 'Voltage of the moon'", 0},
        {"uptime SECS", nullptr, 0},
        {"Uptime hms", nullptr, 0},
    };
    std::vector<const char*> names;
    for (const QUERY_CASE& c : cases)
        names.push_back(c.name);
    std::vector<std::array<char, 512>> replies;
    const auto answers = ask("58970.000901|mainboard=0,vin=12,amps=1", names, replies);
    ASSERT_EQ(answers.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(answers[i].failure, cases[i].failure) << cases[i].name;
        if (cases[i].reply) {
            EXPECT_STREQ(replies[i].data(), cases[i].reply) << cases[i].name;
        }
    }
    const double uptime_s = std::atof(replies[19].data());
    EXPECT_GT(uptime_s, 0.0) << replies[19].data();
    EXPECT_LE(uptime_s, sim().now_us() * 1e-6 + 0.05);   // rounded to 0.1 s
    EXPECT_NE(std::strstr(replies[20].data(), "s"), nullptr) << replies[20].data();
    EXPECT_NE(std::string(replies[3].data()), "Error");
}

TEST(AcqThread, SetupQueriesReadTheIdentityOfTheInternalReferenceModule)
{
    std::vector<std::array<char, 512>> replies;
    const auto answers =
        ask("58970.000904 intref|ktq=1", {"Reference ID", "Reference options", "Reference FW version"}, replies);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_STREQ(replies[0].data(), "2X10 100042");
    EXPECT_STREQ(replies[1].data(), "STD");
    EXPECT_GT(std::strlen(replies[2].data()), 0u);
    EXPECT_STRNE(replies[2].data(), "Error");
}

TEST(AcqThread, AReplyIsCutToTheSizeTheHostGives)
{
    UNIT unit("58970.000902");
    RUN_HOST host;
    auto context = host.context("58970.000902", stability_only(10));
    ASSERT_TRUE(context);
    char reply[8] = "Error";
    SETUP_MAILBOX box{};
    box.command = 1;
    box.argument = sizeof reply;
    box.name = "Voltage of the moon";
    box.reply = reply;
    host.record.setup_queue.push_back(box);
    host.record.stop_when = [](const RUN_RECORD& r) { return !r.setup_answers.empty(); };
    host.run(*context);
    EXPECT_STREQ(reply, "Unknown");
}

}  // namespace

namespace {

TEST(AcqThread, AFailedReadingBehindAQuerySetsTheFailureByteAndLeavesTheReply)
{
    UNIT unit("58970.000903");
    RUN_HOST host;
    auto context = host.context("58970.000903", stability_only(10));
    ASSERT_TRUE(context);
    // Each query meets a short transfer: the uptime's vendor request, then the status packet.
    const char* names[] = {"Uptime secs", "FPGA degs C"};
    const uint8_t endpoints[] = {0x00, 0x86};
    char replies[2][512] = {"Error", "Error"};
    for (size_t i = 0; i < 2; ++i) {
        SETUP_MAILBOX box{};
        box.command = 1;
        box.argument = 512;
        box.name = names[i];
        box.reply = replies[i];
        host.record.setup_queue.push_back(box);
    }
    size_t armed = 0;
    host.record.stop_when = [&](const RUN_RECORD& r) {
        if (r.states.size() >= 2 && armed == r.setup_answers.size() && armed < 2)
            sim().arm_fault("58970.000903", endpoints[armed++], USB_SIM_SHORT, 1);
        return r.setup_answers.size() >= 2;
    };
    host_output();
    host.run(*context);
    ASSERT_EQ(host.record.setup_answers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(host.record.setup_answers[i].failure, 1) << names[i];
        EXPECT_STREQ(replies[i], "Error") << names[i];
    }
    EXPECT_NE(host_output().find("USBAPI: Couldn't read uptime"), std::string::npos);
}

}  // namespace

namespace {

// A unit with the internal reference module: the run identifies it before the setup phase, polls
// its INFO lines while streaming, lends its link through the table and takes it back at the end.
TEST(AcqThread, ARunIdentifiesAndPollsTheInternalReferenceModule)
{
    UNIT unit("58970.000109 intref");
    RUN_HOST host;
    auto context = host.context("58970.000109", stability_only(10));
    ASSERT_TRUE(context);
    bool lent_while_running = false;
    host.record.stop_when = [&](const RUN_RECORD& r) {
        if (ACQ_CONTEXT* owner = intref_link_join("58970.000109")) {
            lent_while_running = owner == context.get();
            intref_link_leave(owner);
        }
        return r.phases[0].size() >= 400;   // 4 s of the run: INFO polls every 250 ms
    };
    EXPECT_EQ(host.run(*context), 1u);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_STREQ(context->settings->reference_id.value, "2X10 100042");
    EXPECT_EQ(std::string(context->settings->ir_ch1.value).rfind("CH1:INFO ", 0), 0u);
    const INTREF_STATUS status = context->intref->status();
    EXPECT_FALSE(status.ch1.empty());
    EXPECT_FALSE(status.ch2.empty());
    EXPECT_TRUE(lent_while_running);
    EXPECT_EQ(intref_link_join("58970.000109"), nullptr);
    EXPECT_FALSE(context->intref->has_link());
}

}  // namespace

namespace {

// The commands the unit received since its last session token (the run's stream), status
// requests left out, as its journal shows them once the run has let go of it.
std::string stream_commands(const std::string& serial)
{
    USBDEVICE reader;
    reader.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, true);
    EXPECT_TRUE(reader.open_serial(serial.c_str()));
    const std::string all = lines_with(journal(reader), "C ");
    const size_t token = all.rfind("C 07 ");
    std::string out;
    for (size_t at = all.find('\n', token) + 1; at < all.size();) {
        const size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        if (line != "C 20")
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

// An acquisition error with and without "$status diags": the stream and the FIFO are stopped, the
// FIFO's report read into the overrun record and shown, the HRAM accessed from FPGA 266 on, the
// FIFO switched back on; the run's own stop follows (its flush touches the FIFO from 266 on).
TEST(AcqThread, StatusDiagsReportTheFifoAfterAnAcquisitionErrorAndRestoreIt)
{
    constexpr const char* REPORT = "\n0x12340 - 0x12300 = 0x00040 (0x01)\nPeak 0x00040000 (262144/262144 = 16384 kB/1000.000 ms)\n";
    constexpr const char* HRAM = "C 71 00 00 A0 00 00 00 00 00\n";
    const std::string run_stop_266 = std::string("C 01 00\nC 70 00\nC 08\n") + HRAM + "C 70 01\n";
    struct CASE {
        const char* fpga;
        bool diags;
        const char* status_text;
        std::string commands;
    };
    const CASE cases[] = {
        {"1.14", true, REPORT, std::string("C 01 00\nC 70 00\nC 08\n") + HRAM + "C 70 01\n" + run_stop_266},
        {"1.09", true, REPORT, "C 01 00\nC 70 00\nC 08\nC 70 01\nC 01 00\nC 08\n"},
        {"1.14", false, "", run_stop_266},
    };
    int serial = 310;
    for (const CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|overrun=20000,fpga=" + c.fpga);
        RUN_HOST host;
        auto options = stability_only(10);
        options["$status diags"] = c.diags ? "True" : "False";
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        std::snprintf(context->overrun.status_text, sizeof context->overrun.status_text, "stale");
        host_output();
        host.run(*context);
        const std::string output = host_output();
        const std::string label = std::string("FPGA ") + c.fpga + (c.diags ? " diags" : "");
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{6}) << label;
        EXPECT_TRUE(context->overrun.happened) << label;
        EXPECT_STREQ(context->overrun.status_text, c.status_text) << label;
        EXPECT_NE(output.find("Acquisition error: status 0x01 in packet"), std::string::npos) << label;
        EXPECT_EQ(output.find(REPORT) != std::string::npos, c.diags) << label;
        EXPECT_EQ(output.find("Could not read status after acquisition error"), std::string::npos) << label;
        EXPECT_EQ(stream_commands(name), c.commands) << label;
    }
}

// The failure sink that, at the acquisition error, makes the unit's next two reads of its data
// endpoint never complete: the drain after the error and the status read behind it.
void (*failure_sink)(const char*, ...) = nullptr;
const char* silenced_unit = "";

void failure_then_silence(const char* fmt, ...)
{
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (std::strstr(text, "Acquisition error"))
        sim().arm_fault(silenced_unit, 0x86, USB_SIM_NEVER_COMPLETES, 2);
    failure_sink("%s", text);
}

TEST(AcqThread, WithoutAStatusPacketAfterTheErrorTheRunSaysSo)
{
    UNIT unit("58970.000313|overrun=20000");
    silenced_unit = unit.text.c_str();
    RUN_HOST host;
    auto options = stability_only(10);
    options["$status diags"] = "True";
    auto context = host.context("58970.000313", options);
    ASSERT_TRUE(context);
    failure_sink = calvaro_host.failure_printf;
    calvaro_host.failure_printf = failure_then_silence;
    host_output();
    host.run(*context);
    calvaro_host.failure_printf = failure_sink;
    const std::string output = host_output();
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{6});
    EXPECT_NE(output.find("Could not read status after acquisition error"), std::string::npos) << output.substr(0, 4000);
    EXPECT_STREQ(context->overrun.status_text, "");
    EXPECT_EQ(lines_with(stream_commands("58970.000313"), "C 70"), "C 70 00\nC 70 01\nC 70 00\nC 70 01\n");
}

}  // namespace

namespace {

// Shift and Ctrl held while the unit streams: with "$status diags" the loop sleeps 10 ms at a time
// without taking a transfer until they are let go (here after five sleeps); without it the keys
// change nothing.
std::atomic<bool> pause_keys{false};
std::vector<size_t> samples_at_sleep;
const RUN_RECORD* paused_run = nullptr;

void sleep_then_let_go(int ms, VXL_CURSOR)
{
    EXPECT_EQ(ms, 10);
    samples_at_sleep.push_back(paused_run->phases[0].size());
    if (samples_at_sleep.size() == 5)
        pause_keys = false;
}

TEST(AcqThread, StatusDiagsPauseTheLoopWhileShiftAndCtrlAreHeld)
{
    int serial = 320;
    for (const bool diags : {true, false}) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name);
        RUN_HOST host;
        calvaro_host.sleep = sleep_then_let_go;
        paused_run = &host.record;
        samples_at_sleep.clear();
        calvaro_pause_keys = &pause_keys;
        auto options = stability_only(10);
        options["$status diags"] = diags ? "True" : "False";
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        size_t pressed_at = 0;
        host.record.stop_when = [&](const RUN_RECORD& r) {
            if (!pressed_at && r.phases[0].size() >= 100) {
                pressed_at = r.phases[0].size();
                pause_keys = true;
            }
            return r.phases[0].size() >= 200;
        };
        host.run(*context);
        calvaro_pause_keys = &ui::shift_ctrl_held();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
        if (diags) {
            EXPECT_EQ(samples_at_sleep, std::vector<size_t>(5, samples_at_sleep.empty() ? 0 : samples_at_sleep[0]));
            EXPECT_GE(samples_at_sleep.at(0), pressed_at);
        } else {
            EXPECT_TRUE(samples_at_sleep.empty());
            pause_keys = false;
        }
    }
}

}  // namespace

namespace {

// The default ring of 32 transfers of 1 MiB holds 3.9 s of narrowband data: the input measurement
// before the stream still reads its tones, so inputs specified at their nominal frequency raise
// no frequency warning (the run warned of channel 3 when the measurement got no samples).
TEST(AcqThread, TheDefaultRingMeasuresTheInputsWithoutFrequencyWarnings)
{
    UNIT unit("58970.000330");
    RUN_HOST host;
    auto options = stability_only(10);
    options.erase("I/O Blocks");
    options.erase("I/O Block Size");
    auto context = host.context("58970.000330", options);
    ASSERT_TRUE(context);
    EXPECT_STREQ(context->option_store.find("I/O Blocks")->str(), "32");
    EXPECT_STREQ(context->option_store.find("I/O Block Size")->str(), "1048576");
    host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 300; };
    host_output();
    host.run(*context);
    const std::string output = host_output();
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5});
    EXPECT_EQ(output.find("frequency error"), std::string::npos) << lines_with(output, "Warning");
}

}  // namespace
