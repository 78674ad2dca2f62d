#include "render/plot/trace_preparation.h"

#include "render/plot/deviation_traces.h"

#include "core/number_helpers.h"
#include "core/reporting.h"
#include "model/phase_record.h"
#include "model/view_letters.h"
#include "render/plot/plot_slots.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Counts above the tables' bounds come from files or plug-ins; each is reported once while it
// lasts, and the lists take only what the tables hold.
struct COUNT_WARNINGS {
  bool pm_spurs, am_spurs, pm_floor, am_floor;
};
COUNT_WARNINGS count_warned[MAX_SOURCES];

void check_count(bool& warned, int64_t count, int limit, const char* what)
{
  if (count > limit) {
    if (!warned) {
      VX_warning_printf("%s count %lld exceeds %d; only %d are used", what, static_cast<long long>(count), limit,
                        limit);
    }
    warned = true;
  } else {
    warned = false;
  }
}

double attribute_double(SOURCE& s, const char* name)
{
  const KVAL* e = s.attributes.find(name);
  return e != nullptr && e->type == KV_DBL ? e->dbl_value() : 0;
}

bool attribute_true(SOURCE& s, const char* name)
{
  const KVAL* e = s.attributes.find(name);
  return e != nullptr && e->bool_value();
}

const char* attribute_text(SOURCE& s, const char* name)
{
  const KVAL* e = s.attributes.find(name);
  return e != nullptr && e->type == KV_STR ? e->str() : nullptr;
}

// Drawing style bits of a plot: settings of the view, then the words of its "Trace" caption.
unsigned plot_trace_style(SOURCE& s, int view)
{
  unsigned style = STYLE_SOLID;
  if ((INI_trace_thickness & static_cast<uint32_t>(measurement_flag(view))) != 0) {
    style |= STYLE_HEAVY;
  }
  if (INI_tick_marks != 0) {
    style |= STYLE_MARK_POINTS;
  }
  if (INI_interp != 0 && measurement_family(view) == FAMILY_DEVIATION && view != 'M') {
    style |= STYLE_INTERPOLATE;
  }
  const char* caption = attribute_text(s, "Trace");
  if (caption == nullptr) {
    return style;
  }
  char lower[128] = {};
  for (int i = 0; i < 127 && caption[i] != '\0'; ++i) {
    lower[i] = static_cast<char>(caption[i] >= 'A' && caption[i] <= 'Z' ? caption[i] - 'A' + 'a' : caption[i]);
  }
  if (std::strstr(lower, "broken trace") != nullptr) {
    style = (style & ~STYLE_SOLID) | STYLE_HATCHED;
  }
  if (std::strstr(lower, "dash trace") != nullptr || std::strstr(lower, "dashed trace") != nullptr) {
    style = (style & ~STYLE_SOLID) | STYLE_DASHED;
  }
  if (std::strstr(lower, "thick trace") != nullptr) {
    style |= STYLE_HEAVY;
  }
  if (std::strstr(lower, "light trace") != nullptr) {
    style |= STYLE_LIGHT;
  }
  if (std::strstr(lower, "thin trace") != nullptr) {
    style &= ~STYLE_HEAVY;
  }
  if (std::strstr(lower, "no floor") != nullptr) {
    style |= STYLE_NO_FLOOR;
  }
  if (std::strstr(lower, "no sec") != nullptr) {
    style |= STYLE_NO_SEC;
  }
  return style;
}

int noise_flags_of(const SOURCE& s)
{
  if (s.FPN.n_stages <= 0) {
    return 0;
  }
  int flags = 0;
  if ((s.FPN.flags & FPN_RAW_FRQ) != 0) {
    flags |= NOISE_SPECTRUM;
  }
  if ((s.FPN.flags & FPN_AM) != 0) {
    flags |= NOISE_AM;
  }
  if ((s.FPN.flags & FPN_PM) != 0) {
    flags |= NOISE_PM;
  }
  // A stage's floor column holds the imaginary part of the cross spectrum.
  if ((s.FPN.flags & FPN_PM_FLOOR) != 0) {
    flags |= NOISE_IMAG_PM;
  }
  if ((s.FPN.flags & FPN_AM_FLOOR) != 0) {
    flags |= NOISE_IMAG_AM;
  }
  return flags;
}

