// Whole measurements driven by scripts: varnex64 runs a script offscreen against the simulated
// driver or a measurement file, the script writes what it read with FileSaveText and ends the
// program, and the test holds the expected values.
#include "model/plot_table.h"
#include "model/source.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The lines "<key> <numbers...>" of a results file, by key in file order.
std::multimap<std::string, std::vector<double>> results_of(const fs::path& file)
{
    std::multimap<std::string, std::vector<double>> results;
    std::istringstream in(read_all(file));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<double> numbers;
        for (double v; words >> v;)
            numbers.push_back(v);
        results.emplace(key, numbers);
    }
    return results;
}

class ScriptRuns : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("varnex_script_runs_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "state");
        fs::create_directories(dir / "work");
        environment = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"VARNEX_SIM_DRIVER", "1"},
                       {"XDG_CONFIG_HOME", (dir / "config").string()},
                       {"XDG_STATE_HOME", (dir / "state").string()},
                       {"VARNEX_LOG", (dir / "log.txt").string()}};
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the script from the working folder; its exit code.
    int run_script(const std::string& text)
    {
        const fs::path script = dir / "work" / "run.js";
        std::ofstream(script) << text;
        const fs::path cwd = fs::current_path();
        fs::current_path(dir / "work");
        ProgramRun run({script.string()}, environment);
        fs::current_path(cwd);
        return run.wait_for_exit();
    }

    fs::path dir;
    std::map<std::string, std::string> environment;
};

// A script's lines that write "<key> <values>" rows into out.
constexpr const char* ROW_HELPERS = R"(
var out = "";
function row(key) { out += key; for (var i = 1; i < arguments.length; i++) out += " " + arguments[i]; out += "\n"; }
function rows(key, a, b) { for (var i = 0; i < a.length; i++) row(key, a[i], b[i]); }
)";

TEST_F(ScriptRuns, WhitePhaseNoiseRunGivesTheClosedFormDeviationsAndSavesItsFiles)
{
    constexpr double SIGMA_X = 1e-9;
    constexpr double Y0 = 3e-11;
    constexpr int POINTS = 100000;
    const std::string script = std::string(ROW_HELPERS) + R"(
function EventRunScript() {
  AcqClearParams();
  AcqSetParam("Sample Interval", "1");
  AcqSetParam("Duration", "100000");
  AcqSetParam("Points Delivered", "100000");
  AcqSetParam("Paced", "False");
  AcqSetParam("White Phase Sigma", "1e-9");
  AcqSetParam("Frequency Offset", "3e-11");
  AcqSetParam("Seed", "2027");
  AcqStartAcquisition("Simulated phase source ...", true);
}
function EventAcqDone(value, success) {
  row("success", success ? 1 : 0);
  row("points", AcqNumAcquiredPoints());
  row("freqerr", AcqFreqErr());
  var t = [], s = [];
  AcqGetXDEVBins("a", t, s);
  rows("bin", t, s);
  var ct = [], cs = [];
  AcqGetXDEVChart("a", ct, cs);
  rows("chart", ct, cs);
  MeasurementSelectView("a");
  FileSave("", "run.vxm");
  FileSave("", "run.png");
  FileExportASCIIData("", "", "adev.txt");
  ScriptUnbind();
  FileLoad("", "run.vxm");
  row("reloaded", AcqNumAcquiredPoints());
  FileSaveText("", "results.txt", out);
  FileExitApplication(0);
}
)";
    ASSERT_EQ(run_script(script), 0) << read_all(dir / "log.txt");
    const auto results = results_of(dir / "work" / "results.txt");
    ASSERT_EQ(results.count("success"), 1u) << read_all(dir / "log.txt");
    EXPECT_EQ(results.find("success")->second.at(0), 1);
    EXPECT_EQ(results.find("points")->second.at(0), POINTS);
    EXPECT_NEAR(results.find("freqerr")->second.at(0), Y0, 10 * SIGMA_X / POINTS);
    const auto closed_form = [](double tau) { return std::sqrt(3.0) * SIGMA_X / tau; };
    int bins = 0;
    int checked = 0;
    for (auto [at, end] = results.equal_range("bin"); at != end; ++at, ++bins) {
        const double tau = at->second.at(0);
        if (tau > 100)
            continue;
        ++checked;
        EXPECT_NEAR(at->second.at(1), closed_form(tau), 0.02 * closed_form(tau)) << "tau " << tau;
    }
    EXPECT_GT(checked, 20);
    std::vector<double> chart_taus;
    for (auto [at, end] = results.equal_range("chart"); at != end; ++at) {
        const double tau = at->second.at(0);
        chart_taus.push_back(tau);
        if (tau <= 10) {
            EXPECT_NEAR(at->second.at(1), closed_form(tau), 0.02 * closed_form(tau)) << "chart tau " << tau;
        }
    }
    ASSERT_GE(chart_taus.size(), 5u);
    EXPECT_EQ(std::vector<double>(chart_taus.begin(), chart_taus.begin() + 5), (std::vector<double>{1, 2, 4, 8, 10}));
    EXPECT_EQ(results.find("reloaded")->second.at(0), POINTS);

    int rows = 0;
    std::istringstream exported(read_all(dir / "work" / "adev.txt"));
    for (std::string line; std::getline(exported, line);)
        rows += !line.empty() && line[0] != '#' && line[0] != ';';
    EXPECT_EQ(rows, bins) << "one exported row per bin";
    QImage picture;
    EXPECT_TRUE(picture.load(QString::fromStdString((dir / "work" / "run.png").string())));
    EXPECT_GT(picture.width(), 0);
}

