// Saving a measurement slot as a .VXM file: header, attributes, console, phase record, noise
// record, measurement floors, spur tables and auxiliary traces, written through a temporary file that replaces
// the target only when everything was written.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/c_locale.h"
#include "core/reporting.h"
#include "core/safe_file.h"
#include "core/text_helpers.h"
#include "platform/sys/system_error.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_format.h"

namespace {


// A run this close to the end of its record is about to rotate it.
constexpr double MIN_SECONDS_LEFT = 60;

void write_floor(EXPORT_FILE& f, const FLOOR_TABLE& floor, const char* tag, const char* kind)
{
  if (floor.count == 0) {
    return;
  }
  f.printf(";\n;%s <# of %s measurement floor entries>\n;  <Offset> <dBc>\n;\n\n%s %d\n", tag, kind, tag,
           floor.negated() ? -floor.entries() : floor.entries());
  for (int i = 0; i < floor.entries(); ++i) {
    const double values[] = {floor.offset_Hz[i], floor.level_dBc[i]};
    vxm_write_numbers(f, values, 2);
  }
  f.write("\n", 1);
}

void write_spurs(EXPORT_FILE& f, const SPUR_TABLE& spurs, const char* tag, const char* kind)
{
  const int n = spurs.entries();
  if (n <= 0) {
    return;
  }
  f.printf(";\n;%s <# of %s spurs>\n;  <Offset> <dBc> <lower width Hz> <upper width Hz> <lower noise level dBc/Hz> "
           "<upper noise level dBc/Hz> [\"optional label\"]\n;\n\n%s %d\n",
           tag, kind, tag, n);
  char number[VXM_NUMBER_SIZE + 1] = " ";
  for (int i = 0; i < n; ++i) {
    const double values[] = {spurs.offset_Hz[i],      spurs.level_dBc[i],       spurs.lower_width_Hz[i],
                             spurs.upper_width_Hz[i], spurs.lower_noise_dBc[i], spurs.upper_noise_dBc[i]};
    f.write("  ", 2);
    for (double v : values) {
      const int length = vxm_format_number(v, number + 1);
      f.write(number, static_cast<size_t>(length) + 1);
    }
    const char* label = spurs.label[i] != nullptr ? spurs.label[i] : "";
    if (label[0] != '\0') {
      f.printf(" \"%.*s\"", SPUR_LABEL_SIZE - 1, label);
    }
    f.write("\n", 1);
  }
  f.write("\n", 1);
}

// Traces of evenly spaced points keep their interval and write the values alone; others write
// each point's time and value.
void write_aux_traces(EXPORT_FILE& f, const AUX_TRACE_TABLE& traces)
{
  constexpr double MIN_INTERVAL = 1e-30;
  constexpr size_t HEADER_ROOM = 2048;   // four "%lf" numbers of any size, format, unit, flags, count
  std::vector<char> line;
  for (const AUX_TRACE* t = traces.first(); t != nullptr; t = AUX_TRACE_TABLE::next(t)) {
    line.resize(std::strlen(t->name) + HEADER_ROOM);
    char* header = line.data();
    const size_t size = line.size();
    f.printf("%s", ";\n;AUX LIN <channel> <format> <unit> <flags> <center> <span_div> <alpha> [<interval_secs>] "
                   "<# of entries> \n;  [<X seconds>] <Y value>\n;\n\n");
    const bool spaced = t->interval >= MIN_INTERVAL;
    if (spaced) {
      c_snprintf(header, size, "AUX LIN \"%s\" \"%s\" \"%s\" 0x%.08X %lf %lf %lf %lf %d", t->name, t->format,
                 t->unit, static_cast<unsigned>(t->flags), t->center, t->span_per_div, t->alpha, t->interval,
                 t->points());
    } else {
      c_snprintf(header, size, "AUX LIN \"%s\" \"%s\" \"%s\" 0x%.08X %lf %lf %lf %d", t->name, t->format,
                 t->unit, static_cast<unsigned>(t->flags), t->center, t->span_per_div, t->alpha, t->points());
    }
    f.printf("%s\n", header);
    for (int i = 0; i < t->points(); ++i) {
      if (spaced) {
        vxm_write_numbers(f, &t->y[i], 1);
      } else {
        const double point[] = {t->x[i], t->y[i]};
        vxm_write_numbers(f, point, 2);
      }
    }
    f.write("\n", 1);
  }
}

// The phase records a measurement file holds: both of a cross plot, else the first.
int records_to_save(const SOURCE& s) { return s.P[1] != nullptr && s.n_records == 2 ? 2 : 1; }

// The attribute's typed line with each control character (a line break among them) written as a
// blank, noted in `blanked`; false when the line is longer than a line of the file may be.
bool format_attribute(const KVAL& entry, std::vector<char>& line, bool& blanked)
{
  entry.print(line.data(), line.size(), "");
  if (std::strlen(line.data()) >= line.size() - 1) {
    return false;
  }
  blanked = blank_control_characters(line.data()) > 0;
  return true;
}

// The plot as a message names it: by its trace name when it has one.
std::string plot_named(const KVSTORE<KVAL>& attributes)
{
  const KVAL* trace = attributes.find("Trace");
  return trace != nullptr && trace->str()[0] != '\0' ? "plot \"" + controls_as_blanks(trace->str()) + "\"" : "the plot";
}

// The slot's lock, taken for the save, left while the file is written and taken again for a
// slice or the last tables; taken or left, it is left in the end.
class SLOT_LOCK_LEFT_WHILE_WRITING {
 public:
  explicit SLOT_LOCK_LEFT_WHILE_WRITING(SOURCE& s) : plot(s) { plot.enter_lock(); }
  ~SLOT_LOCK_LEFT_WHILE_WRITING() {
    if (held) {
      plot.leave_lock();
    }
  }
  SLOT_LOCK_LEFT_WHILE_WRITING(const SLOT_LOCK_LEFT_WHILE_WRITING&) = delete;
  SLOT_LOCK_LEFT_WHILE_WRITING& operator=(const SLOT_LOCK_LEFT_WHILE_WRITING&) = delete;
  void enter() {
    plot.enter_lock();
    held = true;
  }
  void leave() {
    held = false;
    plot.leave_lock();
  }