bool family_matches(int letter, int family) { return letter != '0' && measurement_family(letter) == family; }

// Copies a stage's visible column with the gain added and runs the noise averaging over it.
double* gained_stage_copy(const PLOT_TRACES* t, NOISE_GROUP& group, const NOISE_SETTINGS& settings,
                          const double* offsets, const double* column, int n, ARENA& arena)
{
  double* copy = frame_array<double>(arena, n);
  if (copy == nullptr || !frame_room(arena, int64_t{n} * 8 + 8)) {
    frame_arena_exhausted = true;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    copy[i] = column[i] + group.gain;
  }
  average_noise_trace(t->noise, group, settings, offsets, column, copy, n, arena);
  return copy;
}

// The raw column of the view: PM in view P, AM in view A.
int raw_column_flag(int view) { return view == 'P' ? FPN_RAW_PM : FPN_RAW_AM; }

// Arena arrays of count + 1 values for every raw channel of the plot when the raw-channel
// traces are shown in a noise view. False when the arena runs out.
bool allocate_raw_traces(const SOURCE& s, PLOT_TRACES* t, int count, ARENA& arena, const FRAME_VIEW& fv)
{
  t->raw_values = nullptr;
  t->n_raw_channels = 0;
  const int channels = s.FPN.n_raw_channels;
  if (INI_show_raw_opts == 0 || !is_noise_view(fv.view) || channels <= 0 ||
      (s.FPN.flags & raw_column_flag(fv.view)) == 0) {
    return true;
  }
  t->raw_values = frame_array<double*>(arena, channels);
  if (t->raw_values == nullptr) {
    return false;
  }
  for (int c = 0; c < channels; ++c) {
    t->raw_values[c] = frame_array<double>(arena, count + 1);
    if (t->raw_values[c] == nullptr) {
      return false;
    }
  }
  t->n_raw_channels = channels;
  return true;
}

// Appends a stage's clipped range of every raw channel, gain added, at the given position of the
// concatenated trace.
void copy_raw_stage(const SOURCE& s, PLOT_TRACES* t, int stage, int first, int count, int at, const FRAME_VIEW& fv)
{
  const double gain = fv.view == 'P' ? t->XPN.gain : t->XAM.gain;
  for (int c = 0; c < t->n_raw_channels; ++c) {
    const double* column = s.FPN.raw_column(stage, c, raw_column_flag(fv.view));
    double* out = t->raw_values[c] + at;
    for (int k = 0; k < count; ++k) {
      out[k] = column != nullptr ? column[first + k] + gain : DBL_MAX;
    }
  }
}

