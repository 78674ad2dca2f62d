// The measurement attributes of a slot: turning them into the slot's working fields, and the
// derived figures (durations, age, channel labels, drawing style).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "core/app_lock.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/attribute_table.h"
#include "model/source.h"
#include "platform/dsp/frequency_text.h"

namespace {

// Typed reads: a value is taken only from an entry of the expected type.
bool read_dbl(KVSTORE<KVAL>& store, const char* name, double& out) {
  KVAL* e = store.find(name);
  if (e == nullptr || e->type != KV_DBL) return false;
  out = e->dbl_value();
  return true;
}

bool read_s32(KVSTORE<KVAL>& store, const char* name, int& out) {
  KVAL* e = store.find(name);
  if (e == nullptr || e->type != KV_S32) return false;
  out = e->num_value();
  return true;
}

bool read_bln(KVSTORE<KVAL>& store, const char* name, uint8_t& out) {
  KVAL* e = store.find(name);
  if (e == nullptr || e->type != KV_BLN) return false;
  out = e->bool_value() ? 1 : 0;
  return true;
}

const char* read_str(KVSTORE<KVAL>& store, const char* name) {
  KVAL* e = store.find(name);
  return e != nullptr && e->type == KV_STR ? e->str() : nullptr;
}

double dbl_or_zero(const KVAL* e) { return e != nullptr && e->type == KV_DBL ? e->dbl_value() : 0; }
int s32_or_zero(const KVAL* e) { return e != nullptr && e->type == KV_S32 ? e->num_value() : 0; }

static_assert(PRECISION_DIGITS_MAX == MHZ_DISPLAY_DIGITS_MAX);

// A rounding precision: the S32 value within +-PRECISION_DIGITS_MAX (so that negating it is
// safe and the legend never asks for more decimals than a display has), 0 for another type,
// `missing` when the entry is absent.
int precision_or(const KVAL* e, int missing) {
  if (e == nullptr) return missing;
  return std::clamp(s32_or_zero(e), -PRECISION_DIGITS_MAX, PRECISION_DIGITS_MAX);
}

bool read_precision(KVSTORE<KVAL>& store, const char* name, int& out) {
  KVAL* e = store.find(name);
  if (e == nullptr || e->type != KV_S32) return false;
  out = precision_or(e, 0);
  return true;
}

// The cross-ID table: one index per "Cross ID" text, handed out 1, 2, 3, ... and never reused
// while the program runs. Guarded by app_lock.
struct NAME_LESS {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
std::map<std::string, int, NAME_LESS> cross_id_table;
int cross_id_counter = 0;

int cross_id_index(const char* text) {
  std::lock_guard app(app_lock);
  auto [it, added] = cross_id_table.try_emplace(text, cross_id_counter + 1);
  if (added) cross_id_counter = it->second;
  return it->second;
}

// The channel number of a "Channel" text written "Ch %d": the first number in the text.
bool parse_channel(const char* text, int& out) {
  const char* p = text;
  while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p))) p++;
  if (*p == '\0') return false;
  char* end = nullptr;
  long n = std::strtol(p, &end, 10);
  if (n < 0 || n >= MAX_SOURCES) return false;
  out = static_cast<int>(n);
  return true;
}

// Copies the first whitespace-delimited word of text (at most size - 1 characters).
void copy_word(const char* text, char* out, size_t size) {
  while (std::isspace(static_cast<unsigned char>(*text))) text++;
  size_t n = 0;
  while (text[n] != '\0' && !std::isspace(static_cast<unsigned char>(text[n])) && n + 1 < size) {
    out[n] = text[n];
    n++;
  }
  out[n] = '\0';
}

void clamp_magnitude(double& v, double smallest) {
  if (std::fabs(v) < smallest) v = v < 0 ? -smallest : smallest;
}

constexpr double SECONDS_PER_DAY = 86400.0;

}  // namespace

