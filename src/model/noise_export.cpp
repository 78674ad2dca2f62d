// Text exports of the displayed noise trace, the integrated-noise traces and the spur table.
// The points are copied under the slot's lock (the renderer refills the display traces every
// frame) and written afterwards, each file through a temporary file beside its target.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "core/reporting.h"
#include "model/export_file.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "settings/settings.h"

namespace {

struct POINT {
  double offset;
  double value;
};

constexpr const char* integrated_trace_names[] = {"SSB_CNR_dB", "RMS_rads", "RMS_degs", "resid_FM_Hz",
                                                  "RMS_jitter_s"};

int trace_count(const DISPLAY_TRACE& trace) { return std::clamp(trace.count, 0, DISPLAY_TRACE_POINTS); }

// The points of a display trace that have both an offset and a value.
std::vector<POINT> present_points(const DISPLAY_TRACE& trace)
{
  std::vector<POINT> points;
  const int n = trace_count(trace);
  points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    if (trace.offset[i] != DBL_MAX && trace.value[i] != DBL_MAX) {
      points.push_back({trace.offset[i], trace.value[i]});
    }
  }
  return points;
}

std::string trace_title(const SOURCE& s)
{
  const KVAL* trace = s.attributes.find("Trace");
  return trace != nullptr ? trace->str() : "";
}

// The optional header lines and the points; false once a write failed.
bool write_points(EXPORT_FILE& file, const char* type, const std::string& title,
                  const std::vector<POINT>& points, char separator)
{
  if (INI_QY_headers) {
    file.printf("#Type: %s\n", type);
    if (!title.empty()) {
      file.printf("#Title: %s\n", title.c_str());
    }
  }
  for (const POINT& p : points) {
    if (!file.point(p.offset, p.value, separator)) {
      return false;
    }
  }
  return true;
}

// Splits the path at the '.' of its file name: the extension goes out, the path is cut there.
std::string cut_extension(char* path)
{
  char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  if (dot == nullptr || (slash != nullptr && dot < slash)) {
    return "";
  }
  std::string extension = dot + 1;
  *dot = '\0';
  return extension;
}

}  // namespace

bool SOURCE::export_noise_trace(const char* path, char separator)
{
  const bool am = measurement_family(INI_measurement) == FAMILY_AM_NOISE;
  const char* label = am ? "AM noise" : "phase noise";
  std::vector<POINT> points;
  std::string title;
  {
    SOURCE_LOCK hold(*this);
    const DISPLAY_TRACE& trace = display_traces[am ? TRACE_AM_NOISE : TRACE_PM_NOISE];
    if (trace_count(trace) == 0) {
      VX_failure_printf("No %s data available to export", label);
      return false;
    }
    points = present_points(trace);
    title = trace_title(*this);
  }
  EXPORT_FILE file;
  if (!file.open(path)) {
    return false;
  }
  VX_status_printf("Exporting %s measurement . . . ", label);
  write_points(file, "PPSD", title, points, separator);
  if (points.empty()) {
    file.discard();
    VX_failure_printf("No visible noise data for selected trace");
    return false;
  }
  if (!file.commit()) {
    VX_failure_printf("Could not write to file -- disk full or file locked?");
    return false;
  }
  VX_status_printf("Exported %d %s data points to %s", static_cast<int>(points.size()), label, path);
  return true;
}

bool SOURCE::export_integrated_noise(char* path, char separator)
{
  struct INTEGRATED {
    const char* name;
    std::vector<POINT> points;
  };
  std::vector<INTEGRATED> traces;
  std::string title;
  {
    SOURCE_LOCK hold(*this);
    if ((FPN.flags & FPN_ANY_PM) == 0) {
      VX_user_error_printf("No phase noise data available to export");
      return false;
    }
    for (int k = TRACE_SSB_CARRIER_NOISE; k <= TRACE_RMS_JITTER; k++) {
      if (trace_count(display_traces[k]) > 0) {
        traces.push_back({integrated_trace_names[k - TRACE_SSB_CARRIER_NOISE], present_points(display_traces[k])});
      }
    }
    title = trace_title(*this);
  }
  if (traces.empty()) {
    VX_user_error_printf("No integrated phase noise traces visible.  Select RMS/SSB noise type(s) in Legend "
                         "menu and ensure that 'Display->Show integrated PN traces' is enabled");
    return false;
  }
  const std::string extension = cut_extension(path);
  const std::string dot_extension = extension.empty() ? "" : "." + extension;
  const bool single = traces.size() == 1;
  for (const INTEGRATED& trace : traces) {
    const std::string name = single ? path + dot_extension : std::string(path) + "_" + trace.name + dot_extension;
    VX_debug_printf("Exporting to %s\n", name.c_str());
    EXPORT_FILE file;
    if (!file.open(name.c_str())) {
      return false;
    }
    VX_status_printf("Exporting %s . . . ", name.c_str());
    write_points(file, trace.name, title, trace.points, separator);
    if (trace.points.empty()) {
      file.discard();
      VX_failure_printf("No visible integrated noise data for selected trace");
      return false;
    }
    if (!file.commit()) {
      VX_failure_printf("Could not write to file %s -- disk full or file locked?", name.c_str());
      return false;
    }
    const int written = static_cast<int>(trace.points.size());
    if (single) {
      VX_status_printf("Exported %d data points to %s", written, name.c_str());
    } else {
      VX_status_printf("Exported %d data points", written);
    }
  }
  return true;
}

bool SOURCE::export_spur_table(const char* path, char separator)
{
  const bool pm = measurement_family(INI_measurement) == FAMILY_PHASE_NOISE;
  const char* label = pm ? "PM" : "AM";
  std::vector<POINT> spurs;
  {
    SOURCE_LOCK hold(*this);
    const KVAL* gain_entry = attributes.find(pm ? "Add'l PN Gain" : "Add'l AM Gain");
    const double gain = gain_entry != nullptr && gain_entry->type == KV_DBL ? gain_entry->dbl_value() : 0;
    const SPUR_TABLE& table = pm ? PN_spurs : AM_spurs;
    const int n = table.entries();
    for (int i = 0; i < n; i++) {
      if (table.is_listed(i, spur_min_hz, pn_max_offset)) {
        spurs.push_back({table.offset_Hz[i], gain + table.level_dBc[i]});
      }
    }
  }
  EXPORT_FILE file;
  if (!file.open(path)) {
    return false;
  }
  VX_status_printf("Exporting %s spur table . . . ", label);
  for (const POINT& spur : spurs) {
    if (!file.point(spur.offset, spur.value, separator)) {
      break;
    }
  }
  if (!file.commit()) {
    VX_failure_printf("Could not write to file -- disk full or file locked?");
    return false;
  }
  VX_status_printf("Exported %d %s spur(s) to %s", static_cast<int>(spurs.size()), label, path);
  return true;
}