 private:
  SOURCE& plot;
  bool held = true;
};

// The phase samples that a file holds, read while the slot's lock is left. A run's record slides
// its data down meanwhile, so the records of a plot still taking samples are copied whole at once;
// any other plot's are copied a slice at a time under the lock, the first with the rest of what
// the file holds, so that no copy of a large plot's size is held: its records must then stay as they
// were until the last slice.
class PHASE_SLICES {
 public:
  static constexpr int SLICE = 1 << 16;

  // The caller holds the slot's lock.
  PHASE_SLICES(SOURCE& s, int records, int samples, bool whole)
      : plot(s), n_records(records), n(samples), whole_copy(whole) {
    stride = static_cast<size_t>(whole ? n : std::min(n, SLICE));
    values.reserve(stride * static_cast<size_t>(records));
    for (int r = 0; r < records && n > 0; ++r) {
      seen[r] = SEEN{s.P[r].get(), s.P[r]->revision, s.P[r]->slide_count};
      values.insert(values.end(), s.P[r]->raw(), s.P[r]->raw() + stride);
    }
  }
  int records() const { return n_records; }
  int samples() const { return n; }

  // Makes samples first to first + count - 1 (count at most SLICE, slices in order) readable by
  // at(); false when the records changed since the copy began.
  bool take(int first, int count, SLOT_LOCK_LEFT_WHILE_WRITING& slot_lock) {
    if (whole_copy || first == 0) {
      return true;
    }
    slot_lock.enter();
    bool same = true;
    for (int r = 0; r < n_records && same; ++r) {
      const PHASE_RECORD* record = plot.P[r].get();
      same = record == seen[r].record && record->revision == seen[r].revision &&
             record->slide_count == seen[r].slides && record->count >= first + count;
      if (same) {
        std::copy_n(record->raw() + first, count, values.begin() + static_cast<std::ptrdiff_t>(r * stride));
      }
    }
    slot_lock.leave();
    offset = first;
    return same;
  }
  // Sample i of record r, of the slice taken last.
  double at(int r, int i) const { return values[static_cast<size_t>(r) * stride + static_cast<size_t>(i - offset)]; }

 private:
  struct SEEN {
    const PHASE_RECORD* record = nullptr;
    uint64_t revision = 0;
    int64_t slides = 0;
  };
  SOURCE& plot;
  int n_records;
  int n;
  bool whole_copy;
  std::vector<double> values;
  size_t stride = 0;
  int offset = 0;
  SEEN seen[2];
};

}  // namespace

bool vxm_write_failed(const char* path, int error, int* write_error)
{
  if (write_error != nullptr) {
    *write_error = error;
    return false;
  }
  if (error == ENOSPC) {
    VX_failure_printf("Could not write to file %s -- disk full", path);
    return false;
  }
  char reason[128];
  format_system_error(reason, sizeof reason, error != 0 ? error : EIO);
  if (error == EDQUOT) {
    VX_failure_printf("Could not write to file %s: %s -- the disk quota of your account is used up", path, reason);
  } else {
    VX_failure_printf("Could not write to file %s: %s", path, reason);
  }
  return false;
}