void SOURCE::apply_attributes(bool derive_length) {
  SOURCE_LOCK hold(*this);

  if (!attributes.find("Max Sigma")) attributes.adddbl("Max Sigma", nullptr, MAX_SIGMA_DEFAULT_TEXT, ATTR_ID_GRAPH_LIMIT, 0);
  if (!attributes.find("Min Sigma")) attributes.adddbl("Min Sigma", nullptr, MIN_SIGMA_DEFAULT_TEXT, ATTR_ID_GRAPH_LIMIT, 0);
  if (!attributes.find("Max Tau (s)")) attributes.adddbl("Max Tau (s)", nullptr, MAX_TAU_DEFAULT_TEXT, ATTR_ID_GRAPH_LIMIT, 0);
  if (!attributes.find("Min Tau (s)")) attributes.adddbl("Min Tau (s)", nullptr, MIN_TAU_DEFAULT_TEXT, ATTR_ID_GRAPH_LIMIT, 0);
  if (!attributes.find("Autoscale Deviation")) attributes.addbool("Autoscale Deviation", nullptr, "True", ATTR_ID_GRAPH_LIMIT, 0);

  unwrapped = 0;
  no_input_stats = no_ref_stats = 0;

  read_dbl(attributes, "FRQ Max Scale", frq_max_scale);
  read_dbl(attributes, "FRQ Min Scale", frq_min_scale);
  read_dbl(attributes, "FRQ Max Offset", frq_max_offset);
  read_dbl(attributes, "FRQ Min Offset", frq_min_offset);
  read_dbl(attributes, "L(f) Max Scale", lf_max_scale);
  read_dbl(attributes, "L(f) Min Scale", lf_min_scale);
  read_dbl(attributes, "PN Max Offset", pn_max_offset);
  read_dbl(attributes, "PN Min Offset", pn_min_offset);
  read_dbl(attributes, "Max Sigma", max_sigma);
  read_dbl(attributes, "Min Sigma", min_sigma);
  read_dbl(attributes, "Max Tau (s)", max_tau);
  read_dbl(attributes, "Min Tau (s)", min_tau);
  read_dbl(attributes, "Spur Min Hz", spur_min_hz);
  read_dbl(attributes, "Sample Interval", tau0);
  read_bln(attributes, "Auto DUT", auto_dut);
  read_dbl(attributes, "ADC Clock", adc_clock);
  read_s32(attributes, "Bin Density", bin_density);
  read_s32(attributes, "Bin Threshold", bin_threshold);
  read_s32(attributes, "Trace History", trace_history);
  // A history below one window (missing from a file, or edited to 0) is one window; one beyond
  // the largest the properties take is that largest.
  trace_history = std::clamp(trace_history, 1, std::atoi(TRACE_HISTORY_MAX_TEXT));
  read_dbl(attributes, "MJD", mjd);
  uint8_t flag = 0;
  if (read_bln(attributes, "Unwrapped", flag)) unwrapped = flag;
  read_bln(attributes, "Autoscale Noise", autoscale_noise);
  read_bln(attributes, "Autoscale Deviation", autoscale_deviation);
  read_s32(attributes, "Stop Condition", stop_condition);
  read_s32(attributes, "Driver version", driver_version);

  if (const char* text = read_str(attributes, "Channel")) parse_channel(text, channel);

  const char* cross_text = read_str(attributes, "Cross ID");
  if (cross_text == nullptr) {
    cross_id = 0;
  } else if (cross_text[0] != '\0' && cross_id == 0) {
    int index = cross_id_index(cross_text);
    VX_debug_printf("   VX: XID index %d assigned to channel %d (0x%p)\n", index, channel, static_cast<void*>(this));
    cross_id = index;
    is_cross = channel == 0 && n_records == 2;
    is_second = channel == 1;
  }

  is_nordane_kelvanto = is_calvaro = is_92xx = 0;
  if (const char* instrument = read_str(attributes, "Instrument")) {
    is_nordane_kelvanto = std::strstr(instrument, "Nordane 6640A") || std::strstr(instrument, "Kelvanto 4470A");
    is_calvaro = std::strstr(instrument, "Calvaro") || std::strstr(instrument, "77300A");
    is_92xx = std::strstr(instrument, "9208A") || std::strstr(instrument, "9206A") || std::strstr(instrument, "9204A");
  }

  double input = 0;
  if (read_dbl(attributes, "Input Freq", input) && input > 0) {
    uint8_t estimated = 0;
    int precision = 0;
    if (read_bln(attributes, "Input Estimated", estimated) && estimated) {
      input_digits = read_precision(attributes, "Input Precision", precision) ? -precision : 1;
    } else {
      input_digits = 0;
    }
    double correction = 0;
    double reference = 0;
    if (read_dbl(attributes, "Ref Freq", reference) && reference > 0) {
      uint8_t ref_estimated = 0;
      if (read_bln(attributes, "Ref Estimated", ref_estimated) && ref_estimated) {
        int v = precision_or(attributes.find("Ref Precision"), 3);
        correction = (reference - MHz_display_estimate(reference, v, nullptr, 0)) * input / reference;
        VX_debug_printf("   VX: Reference-rounding correction = %+.16lf, p=%d\n", correction, v);
        VX_debug_printf("   VX: Corrected input = %.16lf Hz\n", input - correction);
        ref_digits = -v;
      } else if (read_precision(attributes, "Ref Precision", precision)) {
        ref_digits = -precision;
      }
    }
    set_input_frequency(input - correction);
  }

  trace_window = 0;
  if (trace_history > 0 && tau0 > 0) {
    if (derive_length && P[0] == nullptr) {
      KVAL* type = attributes.find("Duration Type");
      KVAL* duration = attributes.find("Duration");
      if (type != nullptr && duration != nullptr) {
        record_length = record_length_for_duration(dbl_or_zero(duration), s32_or_zero(type), tau0, trace_history);
      }
    }
    trace_window = record_length / trace_history;
  }

  if (const char* stability = read_str(attributes, "Stability Ch")) {
    char text[512];
    std::snprintf(text, sizeof(text), "%s", stability);
    int n_stability = 1;
    stability_channels[1][0] = '\0';
    if (char* dash = std::strchr(text, '-')) {
      copy_word(dash + 1, stability_channels[1], STABILITY_CHANNEL_SIZE);
      n_stability = 2;
      *dash = '\0';
    }
    copy_word(text, stability_channels[0], STABILITY_CHANNEL_SIZE);
    char label[STABILITY_CHANNEL_SIZE];
    if (!attributes.find("Source A")) {
      attributes.addstr("Source A", nullptr, channel_label(stability_channels[0], label, sizeof(label)),
                        ATTR_ID_SOURCE_LABEL, 0);
    }
    if (!attributes.find("Source B")) {
      attributes.addstr("Source B", nullptr, channel_label(stability_channels[1], label, sizeof(label)),
                        ATTR_ID_SOURCE_LABEL, 0);
    }

    if (KVAL* ref = attributes.find("Ref Ch")) {
      int ref_channels[2] = {-1, -1};
      const char* p = ref->str();
      for (int i = 0; i < 2; i++) {
        int used = 0;
        if (std::sscanf(p, "%d%n", &ref_channels[i], &used) != 1) break;
        VX_debug_printf("   VX: Ref ch = %d\n", ref_channels[i]);
        p += used;
        if (*p != ',') break;
        p++;
      }
      bool any_ref_entry = ref_channels[0] != -1 || ref_channels[1] != -1;
      int inputs = 0;
      int refs = 0;
      for (int i = 0; i < n_stability; i++) {
        int ch = std::atoi(stability_channels[i]);
        VX_debug_printf("   VX %d: Stab ch = %d\n", i, ch);
        if (any_ref_entry && (ch == ref_channels[0] || ch == ref_channels[1])) {
          refs++;
        } else {
          inputs++;
        }
      }
      no_ref_stats = refs == 0;
      no_input_stats = inputs == 0;
      VX_debug_printf("   VX: Freq stats are %s (in=%d, ref=%d)\n", no_ref_stats || no_input_stats ? "invalid" : "valid",
                      inputs, refs);
    }
  }

  phase_scale = freq_scale = frac_freq_scale = timestamp_scale = 1.0;
  KVAL* scale = attributes.find("Scale Factor");
  KVAL* data_type = attributes.find("Data Type");
  if (scale != nullptr && data_type != nullptr) {
    int k = data_type->type == KV_S32 ? data_type->num_value() : data_type->type == KV_BLN ? data_type->bool_value() : 0;
    double factor = scale->dbl_value();
    switch (k) {
      case 0: phase_scale = factor; break;
      case 1: freq_scale = factor; break;
      case 2: frac_freq_scale = factor; break;
      case 3: timestamp_scale = factor; break;
      default: break;
    }
    if (k >= 1 && k <= 3) unwrapped = 1;
  }

  KVAL* converter = attributes.find("Ext Converter");
  KVAL* ext_lo = attributes.find("Ext LO");
  KVAL* ext_n = attributes.find("Ext N");
  if (converter != nullptr && ext_lo != nullptr && ext_n != nullptr) {
    int c = s32_or_zero(converter);
    if (c == 0 || c == 3) attributes.update(ext_lo, "0");
    if (c == 0 || c == 1 || c == 2) attributes.update(ext_n, "1");
  }

  clamp_magnitude(pn_min_offset, 1e-5);
  clamp_magnitude(pn_max_offset, 1e-5);
  if (min_tau < 1e-9) min_tau = 1e-9;
  if (max_tau > 1e9 || std::isnan(max_tau)) max_tau = 1e9;
}

