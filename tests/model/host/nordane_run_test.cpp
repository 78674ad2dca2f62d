// Whole Nordane runs: the built plug-in in the real host, the simulated 6640A streaming through
// the USB simulator at 78.05 MHz / 3300 = 23,651.5 packets a second, and the host's records checked
// against closed forms computed here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <vector>

#include "nordane_harness.h"
#include "platform/dsp/pm_lowpass.h"

namespace {

constexpr double F0 = 10e6;

// The least-squares slope of n points of the phase record from `first` on: the mean fractional
// frequency over them.
double phase_slope(const SOURCE& s, int first, int n) {
  const PHASE_RECORD& r = *s.P[0];
  double st = 0, sx = 0, stt = 0, stx = 0;
  for (int i = 0; i < n; i++) {
    const double t = i * s.tau0, x = r.x[first + i] - r.x[first];
    st += t;
    sx += x;
    stt += t * t;
    stx += t * x;
  }
  return (n * stx - st * sx) / (n * stt - st * st);
}

// |H(f)|^2 of an equiripple low-pass as the stability chain designs its filters: 3 dB at the
// corner, 40 dB down from the stop frequency, 0.5 dB ripple.
class LOWPASS {
 public:
  LOWPASS(double rate, double corner, double stop) : fir(DSP_FIR_create(0)), rate(rate) {
    EXPECT_GT(DSP_FIR_PM_LPF_design(fir, rate, corner, stop, 40.0, 0.5, -1, 40, 16), 0);
  }
  ~LOWPASS() { DSP_FIR_destroy(fir); }
  double power(double f) const {
    double re = 0, im = 0;
    for (int k = 0; k < fir->n_coefficients; k++) {
      re += fir->coefficients[k] * std::cos(2 * M_PI * f * k / rate);
      im -= fir->coefficients[k] * std::sin(2 * M_PI * f * k / rate);
    }
    return re * re + im * im;
  }

 private:
  DSP_FIR* fir;
  double rate;
};

// The noise bandwidth of the stability chain at "BW Index" 2 for a phase: the band filter to
// 1500 Hz at the packet rate, then the stages decimating 6000/s by 5 (300 Hz) and by 6 (50 Hz).
// They filter I and Q, and the phase is the ratio of a noise sideband to the carrier that passed
// the same filters, so the bandwidth is the integral of |H(f) / H(0)|^2 over f > 0.
double stability_noise_bandwidth(double packet_rate) {
  const LOWPASS band(packet_rate, 1500, 2000), first(6000, 300, 480), last(1200, 50, 80);
  const auto chain = [&](double f) { return band.power(f) * first.power(f) * last.power(f); };
  const double df = 0.05;
  double sum = 0;
  for (double f = df / 2; f < 600; f += df) sum += chain(f) * df;
  return sum / chain(0);
}

}  // namespace

// Specified frequencies, the unit's clock 40 Hz off (found against the reference): a DUT at
// f (1 + y) drifts against the reference at exactly y.
TEST_F(NordaneHost, SpecifiedFrequenciesGiveThePhaseSlopeOfTheDut) {
  for (double y : {1e-8, -1e-8}) {
    SCOPED_TRACE(y);
    char scenario[256];
    std::snprintf(scenario, sizeof scenario,
                  "decimation 3300\nclock_error_hz 40\nsource 0 %.6f 0\nsource 1 %.1f 0\n", F0 * (1 + y), F0);
    plug(scenario);
    ConsoleCapture console;
    ASSERT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"},
                       {"Auto Input", "False"}, {"Auto Ref", "False"}, {"Specified Input Frequency", "10e6"},
                       {"Specified Reference Frequency", "10e6"}}));
    SOURCE& s = *first_plot();
    ASSERT_TRUE(wait_run(s, [&] { return s.P[0] != nullptr && s.P[0]->count >= 2000; }))
        << console.take();
    EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
    {
      SOURCE_LOCK hold(s);
      EXPECT_NEAR(phase_slope(s, 0, s.P[0]->count), y, 1e-12) << console.take();
    }
    close_plots();
  }
}