void (*save_vxm_write_hook)(SOURCE& plot) = nullptr;

int FPNREC::saved_stages() const
{
  int k = 0;
  while (k < n_stages && has_stage(k) && updated[k]) {
    ++k;
  }
  return k;
}

bool FPNREC::saves_points() const
{
  const int k = saved_stages();
  return std::any_of(n_points.begin(), n_points.begin() + k, [](int bins) { return bins > 0; });
}

void FPNREC::write_text(EXPORT_FILE& f) const
{
  const int k = saved_stages();
  if (k == 0) {
    return;
  }
  f.printf(";\n;FCS <# of raw channels> <# of stages> <Flags>\n;\n\nFCS %d %d 0x%X\n\n", n_raw_channels, k,
           static_cast<unsigned>(flags));
  const bool averaged = (flags & VXM_AVERAGED_FLAGS) != 0;
  const bool raw = (flags & FPN_RAW_ANY) != 0;
  std::vector<double> values;
  for (int st = 0; st < k; ++st) {
    f.printf(";\n;FPN <Total bins for stage %d> <First visible bin> <Last visible bin>%s\n;  <Offset>%s%s%s%s\n;", st,
             averaged ? " <# averages>" : "", flags & FPN_PM ? " <PN>" : "", flags & FPN_PM_FLOOR ? " <PN floor>" : "",
             flags & FPN_AM ? " <AM>" : "", flags & FPN_AM_FLOOR ? " <AM floor>" : "");
    for (int r = 0; r < n_raw_channels; ++r) {
      f.write("    ", 4);
      if (raw) {
        f.printf("%s%s%s for raw channel %d\n;", flags & FPN_RAW_FRQ ? " <FRQ>" : "",
                 flags & FPN_RAW_PM ? " <PN>" : "", flags & FPN_RAW_AM ? " <AM>" : "", r);
      }
    }
    f.printf("\n\nFPN %d %d %d", n_points[st], first_visible[st], last_visible[st]);
    if (averaged) {
      f.printf(" %d", averages[st]);
    }
    f.write("\n", 1);
    const double* offsets = column(st, 0);
    for (int bin = 0; bin < n_points[st] && offsets != nullptr; ++bin) {
      values.clear();
      values.push_back(offsets[bin]);
      for (int flag : VXM_STAGE_COLUMNS) {
        if (const double* c = column(st, flag)) {
          values.push_back(c[bin]);
        }
      }
      vxm_write_numbers(f, values.data(), static_cast<int>(values.size()));
      for (int r = 0; raw && r < n_raw_channels; ++r) {
        values.clear();
        for (int flag : VXM_RAW_COLUMNS) {
          if (const double* c = raw_column(st, r, flag)) {
            values.push_back(c[bin]);
          }
        }
        vxm_write_numbers(f, values.data(), static_cast<int>(values.size()), "      ");
      }
    }
    f.write("\n", 1);
  }
}

int SOURCE::phase_samples_to_save() const
{
  if (P[0] == nullptr) {
    return 0;
  }
  return records_to_save(*this) == 2 ? std::min(P[0]->count, P[1]->count) : P[0]->count;
}

size_t SOURCE::vxm_bytes() const
{
  // A line of one sample: an indent of three blanks, a number of about 23 characters, a line break.
  constexpr size_t SAMPLE_BYTES = 27;
  return static_cast<size_t>(phase_samples_to_save()) * static_cast<size_t>(records_to_save(*this)) * SAMPLE_BYTES;
}

bool SOURCE::has_data_to_save() const { return phase_samples_to_save() > 0 || FPN.saves_points(); }

bool SOURCE::save_vxm(const char* target, const VXM_SAVE& how)
{
  if (how.write_error != nullptr) {
    *how.write_error = 0;
  }
  // A write that cannot have its memory fails as any other write does, the slot's lock left.
  try {
    return write_vxm(target, how);
  } catch (const std::bad_alloc&) {
    return vxm_write_failed(target, ENOMEM, how.write_error);
  }
}