void SOURCE::set_input_frequency(double hz) {
  input_freq = nominal_freq = hz;
  if (input_digits != 0) {
    int digits = precision_or(attributes.find("Input Precision"), 3);
    char text[64];
    nominal_freq = MHz_display_estimate(input_freq, digits, text, sizeof(text));
    VX_debug_printf("      VX: Rounded %lf to %lf (%s), %d digit(s)\n", input_freq, nominal_freq, text, digits);
  }
  KVAL* input = attributes.find("Input Freq");
  if (input != nullptr && (input->type != KV_DBL || input->dbl_value() < 1e-30)) {
    VX_debug_printf("!!!!!!!!!!!!!!!!!!! BUG CHECK: %s %d\n", __FILE__, __LINE__);
    input->set_dbl(input_freq);
  }
  for (int i = 0; i < n_records && i < 2; i++) {
    if (P[i] != nullptr) P[i]->set_freq(input_freq, nominal_freq);
  }
}

std::atomic<LEGEND_FLAGS_SINK> legend_flags_sink{nullptr};

void SOURCE::sync_legend_flags() {
  if (LEGEND_FLAGS_SINK sink = legend_flags_sink.load()) sink(attributes);
}

bool SOURCE::set_mjd(double mjd_value) {
  KVAL* e = attributes.find("MJD");
  if (e == nullptr) {
    e = attributes.adddbl("MJD", nullptr, nullptr, ATTR_ID_MJD, 0);
    if (e == nullptr) return false;
    sync_legend_flags();
  }
  mjd = mjd_value;
  return e->set_dbl(mjd_value);
}