// Spur and floor lists, stages in offset order with gains, and the concatenated traces.
bool prepare_noise(PLOT_STATE* ps, SOURCE& s, PLOT_TRACES* t, int slot, ARENA& arena, const FRAME_VIEW& fv)
{
  FPNREC& fpn = s.FPN;
  const NOISE_SETTINGS settings = frame_noise_settings(fv);
  COUNT_WARNINGS& warned = count_warned[slot];

  check_count(warned.pm_spurs, s.PN_spurs.count, MAX_PAM_SPUR_ENTRIES, "PM spur");
  check_count(warned.am_spurs, s.AM_spurs.count, MAX_PAM_SPUR_ENTRIES, "AM spur");
  check_count(warned.pm_floor, std::llabs(static_cast<long long>(s.PN_floor.count)), MAX_PAM_FLOOR_ENTRIES,
              "PM floor");
  check_count(warned.am_floor, std::llabs(static_cast<long long>(s.AM_floor.count)), MAX_PAM_FLOOR_ENTRIES,
              "AM floor");
  build_spur_list(t->XPN, s.PN_spurs, s.pn_max_offset, t->spur_min_hz);
  build_spur_list(t->XAM, s.AM_spurs, s.pn_max_offset, t->spur_min_hz);
  build_floor_list(t->XPN, s.PN_floor);
  build_floor_list(t->XAM, s.AM_floor);

  t->imag_shown = INI_show_imag && ((fv.view == 'P' && (t->noise_flags & NOISE_IMAG_PM) != 0) ||
                                    (fv.view == 'A' && (t->noise_flags & NOISE_IMAG_AM) != 0));
  t->show_slopes = INI_show_slopes && !fv.shift_held;
  t->show_segments = INI_show_segs != 0 && t->display_position == INI_selected_source;
  t->noise.imaginary_shown = t->imag_shown;
  t->noise.is_calvaro = s.is_calvaro != 0;
  t->noise.jitter_ref_freq = t->jitter_ref_freq;
  t->noise.autoscale_noise = s.autoscale_noise != 0;

  const int n_stages = std::max(fpn.n_stages, 0);
  t->n_stages = 0;
  t->stages = frame_array<NOISE_STAGE_VIEW>(arena, n_stages + 1);
  t->FPN_base = frame_array<int>(arena, n_stages + 1);
  t->FPN_cnt = frame_array<int>(arena, n_stages + 1);
  if (t->stages == nullptr || t->FPN_base == nullptr || t->FPN_cnt == nullptr) {
    return false;
  }
  t->total_bins = 0;
  for (int st = 0; st < n_stages; ++st) {
    int base = 0;
    int count = 0;
    if (!s.PN_stage_visible_range(st, &base, &count, nullptr, !t->show_slopes)) {
      continue;
    }
    NOISE_STAGE_VIEW& v = t->stages[t->n_stages++];
    v = {};
    v.stage = st;
    v.enabled = fpn.updated[st] != 0;
    v.first_offset = fpn.offsets[st].data() + base;
    v.lowest_offset = count > 0 ? v.first_offset[0] : 0;
    v.highest_offset = count > 0 ? v.first_offset[count - 1] : 0;
    v.averages = st < static_cast<int>(fpn.averages.size()) ? fpn.averages[st] : 0;
    t->FPN_base[st] = base;
    t->FPN_cnt[st] = count;
    t->total_bins += count;
  }
  // Few stages: a plain insertion sort by first visible offset.
  for (int i = 1; i < t->n_stages; ++i) {
    for (int j = i; j > 0 && *t->stages[j].first_offset < *t->stages[j - 1].first_offset; --j) {
      std::swap(t->stages[j], t->stages[j - 1]);
    }
  }
  const bool pm = (t->noise_flags & NOISE_PM) != 0;
  const bool am = (t->noise_flags & NOISE_AM) != 0;
  // With the imaginary part shown, the view's trace comes from the floor columns.
  const int pm_column = t->imag_shown && fv.view == 'P' ? FPN_PM_FLOOR : FPN_PM;
  const int am_column = t->imag_shown && fv.view == 'A' ? FPN_AM_FLOOR : FPN_AM;
  for (int i = 0; i < t->n_stages; ++i) {
    NOISE_STAGE_VIEW& v = t->stages[i];
    const int base = t->FPN_base[v.stage];
    const int n = t->FPN_cnt[v.stage];
    const double* offsets = fpn.offsets[v.stage].data() + base;
    const double* pm_source = pm ? fpn.column(v.stage, pm_column) : nullptr;
    const double* am_source = am ? fpn.column(v.stage, am_column) : nullptr;
    if (pm_source != nullptr) {
      v.pm = gained_stage_copy(t, t->XPN, settings, offsets, pm_source + base, n, arena);
      if (v.pm == nullptr) {
        return false;
      }
    }
    if (am_source != nullptr) {
      v.am = gained_stage_copy(t, t->XAM, settings, offsets, am_source + base, n, arena);
      if (v.am == nullptr) {
        return false;
      }
    }
  }

  const int total = t->total_bins;
  double* offsets = frame_array<double>(arena, total + 1);
  double* pm_values = frame_array<double>(arena, total + 1);
  double* am_values = frame_array<double>(arena, total + 1);
  uint32_t* colours = frame_array<uint32_t>(arena, total + 1);
  if (offsets == nullptr || pm_values == nullptr || am_values == nullptr || colours == nullptr) {
    return false;
  }
  if (!allocate_raw_traces(s, t, total, arena, fv)) {
    return false;
  }
  int n_points = 0;
  const bool stage_colours = t->show_slopes || t->show_segments;
  for (int i = 0; i < t->n_stages; ++i) {
    const NOISE_STAGE_VIEW& v = t->stages[i];
    int stage_base = 0;
    int stage_n = 0;
    if (!s.PN_stage_visible_range(v.stage, &stage_base, &stage_n, nullptr, true)) {
      continue;
    }
    const int src_base = stage_base - t->FPN_base[v.stage];
    // The clipped range lies inside the range the stage copy was made of.
    if (src_base < 0 || src_base + stage_n > t->FPN_cnt[v.stage] || n_points + stage_n > total) {
      continue;
    }
    const double* stage_offsets = fpn.offsets[v.stage].data() + stage_base;
    const uint32_t colour = stage_colours ? ps->colors[PC_TRACE_1 + v.stage % 8] : t->color;
    for (int k = 0; k < stage_n; ++k) {
      offsets[n_points] = stage_offsets[k];
      pm_values[n_points] = v.pm != nullptr ? v.pm[src_base + k] : DBL_MAX;
      am_values[n_points] = v.am != nullptr ? v.am[src_base + k] : DBL_MAX;
      colours[n_points] = colour;
      ++n_points;
    }
    copy_raw_stage(s, t, v.stage, stage_base, stage_n, n_points - stage_n, fv);
  }
  t->XPN.point_offset = t->XAM.point_offset = offsets;
  t->XPN.point_value = pm_values;
  t->XAM.point_value = am_values;
  t->XPN.point_color = t->XAM.point_color = colours;
  t->XPN.n_points = pm ? n_points : 0;
  t->XAM.n_points = am ? n_points : 0;
  t->XPN.present = pm;
  t->XAM.present = am;
  return true;
}

