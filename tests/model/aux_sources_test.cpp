// Auxiliary data sources fed by simulated data loggers on pseudo-terminals: lines become values
// of the auxiliary traces of a running plot.
#include <gtest/gtest.h>

#include "core/comport.h"
#include "core/reporting.h"
#include "core/wait_until.h"
#include "model/acquisition_options.h"
#include "model/host/acquisition_request.h"
#include "model/host/aux_sources.h"
#include "platform/sys/clocks.h"
#include "serial/data_logger.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

double mjd_now()
{
    return (static_cast<double>(system_time_us()) / 1e6 - static_cast<double>(UNIX_EPOCH_SINCE_1601_S)) / 86400 +
           40587;
}

class AuxSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options = reset_acquisition_options();
        saved_timing = comport_timing;
        comport_timing.sleep_ms = [](int) {};
        ASSERT_TRUE(logger.is_open());
        alert_text[0] = '\0';
        last_warning_text[0] = '\0';
        last_warning_ms = 0;
    }
    void TearDown() override
    {
        for (std::unique_ptr<VXL_ACQ>& request : requests)
            release_aux_ports(request.get());
        for (int i = 0; i < 2; ++i) {
            sources[i].close();
            sources[i].reset();
        }
        for (const AUX_PORT& source : aux_sources)
            EXPECT_FALSE(source.in_use());
        alert_text[0] = '\0';
        comport_timing = saved_timing;
    }

    // Row r (0..3) on: channel name, field, scale and qualifier; the source is the logger.
    void enable_row(int r, const char* name, int field, double scale = 1, const char* qualifier = "",
                    const std::string& source = "")
    {
        const std::string row = "aux" + std::to_string(r + 1) + "_";
        options->put((row + "enable").c_str(), "True");
        options->put((row + "chan").c_str(), name);
        options->put((row + "field").c_str(), std::to_string(field).c_str());
        options->put((row + "scale").c_str(), std::to_string(scale).c_str());
        options->put((row + "qual").c_str(), qualifier);
        options->put((row + "source").c_str(), (source.empty() ? logger.device_path() : source).c_str());
    }

    // A run of one plot in slot `slot`, acquiring, started 100 s ago; its traces added as a
    // run's start adds them for each open source.
    VXL_ACQ* start_run(int slot, bool expect_open = true)
    {
        SOURCE& plot = sources[slot];
        plot.close();
        plot.reset();
        plot.in_use = 1;
        plot.state = STATE_WORKING;
        requests.push_back(std::make_unique<VXL_ACQ>());
        VXL_ACQ* request = requests.back().get();
        request->channel_plots[0] = &plot;
        request->n_channels = 1;
        request->start_mjd = mjd_now() - 100.0 / 86400;
        EXPECT_EQ(open_aux_ports(request), expect_open);
        for (int r = 0; r < MAX_RUN_AUX_SOURCES; ++r) {
            if (request->aux.ports[r] == nullptr)
                continue;
            const AUX_CHANNEL_SETTINGS& s = request->aux.settings[r];
            SOURCE_LOCK hold(plot);
            plot.aux_traces.alloc(s.name, s.format, s.unit, 0, s.center, s.span_per_div, s.alpha, 0);
        }
        return request;
    }

    std::vector<double> values(int slot, const char* name)
    {
        SOURCE_LOCK hold(sources[slot]);
        const AUX_TRACE* trace = sources[slot].aux_traces.find(name);
        return trace ? trace->y : std::vector<double>{};
    }

    // Polls as timer 4 does until the trace holds n values.
    void poll_until(int slot, const char* name, size_t n)
    {
        EXPECT_TRUE(wait_until([&] {
            poll_aux_sources();
            return values(slot, name).size() >= n;
        }));
    }
    // Polls as timer 4 does until a warning holds the text.
    void poll_until_warned(const char* text)
    {
        EXPECT_TRUE(wait_until([&] {
            poll_aux_sources();
            return std::strstr(last_warning_text, text) != nullptr;
        }));
    }

    ACQUISITION_OPTIONS* options = nullptr;
    COMPORT_TIMING saved_timing{};
    DATA_LOGGER logger;
    std::vector<std::unique_ptr<VXL_ACQ>> requests;
};