// Measured frequencies: the DUT steps by y after the run's gate opened, and the phase follows
// with slope y from there on (and none before).
TEST_F(NordaneHost, AStepAfterTheGateShowsAsTheSlopeAfterIt) {
  constexpr double Y = 1e-8;
  char scenario[256];
  std::snprintf(scenario, sizeof scenario, "decimation 3300\nadc_noise off\nsource 0 %.1f 0\nsource 1 %.1f 0\nstep 15 0 %.6f 0\n",
                F0, F0, F0 * (1 + Y));
  plug(scenario);
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_run(s, [&] { return s.P[0] != nullptr && s.P[0]->count >= 3000; }))
      << console.take();
  EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
  SOURCE_LOCK hold(s);
  // The gate opens about 9 s into the stream: the first 300 points (3 s) lie before the step,
  // the points from 1500 on well after it.
  const int n = s.P[0]->count;
  EXPECT_NEAR(phase_slope(s, 0, 300), 0.0, 1e-12);
  EXPECT_NEAR(phase_slope(s, 1500, n - 1500), Y, 1e-12) << console.take();
}

// Levels as the instrument reports them: a DUT at 0 dBm and a reference at -10 dBm, the lowest a
// run accepts, read their scenario's levels in the plot's attributes.
TEST_F(NordaneHost, TheReportedAmplitudesAreTheSourcesLevels) {
  plug("decimation 3300\nadc_noise off\nsource 0 10e6 0\nsource 1 10e6 -10\n");
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_run(s, [&] { return s.P[0] != nullptr && s.P[0]->count >= 100; })) << console.take();
  EXPECT_EQ(s.stop_thread(), STATE_COMPLETE) << console.take();
  SOURCE_LOCK hold(s);
  const auto level = [&](const char* name) {
    const KVAL* entry = s.attributes.find(name);
    return entry != nullptr ? std::atof(entry->str()) : 99.0;
  };
  EXPECT_NEAR(level("Input Amplitude"), 0.0, 0.5);
  EXPECT_NEAR(level("Ref Amplitude"), -10.0, 0.5);
}

// White PM of level L on the DUT alone. Its one-sided phase spectrum is S_phi = 2 * 10^(L/10)
// rad^2/Hz (L is the single-sideband level, white to the packet rate's Nyquist frequency). The
// stability channel "0-1" is ADC 0 (the DUT through the splitter) less ADC 1 (the clean
// reference), and its decimators pass a noise bandwidth B (computed from their responses, about
// 54 Hz: a little above the 50 Hz "ENBW" of their 3 dB point), so the phase difference has variance
// sigma_phi^2 = S_phi * B and the time difference sigma_x = sigma_phi / (2 pi f0). The samples
// every tau0 = 10 ms ("Output Decimation" 2) are correlated over a few lags only, so from 10 tau0
// on the Allan deviation of white PM is sqrt(3) sigma_x / tau.
TEST_F(NordaneHost, WhitePmGivesTheAllanDeviationOfItsLevel) {
  constexpr double L = -100.0;
  constexpr int POINTS = 10000;
  const double B = stability_noise_bandwidth(78.05e6 / 3300);
  const double sigma_x = std::sqrt(2 * std::pow(10, L / 10) * B) / (2 * M_PI * F0);
  plug("decimation 3300\nsource 0 10e6 0\nsource 1 10e6 0\nwhite_pm 0 -100\nseed 7\n");
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_run(s, [&] { return s.P[0] != nullptr && s.P[0]->count >= POINTS; }))
      << console.take();
  EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
  SOURCE_LOCK hold(s);
  ASSERT_DOUBLE_EQ(s.tau0, 0.01);
  s.run_deviation_steps();
  const int n = s.P[0]->count;
  EXPECT_GT(check_bins(*s.deviations.ADEV[0], n / 20, 0.05, [&](int m) { return std::sqrt(3.0) * sigma_x / (m * s.tau0); },
                       10),
            5);
}