void clamp_decades(PLOT_TRACES* t)
{
  t->x_lo_decade = std::max(t->x_lo_decade, -9);
  t->y_lo_decade = std::max(t->y_lo_decade, -9);
  t->x_hi_decade = std::min(t->x_hi_decade, 9);
  t->y_hi_decade = std::min(t->y_hi_decade, 9);
}

void prepare_noise_view(SOURCE& s, PLOT_TRACES* t)
{
  t->history = 0;
  t->x_lo_decade = std::max(decade_floor(s.pn_min_offset, -4), -4);
  t->x_hi_decade = std::min(decade_floor(s.pn_max_offset - 0.001, 7) + 1, 8);
  t->y_min = s.lf_min_scale;
  t->y_max = s.lf_max_scale;
  if (t->show_slopes) {
    t->y_min = -300;
    t->y_max = 0;
    t->x_lo_decade = -3;
  } else if (INI_show_segs != 0) {
    const double top = std::round(t->y_max + (t->y_max - t->y_min) / 4);
    t->y_max = std::trunc(top / 10) * 10;
  }
  t->noise.noise_lo_decade = t->x_lo_decade;
  t->noise.noise_hi_decade = t->x_hi_decade;
}

void prepare_spectrum_view(SOURCE& s, PLOT_TRACES* t)
{
  t->history = 0;
  t->x_min = s.frq_min_offset;
  t->x_max = s.frq_max_offset;
  t->y_min = s.frq_min_scale;
  t->y_max = s.frq_max_scale;
  if (t->spectrum_shown) {
    for (int st = 0; st < s.FPN.n_stages; ++st) {
      if (s.FPN.updated[st] != 0 && s.FPN.n_points[st] > 0) {
        t->has_spectrum = true;
      }
    }
  }
}