TEST_F(AuxSourcesTest, FieldsQualifierAndTheDroppedFirstLine)
{
    enable_row(0, "Temperature", 1);
    enable_row(2, "Humidity  ", 2, 2.0, "ERR ");
    VXL_ACQ* run = start_run(0);
    ASSERT_NE(run->aux.ports[0], nullptr);
    EXPECT_EQ(run->aux.ports[1], nullptr);   // a disabled row binds nothing
    EXPECT_EQ(run->aux.ports[2], run->aux.ports[0]);   // one port text, one source
    EXPECT_STREQ(run->aux.settings[2].name, "Humidity");
    EXPECT_STREQ(run->aux.settings[2].qualifier, "ERR");

    ASSERT_TRUE(logger.send_line("99 99 (cut off when the port opened)"));
    ASSERT_TRUE(logger.send_line("T=25.1 H=31.4"));
    ASSERT_TRUE(logger.send_line("err 7 8"));
    poll_until(0, "Temperature", 2);
    EXPECT_EQ(values(0, "Temperature"), (std::vector<double>{25.1, 7}));
    EXPECT_EQ(values(0, "Humidity"), (std::vector<double>{62.8}));

    SOURCE_LOCK hold(sources[0]);
    const AUX_TRACE* trace = sources[0].aux_traces.find("Temperature");
    EXPECT_NEAR(trace->x[0], 100, 5);   // seconds since the run's start

    ASSERT_TRUE(logger.send_line("no numbers here"));
    poll_until_warned("no numbers here");
    EXPECT_STREQ(last_warning_text,
                 "Warning: data from aux channel 1 (\"Temperature\") could not be parsed: no numbers here");
}

TEST_F(AuxSourcesTest, OnlyAcquiringPlotsTakeValues)
{
    enable_row(0, "Temperature", 1);
    start_run(0);
    sources[0].state = STATE_AWAITING_TRIGGER;
    logger.send_line("first");
    logger.send_line("20.5");
    logger.send_line("read while waiting");   // its warning shows that the line before was read
    poll_until_warned("read while waiting");
    EXPECT_TRUE(values(0, "Temperature").empty());
    sources[0].state = STATE_WORKING;
    logger.send_line("21.5");
    poll_until(0, "Temperature", 1);
    EXPECT_EQ(values(0, "Temperature"), (std::vector<double>{21.5}));
}

TEST_F(AuxSourcesTest, ALongLineIsCutAt1021Characters)
{
    enable_row(0, "Temperature", 1);
    VXL_ACQ* run = start_run(0);
    AUX_PORT& port = *run->aux.ports[0];
    logger.send_line("dropped");
    logger.send_line(std::string(1500, '7'));
    std::vector<size_t> lengths;
    EXPECT_TRUE(wait_until([&] {
        if (port.read_line(true))
            lengths.push_back(std::strlen(port.line));
        return lengths.size() >= 2;
    }));
    EXPECT_EQ(lengths, (std::vector<size_t>{1021, 478}));
}

TEST_F(AuxSourcesTest, ASharedPortClosesWithItsLastRun)
{
    enable_row(0, "Temperature", 1);
    VXL_ACQ* first = start_run(0);
    VXL_ACQ* second = start_run(1);
    AUX_PORT* port = first->aux.ports[0];
    ASSERT_EQ(second->aux.ports[0], port);
    logger.send_line("dropped");
    logger.send_line("30");
    poll_until(0, "Temperature", 1);
    poll_until(1, "Temperature", 1);
    EXPECT_EQ(values(0, "Temperature"), (std::vector<double>{30}));
    EXPECT_EQ(values(1, "Temperature"), (std::vector<double>{30}));

    release_aux_ports(first);
    EXPECT_EQ(first->aux.ports[0], nullptr);
    EXPECT_NE(port->port, nullptr);
    release_aux_ports(second);
    EXPECT_EQ(port->port, nullptr);
    EXPECT_FALSE(port->in_use());
}