namespace {

// A table for 23,651.5 packets a second: the undecimated segment from 200 Hz to 7 kHz, then one
// decimated by 10 from 20 Hz to 200 Hz, each below 0.66 of its output Nyquist frequency and 2.6
// times above its high-pass corner.
constexpr const char* TEST_TABLE =
    "tag Test table\n"
    "seg 200 7000 1024 1 None HP2/0.6%\n"
    "seg 20 200 1024 10 LP10/80% HP2/0.6%\n";
constexpr double PACKET_RATE = 78.05e6 / 3300;

// The mean of a column over the stage's visible bins, in dB.
double visible_mean(const FPNREC& r, int stage, int flag) {
  const double* column = r.column(stage, flag);
  double sum = 0;
  int n = 0;
  for (int j = r.first_visible[stage]; j <= r.last_visible[stage]; j++, n++) sum += column[j];
  return sum / n;
}

}  // namespace

// White PM of level L on the DUT reads L in every segment (the mean over its visible bins, 30
// averages); the AM trace stays far below.
TEST_F(NordaneHost, WhitePmReadsItsLevelInEverySegment) {
  plug("decimation 3300\nsource 0 10e6 0\nsource 1 10e6 0\nwhite_pm 0 -100\nseed 3\n");
  SOURCE* run = noise_run(TEST_TABLE, 30);
  ASSERT_NE(run, nullptr);
  SOURCE& s = *run;
  SOURCE_LOCK hold(s);
  for (int stage = 0; stage < 2; stage++) {
    SCOPED_TRACE(stage);
    EXPECT_NEAR(visible_mean(s.FPN, stage, VXL_FPN_PN), -100.0, 0.5);
    EXPECT_LT(visible_mean(s.FPN, stage, VXL_FPN_AM), -120.0);
  }
}

// A PM tone of index beta on a bin centre of the first segment, over a floor of white PM and AM:
// one PM spur of 20 log10(beta / 2) dBc at exactly that bin's offset, labelled with the offset
// rounded to 10 Hz; an AM tone of depth m: one AM spur of 20 log10(m / 2).
TEST_F(NordaneHost, ModulationTonesBecomeSpursOfTheirLevels) {
  constexpr double BETA = 1e-3, M = 3e-3;
  const double bin = PACKET_RATE / 1024;   // the first segment's bin spacing
  const double pm_hz = 17 * bin, am_hz = 23 * bin;
  char scenario[256];
  std::snprintf(scenario, sizeof scenario,
                "decimation 3300\nsource 0 10e6 0\nsource 1 10e6 0\npm_tone 0 %.9f %g\nam_tone 0 %.9f %g\n"
                "white_pm 0 -130\nwhite_am 0 -130\nseed 5\n", pm_hz,
                BETA, am_hz, M);
  plug(scenario);
  SOURCE* run = noise_run(TEST_TABLE, 30);
  ASSERT_NE(run, nullptr);
  SOURCE& s = *run;
  SOURCE_LOCK hold(s);
  auto bin_offset = [&](double hz) {
    const std::vector<double>& offsets = s.FPN.offsets[0];
    return *std::min_element(offsets.begin(), offsets.end(),
                             [&](double a, double b) { return std::fabs(a - hz) < std::fabs(b - hz); });
  };
  ASSERT_EQ(s.PN_spurs.count, 1);
  EXPECT_NEAR(s.PN_spurs.level_dBc[0], 20 * std::log10(BETA / 2), 0.3);   // -66.02 dBc
  EXPECT_EQ(s.PN_spurs.offset_Hz[0], bin_offset(pm_hz));
  EXPECT_NEAR(s.PN_spurs.offset_Hz[0], pm_hz, 1e-6);
  EXPECT_STREQ(s.PN_spurs.label[0], "390.0");   // 392.65 Hz
  ASSERT_EQ(s.AM_spurs.count, 1);
  EXPECT_NEAR(s.AM_spurs.level_dBc[0], 20 * std::log10(M / 2), 0.3);   // -56.48 dBc
  EXPECT_EQ(s.AM_spurs.offset_Hz[0], bin_offset(am_hz));
  EXPECT_STREQ(s.AM_spurs.label[0], "530.0");   // 531.24 Hz
}

namespace {

// One undecimated segment, 200 Hz to 2 kHz.
constexpr const char* ONE_SEGMENT = "tag One segment\nseg 200 2000 1024 1 None HP2/0.6%\n";

// The segment's mean PM level read from a running noise run, with the averages it had then.
struct READING {
  int averages = 0;
  double level = 0;
};

}  // namespace