char* SOURCE::channel_label(const char* text, char* out, int size) {
  std::memset(out, 0, size);
  int n = -1;
  const char* label = text;
  if (std::sscanf(text, "%d", &n) == 1 && n >= 0 && n <= 5) {
    char name[16];
    std::snprintf(name, sizeof(name), "Ch %d Label", n);
    if (KVAL* e = attributes.find(name)) label = e->str();
  }
  std::snprintf(out, size, "%s", label);
  return out;
}

double SOURCE::duration_seconds() {
  KVAL* type = attributes.find("Duration Type");
  KVAL* duration = attributes.find("Duration");
  if (type == nullptr || duration == nullptr) return 0;
  double d = dbl_or_zero(duration);
  switch (s32_or_zero(type)) {
    case 0: return d * tau0;
    case 1: return d;
    case 2: return d * 60;
    case 3: return d * 3600;
    case 4: return d * SECONDS_PER_DAY;
    case 5: return d * 1e-6;
    default: return 0;
  }
}

double SOURCE::age_seconds() {
  KVAL* e = attributes.find("MJD");
  if (e == nullptr) return 0;
  auto to_us = [](double mjd_value) { return std::llround(mjd_value * SECONDS_PER_DAY * 1e6); };
  return static_cast<double>(to_us(mjd_now(nullptr)) - to_us(dbl_or_zero(e))) * 1e-6;
}

double SOURCE::elapsed_seconds() {
  if (owner->state == STATE_AWAITING_TRIGGER) return 0;
  double s;
  if (P[0] != nullptr) {
    s = P[0]->count * P[0]->t0;
  } else if (owner->command == CMD_ACQUIRE) {
    s = age_seconds();
  } else {
    s = duration_seconds();
  }
  return s < 0 ? 0 : s;
}

bool SOURCE::record_actual_duration() {
  KVAL* type = attributes.find("Duration Type");
  KVAL* duration = attributes.find("Duration");
  if (type == nullptr || duration == nullptr) return false;
  if (s32_or_zero(type) != 5) {
    if (!attributes.find("$orig_duration_type") && !attributes.find("$orig_duration")) {
      char text[32];
      std::snprintf(text, sizeof(text), "%d", s32_or_zero(type));
      attributes.addnum("$orig_duration_type", nullptr, text, 0, 0);
      attributes.adddbl("$orig_duration", nullptr, duration->str(), 0, 0);
    }
  }
  type->set_num(5);
  double span_us = P[0] != nullptr ? P[0]->count * P[0]->t0 * 1e6 : age_seconds() * 1e6;
  return duration->set_dbl(span_us);
}