void prepare_deviation_view(SOURCE& s, PLOT_TRACES* t)
{
  t->history = s.deviations.trace_history();
  if (t->history < 1 || s.deviations.ADEV.empty()) {
    return;
  }
  if (t->autoscale_deviation) {
    t->x_lo_decade = t->y_lo_decade = DECADE_UNSET_LO;
    t->x_hi_decade = t->y_hi_decade = DECADE_UNSET_HI;
  } else {
    t->x_lo_decade = decade_floor(s.min_tau, -9);
    t->x_hi_decade = decade_floor(s.max_tau - 0.001, 8) + 1;
    t->y_lo_decade = decade_floor(s.min_sigma, -9);
    t->y_hi_decade = decade_floor(s.max_sigma * 0.99, 8) + 1;
    clamp_decades(t);
  }
}

// The plot's deviation trace of the view from its trace windows; a cross ADEV shown brings the
// ADEVs of its two records as component traces. False when the arena runs out.
bool build_deviation_traces(PLOT_STATE* ps, SOURCE& s, PLOT_TRACES* t, int view, ARENA& arena)
{
  DEVIATION_TABLES& d = s.deviations;
  const int current = d.window_index;
  t->n_dev_traces = 1;
  switch (view) {
  case 'M': return build_xdev_trace(t, t->dev[0], d.MTIE, current, arena);
  case 'h': return build_xdev_trace(t, t->dev[0], d.HDEV, current, arena);
  case 'm': return build_xdev_trace(t, t->dev[0], d.MDEV, current, arena);
  case 't': return build_xdev_trace(t, t->dev[0], d.TDEV, current, arena);
  default: break;
  }
  if (!t->is_cross || !INI_show_cross_xDEV || d.XADEV.empty()) {
    return build_xdev_trace(t, t->dev[0], d.ADEV, current, arena);
  }
  t->n_dev_traces = 3;
  t->cross_trace = true;
  ps->cross_adev_shown = true;
  return build_xdev_trace(t, t->dev[0], d.XADEV, current, arena) &&
         build_xdev_trace(t, t->dev[1], d.ADEV, current, arena) &&
         build_xdev_trace(t, t->dev[2], d.ADEV2, current, arena);
}

// Registers a plot that compares two named sources with the N-cornered hat.
void register_hat_pair(PLOT_STATE* ps, SOURCE& s, PLOT_TRACES* t)
{
  const XDEV_TRACE_SET& set = t->dev[0];
  if (set.n_windows < 1 || set.count == nullptr || set.count[set.current] < 1) {
    return;
  }
  const char* a = attribute_text(s, "Source A");
  const char* b = attribute_text(s, "Source B");
  if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') {
    return;
  }
  if (ps->hat_tau0 < 0) {
    ps->hat_tau0 = s.tau0;
    ps->hat_bin_density = s.bin_density;
  }
  if (s.tau0 != ps->hat_tau0 || s.bin_density != ps->hat_bin_density) {
    return;
  }
  int ia = ps->hat_sources.find(a);
  if (ia < 0) {
    ia = ps->hat_sources.add(a);
  }
  int ib = ps->hat_sources.find(b);
  if (ib < 0) {
    ib = ps->hat_sources.add(b);
  }
  if (ia < 0 || ib < 0 || ia >= MAX_SOURCES || ib >= MAX_SOURCES) {
    return;
  }
  const int n = std::min(set.count[set.current], MAX_HAT_POINTS);
  const double* tau = set.tau[set.current];
  char label[HAT_LABEL_SIZE];
  const int index[2] = {ia, ib};
  for (int k = 0; k < 2; ++k) {
    HAT_SOURCE& h = ps->hat_sources[index[k]];
    h.display_option = t->autoscale_deviation;
    std::copy(tau, tau + n, h.tau);
    s.channel_label(s.stability_channels[k], label, HAT_LABEL_SIZE);
    std::snprintf(h.label, sizeof h.label, "%s", label);
  }
  ps->hat_pairs[ia][ib] = t;
  ps->hat_pairs[ib][ia] = t;
  ++ps->hat_pair_count;
  ps->hat_points = std::min(ps->hat_points, n);
}

