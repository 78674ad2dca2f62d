// Runs of a built instrument plug-in in the real host against its simulated unit: the plug-in
// loaded from a folder, the simulator module beside the test program, the unit plugged with a
// scenario, the host's timer reading the simulator's virtual clock so a run of minutes takes
// seconds, and a run started the way a script starts it (no dialog, no option file).
#pragma once

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/dsp/remez.h"
#include "platform/usb/usb_simulator.h"
#include "sim_harness.h"
#include "tree_paths.h"

// What tells one instrument's plug-in and simulated unit from another's.
struct SIMULATED_INSTRUMENT {
  const char* plugin_path;   // the built plug-in
  const char* plugin_file;   // its name in the folder the host loads
  const char* driver;        // the name it registers
  const char* model;         // the instrument's name: the simulator's model, the device table's row
  const char* sim_model;     // the simulator's device model
  const char* scenario_env;  // the variable that names the unit's scenario file
  const char* table_file;    // the current segment table in the data folder
};

// What a test asks of every thread that reads the host's timer, before it reads the bus clock: it
// is told the thread's name (as the kernel keeps it) and may hold the thread there, as a busy
// machine may.
struct TIMER_GATE {
  virtual void pass(const char* thread) = 0;

 protected:
  ~TIMER_GATE() = default;
};

// The options of a run that goes on until it is stopped (a thousand days of its clock): a test that
// waits for a number of averages stops it once it has them, where a run of a set length that a
// busy machine fills with fewer would end first.
inline const std::map<std::string, std::string> UNTIL_STOPPED = {{"Duration Type", "4"}, {"Duration", "1000"}};

class InstrumentHost : public ::testing::Test {
 protected:
  explicit InstrumentHost(const SIMULATED_INSTRUMENT& instrument) : instrument(instrument) {}

  static inline const USB_SIM_CONTROL* bus = nullptr;

  // None unless a test sets one for its run; TearDown takes it away.
  static inline std::atomic<TIMER_GATE*> timer_gate{nullptr};

  // The host's timer on the bus clock.
  static int64_t bus_us(VXL_USTIMER*) {
    if (TIMER_GATE* gate = timer_gate.load()) {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      gate->pass(name);
    }
    return bus != nullptr ? bus->now_us() : 0;
  }
  static int64_t bus_ms(VXL_USTIMER* t) { return bus_us(t) / 1000; }
  static double bus_s(VXL_USTIMER* t) { return static_cast<double>(bus_us(t)) * 1e-6; }
  static void nothing(VXL_USTIMER*) {}
  static void no_name(VXL_USTIMER*, const char*) {}
  static const char* no_log(VXL_USTIMER*, const char*, ...) { return ""; }
  static const char* no_vlog(VXL_USTIMER*, const char*, va_list) { return ""; }
  static inline const VXL_USTIMER_OPS bus_ops = {nothing, nothing, nothing, nothing, bus_us,
                                                 bus_ms,  bus_s,   no_name, no_log,  no_vlog};
  static inline VXL_USTIMER bus_timer = {&bus_ops};

