// A simulated data logger feeding the auxiliary traces of running simulated-driver plots: the
// acquisition options bind it when a run starts, timer 4's poll hands its lines on, and the port
// closes with the last run that uses it.
#include "sim_harness.h"

#include "core/comport.h"
#include "core/wait_until.h"
#include "model/acquisition_options.h"
#include "model/host/aux_sources.h"
#include "serial/data_logger.h"

namespace {

class SimAuxLogger : public SimHost {
 protected:
  void SetUp() override {
    SimHost::SetUp();
    saved_timing = comport_timing;
    comport_timing.sleep_ms = [](int) {};
    ASSERT_TRUE(logger.is_open());
    ACQUISITION_OPTIONS* options = reset_acquisition_options();
    const char* settings[][2] = {
        {"aux1_enable", "True"}, {"aux1_chan", "Temperature"}, {"aux1_field", "1"},
        {"aux2_enable", "True"}, {"aux2_chan", "Humidity"},    {"aux2_field", "2"}, {"aux2_qual", "ERR"},
    };
    for (const auto& [name, value] : settings) options->put(name, value);
    options->put("aux1_source", logger.device_path().c_str());
    options->put("aux2_source", logger.device_path().c_str());
  }
  void TearDown() override {
    comport_timing = saved_timing;
    reset_acquisition_options();
    SimHost::TearDown();
  }

  SOURCE& running_plot() {
    EXPECT_TRUE(start({{"Paced", "True"}, {"Duration", "100000"}, {"Sample Interval", "1"}}));
    SOURCE& owner = *source_at_display_position(count_loaded_sources() - 1);
    EXPECT_TRUE(wait_for([&] {
      SOURCE_LOCK hold(owner);
      return owner.P[0] != nullptr && owner.P[0]->count > 2;
    }));
    return owner;
  }

  std::vector<double> values(SOURCE& plot, const char* name) {
    SOURCE_LOCK hold(plot);
    const AUX_TRACE* trace = plot.aux_traces.find(name);
    return trace != nullptr ? trace->y : std::vector<double>{};
  }

  // Polls as timer 4 does until the trace holds n values.
  void poll_until(SOURCE& plot, const char* name, size_t n) {
    EXPECT_TRUE(wait_until([&] {
      poll_aux_sources();
      return values(plot, name).size() >= n;
    }));
  }

  DATA_LOGGER logger;
  COMPORT_TIMING saved_timing{};
};

TEST_F(SimAuxLogger, LoggerLinesReachTheRunningPlotsAndThePortClosesWithTheLastRun) {
  SOURCE& first = running_plot();
  SOURCE& second = running_plot();
  ASSERT_NE(&first, &second);
  AUX_PORT* port = first.acq->aux.ports[0];
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(first.acq->aux.ports[1], port);
  EXPECT_EQ(second.acq->aux.ports[0], port);

  ASSERT_TRUE(logger.send_line("17 18 (the line the port opened into)"));
  ASSERT_TRUE(logger.send_line("T=25.1 H=31.4"));
  ASSERT_TRUE(logger.send_line("ERR 7 8"));
  for (SOURCE* plot : {&first, &second}) {
    poll_until(*plot, "Temperature", 2);
    EXPECT_EQ(values(*plot, "Temperature"), (std::vector<double>{25.1, 7}));
    EXPECT_EQ(values(*plot, "Humidity"), (std::vector<double>{31.4}));
  }

  EXPECT_EQ(reap(first), STATE_COMPLETE);
  EXPECT_NE(port->port, nullptr);   // the second run still reads it
  EXPECT_EQ(reap(second), STATE_COMPLETE);
  EXPECT_EQ(port->port, nullptr);
  EXPECT_FALSE(port->in_use());
  // The stopped plots keep their traces.
  EXPECT_EQ(values(first, "Humidity"), (std::vector<double>{31.4}));
  close_plot_in_order(&second);
  close_plot_in_order(&first);
}

TEST_F(SimAuxLogger, ARunWhoseLoggerCannotBeOpenedDoesNotStart) {
  reset_acquisition_options()->put("aux1_enable", "True");
  acquisition_options()->put("aux1_source", "/dev/varnex-no-such-logger");
  alert_text[0] = '\0';
  EXPECT_FALSE(start({{"Paced", "True"}, {"Duration", "100000"}}));
  EXPECT_EQ(count_loaded_sources(), 0);
  EXPECT_EQ(std::string(alert_text).find("Couldn't open auxiliary channel 1 (\"Temperature\")"), 0u) << alert_text;
  for (const AUX_PORT& source : aux_sources) EXPECT_FALSE(source.in_use());
  EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
}

}  // namespace