TEST_F(AuxSourcesTest, PortTextsThatDifferOnlyInCaseShareOneSource)
{
    const std::string device = logger.device_path();
    enable_row(0, "Temperature", 1, 1, "", device + ":baud=115200 parity=N data=8 stop=1");
    enable_row(1, "Humidity", 2, 1, "", device + ":BAUD=115200 parity=n data=8 stop=1");
    VXL_ACQ* first = start_run(0);
    ASSERT_NE(first->aux.ports[0], nullptr);
    EXPECT_EQ(first->aux.ports[1], first->aux.ports[0]);
    options->put("aux2_enable", "False");
    enable_row(0, "Temperature", 1, 1, "", device + ":Baud=115200 Parity=N Data=8 Stop=1");
    VXL_ACQ* second = start_run(1);
    EXPECT_EQ(second->aux.ports[0], first->aux.ports[0]);

    logger.send_line("dropped");
    logger.send_line("21.5 40");
    poll_until(0, "Humidity", 1);
    poll_until(1, "Temperature", 1);
    EXPECT_EQ(values(0, "Temperature"), (std::vector<double>{21.5}));
    EXPECT_EQ(values(0, "Humidity"), (std::vector<double>{40}));
    EXPECT_EQ(values(1, "Temperature"), (std::vector<double>{21.5}));
}

TEST_F(AuxSourcesTest, SourcesThatCannotBeHadRefuseTheRun)
{
    enable_row(0, "Temperature", 1);
    enable_row(1, "Oven", 1, 1, "", "/dev/varnex-no-such-logger");
    VXL_ACQ* run = start_run(0, false);
    EXPECT_STREQ(alert_text, "Couldn't open auxiliary channel 2 (\"Oven\"): No such file or directory.  Check "
                             "settings in Acquire->Acquisition options");
    release_aux_ports(run);

    // A port text longer than a source holds is refused, not cut to another device's name.
    enable_row(1, "Oven", 1, 1, "", "/dev/" + std::string(300, 'x'));
    run = start_run(0, false);
    EXPECT_STREQ(alert_text, "Couldn't open auxiliary channel 2 (\"Oven\"): File name too long.  Check settings in "
                             "Acquire->Acquisition options");
    release_aux_ports(run);
    options->put("aux2_enable", "False");

    // Sixteen sources at most: four runs of four different loggers take them all.
    std::vector<std::unique_ptr<DATA_LOGGER>> loggers;
    for (int run_index = 0; run_index < 4; ++run_index) {
        for (int r = 0; r < 4; ++r) {
            loggers.push_back(std::make_unique<DATA_LOGGER>());
            enable_row(r, ("Ch" + std::to_string(r)).c_str(), 1, 1, "", loggers.back()->device_path());
        }
        start_run(0);
    }
    enable_row(0, "Temperature", 1);
    alert_text[0] = '\0';
    start_run(1, false);
    EXPECT_STREQ(alert_text, "Too many auxiliary data sources open (max=16) -- please disable one or more in "
                             "Acquire->Acquisition options dialog");
}

TEST_F(AuxSourcesTest, AReadErrorClosesTheSource)
{
    enable_row(0, "Temperature", 1);
    auto gone = std::make_unique<DATA_LOGGER>();
    const std::string path = gone->device_path();
    enable_row(0, "Temperature", 1, 1, "", path);
    VXL_ACQ* run = start_run(0);
    AUX_PORT* port = run->aux.ports[0];
    gone.reset();
    EXPECT_TRUE(wait_until([&] {
        poll_aux_sources();
        return port->port == nullptr;
    }));
    EXPECT_EQ(std::string(alert_text).rfind("Couldn't read from " + path + ": ", 0), 0u) << alert_text;
    EXPECT_TRUE(port->in_use());   // the run still holds it until it is released
}

}  // namespace