  void SetUp() override {
    saved_clock = host_clock;
    FakeClock::mjd = mjd_now(nullptr);
    host_clock = {FakeClock::now, FakeClock::tick, FakeClock::sleep};
    folder = std::filesystem::temp_directory_path() /
             (std::string(instrument.sim_model) + "_run_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "plugin");
    std::filesystem::create_directories(folder / "data" / "Segment tables");
    std::filesystem::create_directories(folder / "local");
    std::filesystem::copy_file(instrument.plugin_path, folder / "plugin" / instrument.plugin_file);
    // The simulator is chosen on the plug-in's first look at the bus; the units come and go.
    setenv("VARNEX_SIMULATE", "loopback:INSTRUMENT-E2E", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    std::snprintf(folders.COMDATA, sizeof folders.COMDATA, "%s/", (folder / "data").c_str());
    std::snprintf(folders.COMDOCS, sizeof folders.COMDOCS, "%s/", (folder / "data").c_str());
    std::snprintf(folders.LOCDATA, sizeof folders.LOCDATA, "%s/", (folder / "local").c_str());
    const std::string plugin_dir = (folder / "plugin").string();
    const char* list[] = {plugin_dir.c_str()};
    load_drivers_from(list, 1, &folders, &bus_timer);
    driver = find_driver(instrument.driver);
    ASSERT_NE(driver, nullptr);
  }

  void TearDown() override {
    close_plots();
    timer_gate = nullptr;
    if (bus != nullptr && !unit.empty()) bus->unplug(unit.c_str());
    unload_plugin_modules();
    host_clock = saved_clock;
    std::filesystem::remove_all(folder);
  }

  // The segment table the runs read.
  void write_table(const std::string& text) {
    std::ofstream(folder / "data" / "Segment tables" / instrument.table_file) << text;
  }
  // The same from a table shipped in data/Segment tables.
  void write_shipped_table(const char* name) {
    std::ifstream shipped(std::filesystem::path(VARNEX_SOURCE_DIR) / "data" / "Segment tables" / name);
    std::ofstream(folder / "data" / "Segment tables" / instrument.table_file) << shipped.rdbuf();
  }

  void close_plots() {
    for (int p = count_loaded_sources() - 1; p >= 0; p--) close_plot_in_order(source_at_display_position(p));
  }

  // Plugs a unit with this scenario in place of the last one. Its serial number is fresh for
  // every run, and differs between test processes running at once: a unit's claim holds
  // across processes.
  void plug(const std::string& scenario) {
    static int count = 0;
    if (bus != nullptr && !unit.empty()) bus->unplug(unit.c_str());
    char serial[32];
    std::snprintf(serial, sizeof serial, "%05d.%06d", static_cast<int>(::getpid() % 100000), 100200 + count++);
    unit = serial;
    const std::filesystem::path path = folder / ("scenario-" + unit);
    std::ofstream(path) << scenario;
    setenv(instrument.scenario_env, path.c_str(), 1);
    if (bus == nullptr) bus = start_bus();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(bus->plug(instrument.sim_model, unit.c_str(), USB_SIM_GOOD), 0);
  }

  // Starts a run of the plugged unit with these options over the defaults, bound to a script
  // when one is given.
  bool start(const std::map<std::string, std::string>& options, SCRIPT_SLOT* script = nullptr) {
    KVSTORE<KVAL> preset;
    preset.addstr("Instrument", nullptr, instrument.model);
    preset.addstr("Device ID", nullptr, unit.c_str());
    preset.addstr("Options", nullptr, "");
    for (const auto& [name, value] : options) {
      if (KVAL* e = preset.find(name.c_str())) e->set_text(value.c_str());
      else preset.addstr(name.c_str(), nullptr, value.c_str());
    }
    const STORE_VIEW view(preset);
    return call_acquire_entry(driver, &view, VXL_NO_DIALOG | VXL_PRESET_GIVEN | VXL_NO_OPTION_SAVE, script, 7);
  }

  SOURCE* first_plot() { return source_at_display_position(0); }

  // A noise run of the plugged unit over the table, stability off, until every segment has
  // `averages`; the stopped run's plot, null (with the console shown) when it did not get there.
  SOURCE* noise_run(const char* table, int averages, std::map<std::string, std::string> options = {}) {
    write_table(table);
    ConsoleCapture console;
    options.insert({{"Decimation", "3300"}, {"Measure Stability", "False"}});
    options.insert(UNTIL_STOPPED.begin(), UNTIL_STOPPED.end());
    if (!start(options)) return nullptr;
    SOURCE& s = *first_plot();
    const bool reached = wait_run(s, [&] {
      if (s.FPN.n_stages < 1) return false;
      for (int stage = 0; stage < s.FPN.n_stages; stage++)
        if (s.FPN.averages[stage] < averages) return false;
      return true;
    });
    EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
    EXPECT_TRUE(reached) << console.take();
    return reached ? &s : nullptr;
  }

  // Waits until the test is satisfied, for as long as the run goes on, however slowly a sanitized
  // build on a loaded machine makes it go: while it sets up (its filter designs take steps), the
  // unit streams (the bus clock moves) or its plots take points or averages. False once nothing of
  // that moved for a minute: a run waiting on nothing, or caught in a loop, moves none of them.
  template <class P>
  bool wait_for(P done) {
    return wait_while_progressing(done, [] {
      return (bus != nullptr ? bus->now_us() : 0) + plots_taken() +
             static_cast<long long>(varnex::dsp::remez_steps_taken());
    });
  }

  // Waits until the test is satisfied (true), or the run ended without it (false).
  template <class P>
  bool wait_run(SOURCE& s, P done) {
    wait_for([&] {
      SOURCE_LOCK hold(s);
      return done() || (s.state >= STATE_COMPLETE && s.state <= STATE_FAILED);
    });
    SOURCE_LOCK hold(s);
    return done();
  }

  double bus_seconds() const { return bus != nullptr ? static_cast<double>(bus->now_us()) * 1e-6 : 0; }

  const SIMULATED_INSTRUMENT& instrument;
  std::filesystem::path folder;
  APP_FOLDERS folders{};
  DRIVER_RECORD* driver = nullptr;
  std::string unit;
  HOST_CLOCK saved_clock{};

 private:
  // Starts the bus in the simulator module beside the test program, the one the plug-in loads,
  // with the shipped device table's IDs of both instruments; the plug-in's own start then finds
  // it going.
  static const USB_SIM_CONTROL* start_bus() {
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / USB_SIM_MODULE;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    auto start = reinterpret_cast<USB_SIM_START_FN>(dlsym(module, USB_SIM_START));
    auto control = reinterpret_cast<USB_SIM_CONTROL_FN>(dlsym(module, USB_SIM_CONTROL_ENTRY));
    if (start == nullptr || control == nullptr) return nullptr;
    USB_CLASS_IDS classes[] = {{"Nordane 6640A", 0, 0}, {"Brisvale 77300A", 0, 0}};
    std::ifstream table(USB_DEVICE_TABLE);
    for (std::string line; std::getline(table, line);) {
      for (USB_CLASS_IDS& ids : classes) {
        unsigned vendor = 0, product = 0;
        if (line[0] != '#' && line.find(std::string(" ") + ids.name) != std::string::npos &&
            std::sscanf(line.c_str() + line.find('}') + 1, "%x:%x", &vendor, &product) == 2) {
          ids.vendor_id = static_cast<uint16_t>(vendor);
          ids.product_id = static_cast<uint16_t>(product);
        }
      }
    }
    char failure[256] = {};
    start("", classes, 2, failure, sizeof failure);
    return control();
  }
};