// The 1000-point test set of the frequency stability literature, integrated to phase.
void write_reference_measurement(const std::string& path)
{
    auto plot = std::make_unique<SOURCE>();
    plot->attributes.addstr("Trace", nullptr, "1000-point set", 0x05000001, 0);
    plot->attributes.adddbl("Sample Interval", nullptr, "1", 0x32200040, 0);
    plot->attributes.addnum("Trace History", nullptr, "1", 0x50000000, 0);
    plot->attributes.addnum("Bin Density", nullptr, "4", 0x5A000000, 0);
    plot->attributes.addnum("Bin Threshold", nullptr, "1", 0x5A000000, 0);
    plot->apply_attributes(false);
    plot->n_records = 1;
    plot->record_length = 1001;
    ASSERT_TRUE(plot->create_phase_records());
    uint64_t n = 1234567890;
    double x = 0;
    plot->P[0]->add_sample(x, FullMode::refuse, false);
    for (int i = 0; i < 1000; ++i) {
        x += static_cast<double>(n) / 2147483647.0;
        plot->P[0]->add_sample(x, FullMode::refuse, false);
        n = (16807 * n) % 2147483647;
    }
    ASSERT_TRUE(plot->save_vxm(path.c_str(), {.quiet = true}));
}

TEST_F(ScriptRuns, ALoadedReferenceSetGivesThePublishedDeviations)
{
    write_reference_measurement((dir / "work" / "reference.vxm").string());
    const std::string script = std::string(ROW_HELPERS) + R"(
function EventRunScript() {
  FileLoad("", "reference.vxm");
  row("points", AcqNumAcquiredPoints());
  var kinds = ["a", "m", "h", "t"];
  for (var k = 0; k < kinds.length; k++) {
    var t = [], s = [];
    AcqGetXDEVBins(kinds[k], t, s);
    rows(kinds[k], t, s);
  }
  FileSaveText("", "results.txt", out);
  FileExitApplication(0);
}
)";
    ASSERT_EQ(run_script(script), 0) << read_all(dir / "log.txt");
    const auto results = results_of(dir / "work" / "results.txt");
    ASSERT_EQ(results.count("points"), 1u) << read_all(dir / "log.txt");
    EXPECT_EQ(results.find("points")->second.at(0), 1001);
    const struct {
        const char* kind;
        double m1, m10, m100;
    } published[] = {
        {"a", 2.922319e-01, 9.159953e-02, 3.241343e-02},
        {"m", 2.922319e-01, 6.172376e-02, 2.170921e-02},
        {"h", 2.943883e-01, 9.581083e-02, 3.237638e-02},
        {"t", 1.687202e-01, 3.563623e-01, 1.253382e+00},
    };
    for (const auto& p : published) {
        std::map<double, double> by_tau;
        for (auto [at, end] = results.equal_range(p.kind); at != end; ++at)
            by_tau[at->second.at(0)] = at->second.at(1);
        for (const auto& [tau, expected] : std::map<double, double>{{1, p.m1}, {10, p.m10}, {100, p.m100}}) {
            ASSERT_EQ(by_tau.count(tau), 1u) << p.kind << " tau " << tau;
            EXPECT_NEAR(by_tau[tau], expected, 2e-6 * expected) << p.kind << " tau " << tau;
        }
    }
}