void prepare_linear_view(PLOT_STATE* ps, SOURCE& s, PLOT_TRACES* t, int position, bool& failed,
                         const FRAME_VIEW& fv)
{
  if (!s.has_phase_data()) {
    return;
  }
  t->history = 1;
  const PHASE_RECORD& r = *s.P[0];
  const LIN_SOURCE src = lin_source(r, fv.view, s.nominal_freq);
  LIN_TRACE& L = t->LIN;
  L.n = std::max(src.n, 0);
  if (L.n == 0) {
    return;
  }
  L.first_value = src.y[0] * src.scale;
  const double shift = ps->zero_based ? L.first_value : 0.0;
  L.x_first = src.x[0];
  L.x_last = src.x[L.n - 1];
  if (L.n <= LIN_ENVELOPE_POINTS) {
    if (!grow_render_buffers(t, L.n)) {
      failed = true;
      return;
    }
    double* x = t->render_buffer[0];
    double* y = t->render_buffer[1];
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    for (int i = 0; i < L.n; ++i) {
      x[i] = src.x[i];
      const double v = src.y[i] * src.scale - shift;
      y[i] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    L.x = x;
    L.y = y;
    L.y_min = lo;
    L.y_max = hi;
  } else {
    long_trace_extremes(ps, t, s, fv.view, L.y_min, L.y_max);
  }
  if (L.y_min == L.y_max) {
    L.y_min -= 1e-6;
    L.y_max += 1e-6;
  }
  // The plot's extents, which the axis ranges take for every view.
  t->x_min = L.x_first;
  t->x_max = L.x_last;
  t->y_min = L.y_min;
  t->y_max = L.y_max;
  if (family_matches(ps->zoom_view, fv.family)) {
    L.vx0 = lin_index_of(src.x, L.n, ps->zoom.x0);
    L.vx1 = lin_index_of(src.x, L.n, ps->zoom.x1);
  } else {
    L.vx0 = 0;
    L.vx1 = L.n - 1;
  }
  if (family_matches(ps->select_view, fv.family) && INI_linear_resid == 0) {
    L.sx0 = lin_index_of(src.x, L.n, ps->selection.x0);
    L.sx1 = lin_index_of(src.x, L.n, ps->selection.x1);
  } else {
    L.sx0 = L.vx0;
    L.sx1 = L.vx1;
  }
  if (L.vx0 > L.vx1) {
    std::swap(L.vx0, L.vx1);
  }
  if (L.sx0 > L.sx1) {
    std::swap(L.sx0, L.sx1);
  }
  // Averages of a carrier whose frequency is unknown or only estimated would mean nothing.
  const bool carrier_known = s.input_freq > 0 && s.nominal_freq > 0 && !attribute_true(s, "Input Estimated") &&
                             !attribute_true(s, "Ref Estimated");
  if (fv.view == 'f' && position == INI_selected_source && L.sx0 < L.sx1 && carrier_known) {
    build_freq_average_table(t, r);
  }
}

}  // namespace

NOISE_SETTINGS frame_noise_settings(const FRAME_VIEW& fv)
{
  NOISE_SETTINGS n;
  n.lower_int_offset = INI_lower_int_offset;
  n.upper_int_offset = INI_upper_int_offset;
  n.smooth = INI_smooth_PAM_noise;
  n.suppress_spurs = INI_suppress_spurs;
  n.show_slopes = INI_show_slopes;
  n.view = fv.view;
  n.ctrl_tab_held = fv.ctrl_tab_held;
  return n;
}

int decade_floor(double value, int fallback)
{
  if (!(value > 0) || !std::isfinite(value)) {
    return fallback;
  }
  return static_cast<int>(std::floor(std::log10(value)));
}

LIN_SOURCE lin_source(const PHASE_RECORD& r, int view, double nominal)
{
  LIN_SOURCE src{r.times(), r.x.data(), r.count, 1.0, 0.0};
  if (view == 'w') {
    src.y = r.raw();
  } else if (view == 'f') {
    src.x = r.times() + 1;
    src.y = r.rates() + 1;
    src.n = r.count - 1;
    if (INI_freq_Y_Hz != 0) {
      src.scale = nominal;
    }
  }
  return src;
}