bool SOURCE::write_vxm(const char* target, const VXM_SAVE& how)
{
  SLOT_LOCK_LEFT_WHILE_WRITING slot_lock(*this);
  if (owner->command == CMD_LOAD) {
    VX_user_error_printf("Must wait until file finishes loading");
    return false;
  }
  if (acquiring() && stop_condition != 0 && P[0] != nullptr && trace_history >= 2) {
    const double remaining = (P[0]->capacity - P[0]->count) * P[0]->t0;
    if (remaining < MIN_SECONDS_LEFT) {
      if (!how.quiet) {
        VX_user_error_printf("Too close to end of record -- retry later (%d secs left, must be >= %d)",
                             static_cast<int>(std::lround(remaining)), static_cast<int>(MIN_SECONDS_LEFT));
      }
      return false;
    }
  }
  // A run still setting up has no points yet, and a file without any would not load.
  if (!has_data_to_save()) {
    if (!how.quiet) {
      VX_user_error_printf("No data to save!");
    }
    return false;
  }
  // The path becomes the plot's file path; one that does not fit is refused, never cut.
  if (std::strlen(target) >= sizeof(path)) {
    report_open_for_writing_failed(target, ENAMETOOLONG);
    return false;
  }
  EXPORT_FILE f;
  if (!f.open(target)) {
    return false;
  }
  f.printf(";\n;Measurement log file %s\n;Written by %s of %s\n;\n\n", target, VXM_PROGRAM_NAME, VXM_BUILD_DATE);

  std::vector<char> line(VXM_LINE_MAX + 2);
  // The attributes written with blanks for their control characters.
  std::string blanked;
  for (KVAL* e = attributes.first(); e != nullptr; e = attributes.next(e)) {
    bool had_controls = false;
    if (!format_attribute(*e, line, had_controls)) {
      VX_failure_printf("Attribute '%s' of %s is too long for %s: a line of the file holds at most %d characters",
                        controls_as_blanks(e->name).c_str(), plot_named(attributes).c_str(), target, VXM_LINE_MAX);
      return false;
    }
    if (had_controls) {
      blanked += (blanked.empty() ? "'" : ", '") + controls_as_blanks(e->name) + "'";
    }
    f.printf("%s\n", line.data());
  }
  f.write("\n", 1);
  bool console_written = false;
  for (int i = 0; i < CONSOLE_LINES; ++i) {
    if (console[i][0] != '\0') {
      f.printf("STR 0x00000000 \"TTY line %d\" %.*s\n", i, CONSOLE_LINE_SIZE - 1, console[i]);
      console_written = true;
    }
  }
  if (console_written) {
    f.write("\n", 1);
  }

  // A run that ends during the write adds points that the file lacks: the plot stays unsaved.
  const bool counted_while_acquiring = acquiring();
  PHASE_SLICES phase(*this, records_to_save(*this), phase_samples_to_save(), counted_while_acquiring);
  FPNREC noise;
  if (!noise.copy(FPN)) {
    return vxm_write_failed(target, ENOMEM, how.write_error);
  }
  slot_lock.leave();
  if (save_vxm_write_hook != nullptr) {
    save_vxm_write_hook(*this);
  }

  bool ok = true;
  const int n = phase.samples();
  if (n > 0) {
    VX_status_printf("Saving %d-point time record . . .", n);
    const int records = phase.records();
    f.printf("TIC %d %d\n", n, records);
    for (int first = 0; first < n && ok; first += PHASE_SLICES::SLICE) {
      const int count = std::min(PHASE_SLICES::SLICE, n - first);
      if (!phase.take(first, count, slot_lock)) {
        VX_failure_printf("Could not write to file %s: %s changed while it was written", target,
                          plot_named(attributes).c_str());
        return false;
      }
      for (int i = 0; i < count && ok; ++i) {
        const double values[] = {phase.at(0, first + i), records == 2 ? phase.at(1, first + i) : 0.0};
        ok = vxm_write_numbers(f, values, records);
      }
    }
    f.write("\n", 1);
  }
  if (ok) {
    noise.write_text(f);
  }
  slot_lock.enter();
  if (ok) {
    write_floor(f, PN_floor, "PNF", "PM");
    write_floor(f, AM_floor, "AMF", "AM");
    write_spurs(f, PN_spurs, "SPT", "PM");
    write_spurs(f, AM_spurs, "SPA", "AM");
    write_aux_traces(f, aux_traces);
  }
  if (how.replace ? f.commit() : f.commit_new()) {
    if (!blanked.empty()) {
      VX_warning_printf("Line breaks and other control characters in %s of %s were saved as spaces in %s",
                        blanked.c_str(), plot_named(attributes).c_str(), target);
    }
    unsaved = counted_while_acquiring ? 1 : 0;
    std::snprintf(path, sizeof(path), "%s", target);
    return true;
  }
  // A name taken meanwhile is the caller's to report: it may choose another.
  if (!how.replace && errno == EEXIST) {
    if (how.write_error != nullptr) {
      *how.write_error = EEXIST;
    }
    return false;
  }
  return vxm_write_failed(target, errno, how.write_error);
}