// The seed's reply comes 3 s after its query, which gives up after 1 s: far enough apart that a busy
// machine cannot bring the reply in time. The signal detection that follows waits long enough for
// the driver to finish that reply, which the host then passes over for the newer request. A save
// during the set-up, before any point, is refused with its reason and writes nothing.
TEST_F(ScriptRuns, SetupRepliesFailuresAndALateReplyThenTheRunCompletes)
{
    const std::string script = std::string(ROW_HELPERS) + R"(
function EventRunScript() {
  AcqClearParams();
  AcqSetParam("Setup Phase", "True");
  AcqSetParam("Setup Delays", "Seed=3000;Input Freq=100");
  AcqSetParam("Setup Failures", "6");
  AcqSetParam("Sample Interval", "1");
  AcqSetParam("Duration", "1000");
  AcqSetParam("Points Delivered", "1000");
  AcqSetParam("Paced", "False");
  AcqStartAcquisition("Simulated phase source ...", true, 4);
}
function EventAcqSetup(value) {
  row("value", value);
  try { FileSave("", "setup.vxm"); row("empty_save", 0); } catch (e) { row("empty_save", e == "FileSave() failed: No data to save!" ? 1 : 0); }
  row("text", SetupStrQuery("Frequency Offset"));
  row("number", SetupNumQuery("Input Freq"));
  row("measure", SetupMeasureSignals());
  try { SetupStrQuery("Seed"); row("late", 0); } catch (e) { row("late", e == "SetupStrQuery() timed out" ? 1 : 0); }
  row("detect", SetupDetectSignals());
  row("next", SetupNumQuery("Sample Interval"));
  row("write", SetupNumWrite("Points Delivered", 500));
  AcqSetupEnd();
}
function EventAcqDone(value, success) {
  row("success", success ? 1 : 0);
  row("points", AcqNumAcquiredPoints());
  FileSaveText("", "results.txt", out);
  FileExitApplication(0);
}
)";
    ASSERT_EQ(run_script(script), 0) << read_all(dir / "log.txt");
    const auto results = results_of(dir / "work" / "results.txt");
    const std::vector<std::pair<std::string, double>> expected = {
        {"value", 4}, {"empty_save", 1}, {"text", 0},  {"number", 10e6}, {"measure", 0},  {"late", 1},
        {"detect", 1}, {"next", 1},       {"write", 1}, {"success", 1},  {"points", 500},
    };
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(results.count(key), 1u) << key << "\n" << read_all(dir / "work" / "results.txt") << read_all(dir / "log.txt");
        EXPECT_EQ(results.find(key)->second.at(0), value) << key;
    }
    EXPECT_FALSE(fs::exists(dir / "work" / "setup.vxm")) << "a save during the set-up writes nothing";
}

}  // namespace