int lin_index_of(const double* x, int n, double value)
{
  if (n <= 0 || value < x[0]) {
    return 0;
  }
  if (value > x[n - 1]) {
    return n - 1;
  }
  const double span = x[n - 1] - x[0];
  if (span < 1e-30) {
    return 0;
  }
  const double k = std::round((value - x[0]) / span * (n - 1));
  return std::clamp(static_cast<int>(k), 0, n - 1);
}

void build_freq_average_table(PLOT_TRACES* t, const PHASE_RECORD& record)
{
  const double tau0 = t->tau0;
  t->n_freq_avg = 0;
  if (!(tau0 > 0)) {
    return;
  }
  const double longest = (t->LIN.sx1 - t->LIN.sx0 + 1) * tau0;
  int last_points = 0;
  auto add = [&](double tau, int m) {
    FREQ_AVERAGE& e = t->freq_avg[t->n_freq_avg++];
    e.tau = tau;
    e.points = m;
    e.freq = record.average_frequency(m * tau0, t->LIN.sx1 + 1);
    last_points = m;
  };
  if (tau0 > 0.9) {
    add(tau0, 1);
  }
  for (double decade = 0.1; t->n_freq_avg < MAX_FREQ_AVERAGES; decade *= 10) {
    for (double tau : {decade, 3 * decade}) {
      if (tau > longest || t->n_freq_avg >= MAX_FREQ_AVERAGES) {
        return;
      }
      const int m = round_to_i32(tau / tau0);
      if (m > last_points) {
        add(tau, m);
      }
    }
  }
}

bool prepare_plot(PLOT_STATE* ps, int position, SOURCE& s, PLOT_TRACES* t, ARENA& arena, const FRAME_VIEW& fv)
{
  SOURCE_LOCK lock(s);
  const int slot = static_cast<int>(&s - sources);
  t->display_position = position;
  t->color = ps->colors[PC_TRACE_1 + position];
  t->n_columns = fv.n_columns;
  t->column_value = frame_array<double>(arena, std::max(fv.n_columns, 1));
  if (t->column_value == nullptr) {
    return false;
  }
  std::fill_n(t->column_value, std::max(fv.n_columns, 1), DBL_MAX);
  std::fill_n(t->XPN.grid, NOISE_IBUFF_SIZE, DBL_MAX);
  std::fill_n(t->XAM.grid, NOISE_IBUFF_SIZE, DBL_MAX);
  t->XPN.int_lo = t->XPN.int_hi = t->XAM.int_lo = t->XAM.int_hi = -1;

  t->style = plot_trace_style(s, fv.view);
  t->is_cross = s.is_cross != 0;
  t->input_freq = s.input_freq;
  t->ref_freq = s.nominal_freq;
  t->tau0 = s.tau0;
  t->bin_density = s.bin_density;
  t->history = s.trace_history;
  t->autoscale_noise = s.autoscale_noise != 0;
  t->autoscale_deviation = s.autoscale_deviation != 0;
  t->dut_freq = s.input_freq;
  if (s.auto_dut == 0) {
    const KVAL* e = s.attributes.find("DUT Freq");
    if (e != nullptr) {
      t->dut_freq = e->type == KV_DBL ? e->dbl_value() : std::strtod(e->str(), nullptr);
    }
  }

  t->XPN.gain = attribute_double(s, "Add'l PN Gain");
  t->XAM.gain = attribute_double(s, "Add'l AM Gain");
  t->spur_min_hz = attribute_double(s, "Spur Min Hz");
  t->enbw = attribute_double(s, "ENBW");
  if (attribute_true(s, "Scale PN to DUT") && t->input_freq > 0 && t->dut_freq > 0) {
    t->XPN.gain += 20 * std::log10(t->dut_freq / t->input_freq);
  }
  t->jitter_ref_freq = attribute_true(s, "Scale Jitter to DUT") ? t->dut_freq : t->input_freq;

  t->noise_flags = noise_flags_of(s);
  t->noise_present = (t->noise_flags & NOISE_ANY) != 0;
  t->spectrum_shown = (t->noise_flags & NOISE_SPECTRUM) != 0 && fv.view == 'F';
  t->int_noise = t->noise_present && ps->int_noise_any;
  t->noise_view = t->noise_present && is_noise_view(fv.view);
  t->am_overlay = (t->noise_flags & 0xE0) != 0 && fv.view == 'P' && INI_show_AM_overlay;
  if ((t->int_noise || t->noise_view || t->spectrum_shown) && !prepare_noise(ps, s, t, slot, arena, fv)) {
    return false;
  }

  bool failed = false;
  switch (fv.family) {
  case FAMILY_PHASE_NOISE:
  case FAMILY_AM_NOISE:
    prepare_noise_view(s, t);
    break;
  case FAMILY_SPECTRUM:
    prepare_spectrum_view(s, t);
    break;
  case FAMILY_DEVIATION:
    prepare_deviation_view(s, t);
    if (t->history >= 1 && s.deviations.created() && !build_deviation_traces(ps, s, t, fv.view, arena)) {
      return false;
    }
    if (INI_N_cornered_hat && INI_view_mode == 0 && t->history == 1 && !t->is_cross) {
      register_hat_pair(ps, s, t);
    }
    break;
  case FAMILY_PHASE_FREQUENCY:
    prepare_linear_view(ps, s, t, position, failed, fv);
    break;
  default:
    break;
  }
  return !failed && !frame_arena_exhausted;
}