// Each ADC's own white PM is uncorrelated between the two FFT channels: with suppression off the
// cross spectrum falls 5 dB per decade of averages (its magnitude as 1/sqrt(n)), from 10 to
// 1000; a common DUT noise above it reads its level within 0.5 dB after 1000.
TEST_F(NordaneHost, OwnNoiseOfTheAdcsAveragesAwayUnderCommonNoise) {
  for (const bool common : {false, true}) {
    SCOPED_TRACE(common ? "common DUT noise" : "ADC noise alone");
    plug(std::string("decimation 3300\nsource 0 10e6 0\nsource 1 10e6 0\nadc_pm -100\nseed 11\n") +
         (common ? "white_pm 0 -100\n" : ""));
    write_table(ONE_SEGMENT);
    ConsoleCapture console;
    std::map<std::string, std::string> options = {
        {"Decimation", "3300"}, {"Measure Stability", "False"}, {"Attenuate Instrument Spurs", "False"}};
    options.insert(UNTIL_STOPPED.begin(), UNTIL_STOPPED.end());
    ASSERT_TRUE(start(options));
    SOURCE& s = *first_plot();
    std::vector<READING> readings;
    for (const int wanted : {10, 1000}) {
      READING r;
      ASSERT_TRUE(wait_run(s, [&] {
        if (s.FPN.n_stages < 1 || s.FPN.averages[0] < wanted) return false;
        r = {s.FPN.averages[0], visible_mean(s.FPN, 0, VXL_FPN_PN)};
        return true;
      })) << console.take();
      readings.push_back(r);
    }
    EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
    if (common) {
      EXPECT_NEAR(readings[1].level, -100.0, 0.5);
    } else {
      const double per_decade = (readings[1].level - readings[0].level) /
                                std::log10(static_cast<double>(readings[1].averages) / readings[0].averages);
      EXPECT_NEAR(per_decade, -5.0, 1.0) << readings[0].averages << " to " << readings[1].averages;
    }
    close_plots();
  }
}

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds a run's FFT worker behind the bus clock, as a busy machine may, to the worst the pacing of
// the spur search allows (a search after a transfer, at most once in 1.5 s of the timer): after
// its first transfer the worker waits until the bus is 1.3 s on; the acquisition then waits, the
// bus standing still, until the worker has `averaged` the segments; and the worker waits again
// from 1.45 s to 3.5 s on while the bus runs ahead. Until then the spur lists stay those found
// after the first transfer.
class LATE_WORKER : public TIMER_GATE {
 public:
  LATE_WORKER(std::function<int64_t()> bus_us, std::function<bool(SOURCE&)> averaged)
      : bus_us(std::move(bus_us)), averaged(std::move(averaged)) {}

  // The run's plot, once started.
  void watch(SOURCE& s) { run = &s; }
  // Lets the threads go for good (before the run is stopped).
  void release() { released = true; }

  void pass(const char* thread) override {
    if (std::strcmp(thread, "FFT thread") == 0) {
      if (first_us < 0) first_us = bus_us();
      if (++worker_reads <= 2) return;   // the floors and the spur lists after the first transfer
      hold([&](int64_t on) { return on < 1300000 || (on >= 1450000 && on < 3500000); });
    } else if (std::strncmp(thread, "VXL acq", 7) == 0 && first_us >= 0) {
      hold([&](int64_t on) {
        SOURCE* s = run;
        if (on < 1300000) return false;
        if (s == nullptr) return true;
        SOURCE_LOCK lock(*s);
        return !averaged(*s);
      });
    }
  }

 private:
  template <class P>
  void hold(P held) {
    while (!released && held(bus_us() - first_us)) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  const std::function<int64_t()> bus_us;
  const std::function<bool(SOURCE&)> averaged;
  std::atomic<SOURCE*> run{nullptr};
  std::atomic<bool> released{false};
  std::atomic<int64_t> first_us{-1};
  std::atomic<int> worker_reads{0};
};

// The offsets and levels of a spur list.
struct LISTED {
  std::vector<double> offset, level;
};

LISTED listed(const SPUR_TABLE& spurs) {
  LISTED list;
  for (int k = 0; k < spurs.entries(); k++) {
    list.offset.push_back(spurs.offset_Hz[k]);
    list.level.push_back(spurs.level_dBc[k]);
  }
  return list;
}

// For a failure's message.
std::string text(const LISTED& list) {
  std::string text;
  for (size_t k = 0; k < list.offset.size(); k++)
    text += " " + std::to_string(list.offset[k]) + " Hz " + std::to_string(list.level[k]) + " dBc;";
  return text;
}

}  // namespace