bool prepare_drawn_plots(PLOT_STATE* ps, ARENA& arena, const FRAME_VIEW& fv)
{
  ps->zero_based = fv.view == 'f' ? INI_zero_freq_traces : INI_zero_phase_traces;
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    SOURCE* s = visible_source_at_display_position(position, &slot);
    if (s != nullptr && !prepare_plot(ps, position, *s, &ps->traces[slot], arena, fv)) {
      return false;
    }
  }
  return true;
}

void compute_n_cornered_hat(PLOT_STATE* ps)
{
  int k = 0;
  for (int i = ps->hat_sources.first(); i >= 0; i = ps->hat_sources.next(i)) {
    ++k;
  }
  ps->hat_source_count = std::min(k, MAX_SOURCES);
  ps->hat_active = false;
  if (ps->hat_points <= 0 || ps->hat_points == 0x7FFFFFFF || k < 3 || k > MAX_SOURCES ||
      ps->hat_pair_count < k * (k - 1) / 2) {
    return;
  }
  ps->hat_active = true;
  for (int a = 0; a < k; ++a) {
    ps->hat_sources[a].count = ps->hat_points;
  }
  auto sigma = [&](int a, int b, int i) {
    const XDEV_TRACE_SET& set = ps->hat_pairs[a][b]->dev[0];
    return set.deviation[set.current][i];
  };
  for (int i = 0; i < ps->hat_points; ++i) {
    double total = 0;
    for (int a = 0; a < k; ++a) {
      for (int b = 0; b < k; ++b) {
        if (ps->hat_pairs[a][b] != nullptr) {
          total += sigma(a, b, i) * sigma(a, b, i);
        }
      }
    }
    for (int a = 0; a < k; ++a) {
      HAT_SOURCE& h = ps->hat_sources[a];
      double row = 0;
      int filled = 0;
      for (int b = 0; b < k; ++b) {
        if (ps->hat_pairs[a][b] != nullptr) {
          row += sigma(a, b, i) * sigma(a, b, i);
          ++filled;
        }
      }
      if (filled < k - 1) {
        h.count = 0;
        continue;
      }
      const double var = (row - total / (2.0 * (k - 1))) / (k - 2);
      const double root = var > 0 ? std::sqrt(var) : 0;
      h.sigma[i] = root < 1e-20 ? 0 : root;
    }
  }
}