// The demo at its own rate (78.05 MHz / 330) through the shipped table, with an AM tone of -60 dBc
// added at 16 kHz and the instrument-spur attenuation off, so every line of the cross spectrum
// stands: the first decimated segment's output runs at 23,651.5 Hz, where the tone would fold to
// 7,651.5 Hz. Each spur list holds the scenario's tone alone: the PM tone at 1 kHz, the AM tone at
// 16 kHz, no image of it. The FFT worker, which finds the lists, is held behind the bus clock.
TEST_F(NordaneHost, TheDemoWithAToneAboveTheFoldListsItsTonesAlone) {
  plug(file_text(VARNEX_SOURCE_DIR "/data/samples/nordane_scenario.txt") + "am_tone 0 16000 0.002\nseed 7\n");
  write_table(file_text(VARNEX_SOURCE_DIR "/data/Segment tables/DEFAULT_NORDANE_PN.TXT"));
  // The two segments that hold the tones and the images well averaged.
  const auto averaged = [](SOURCE& s) {
    return s.FPN.n_stages > 1 && s.FPN.averages[0] >= 20 && s.FPN.averages[1] >= 20;
  };
  LATE_WORKER late([] { return bus->now_us(); }, averaged);
  timer_gate = &late;
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Measure Stability", "False"}, {"Attenuate Instrument Spurs", "False"}}));
  SOURCE& s = *first_plot();
  late.watch(s);
  // Then the spur lists found again from them: the worker searches after a transfer once 1.5 s of
  // the bus has passed since its last search, but it may be far behind the bus. It has searched
  // since it averaged when, after the bus passed 1.5 s beyond that, it took a whole transfer;
  // a transfer (1024 packets) carries at most one frame of the second segment, so the worker has
  // when that segment gained three frames since.
  // The lists are those the run shows then.
  double averaged_at = -1;
  int frames_then = -1;
  LISTED pm, am;
  const bool reached = wait_run(s, [&] {
    if (averaged_at < 0 && averaged(s)) averaged_at = bus_seconds();
    if (averaged_at >= 0 && frames_then < 0 && bus_seconds() > averaged_at + 1.6) frames_then = s.FPN.averages[1];
    if (frames_then < 0 || s.FPN.averages[1] < frames_then + 3) return false;
    pm = listed(s.PN_spurs);
    am = listed(s.AM_spurs);
    return true;
  });
  late.release();
  EXPECT_EQ(s.stop_thread(), STATE_COMPLETE);
  ASSERT_TRUE(reached) << console.take();
  SOURCE_LOCK hold(s);
  const struct {
    const LISTED& spurs;
    double offset, level;
  } expected[] = {{pm, 1000, 20 * std::log10(0.001 / 2)}, {am, 16000, 20 * std::log10(0.002 / 2)}};
  // The lower segments have but a few averages, where the noise itself may stand out. Above them
  // it may still stand out at a place or two, some 10 dB over its mean at the averages the worker
  // happened to have when it searched (the machine's speed decides which): more than 40 dB below
  // the tones. Any other line within 40 dB of a tone (an image let through) fails.
  const double lowest = s.FPN.offsets[1][s.FPN.first_visible[1]];
  for (const auto& [spurs, offset, level] : expected) {
    SCOPED_TRACE(offset);
    std::vector<size_t> found;
    for (size_t k = 0; k < spurs.offset.size(); k++)
      if (spurs.offset[k] >= lowest && spurs.level[k] > level - 40) found.push_back(k);
    ASSERT_EQ(found.size(), 1u) << text(spurs);
    EXPECT_NEAR(spurs.offset[found[0]], offset, 0.5 * 78.05e6 / 330 / 1024);
    EXPECT_NEAR(spurs.level[found[0]], level, 1.5);
  }
}
