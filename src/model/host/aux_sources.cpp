#include "model/host/aux_sources.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "core/assertion.h"
#include "core/comport.h"
#include "core/reporting.h"
#include "core/text_helpers.h"
#include "model/host/acquisition_request.h"
#include "model/host/sample_services.h"
#include "platform/dsp/number_text.h"
#include "platform/sys/clocks.h"

AUX_PORT aux_sources[MAX_AUX_SOURCES];

namespace {

constexpr int AUX_BAUD = 115200;
constexpr int64_t US_PER_DAY = 86400LL * 1000000;
constexpr double UNIX_EPOCH_MJD = 40587;

template <size_t N>
void copy_text(char (&to)[N], const char* from)
{
  cut_printf(to, N, "%s", from);
}

// The run's start in system-time microseconds (since 1601).
double start_us(const VXL_ACQ& request)
{
  return (request.start_mjd - UNIX_EPOCH_MJD) * static_cast<double>(US_PER_DAY) +
         static_cast<double>(UNIX_EPOCH_SINCE_1601_S) * 1e6;
}

// The source a row of this port text (in any case) shares, else the last free one; null when
// neither exists.
AUX_PORT* source_for(const char* port_text)
{
  for (AUX_PORT& source : aux_sources)
    if (source.in_use() && strcasecmp(source.port_string, port_text) == 0) return &source;
  for (int i = MAX_AUX_SOURCES - 1; i >= 0; --i)
    if (!aux_sources[i].in_use()) return &aux_sources[i];
  return nullptr;
}

}  // namespace

AUX_PORT::AUX_PORT() = default;
AUX_PORT::~AUX_PORT() = default;

bool AUX_PORT::in_use() const
{
  for (const VXL_ACQ* user : users)
    if (user != nullptr) return true;
  return false;
}

bool AUX_PORT::open()
{
  VX_debug_printf("   Opening %s\n", port_string);
  close();
  port = std::make_unique<COMPORT>();
  if (const int code = port->open(port_string, AUX_BAUD, false, true, 8); code != 0) {
    copy_text(error, port->error_text(code, true));
    port.reset();
    return false;
  }
  skip_lines = 1;
  line_length = 0;
  line[0] = '\0';
  return true;
}

void AUX_PORT::close()
{
  if (port == nullptr) return;
  if (port->is_open()) VX_debug_printf("   Closing aux port %s\n", port_string);
  port.reset();
}

bool AUX_PORT::read_line(bool report)
{
  if (port == nullptr || !port->is_open()) return false;
  for (;;) {
    uint8_t byte = 0;
    int count = 1;
    if (const int code = port->read_until(&byte, &count, 1, 1, -1); code != 0) {
      copy_text(error, port->error_text(code, true));
      if (report)
        VX_failure_printf("Couldn't read from %s: %s (Check settings in Acquire->Acquisition options)", port_string,
                          error);
      close();
      return false;
    }
    if (count == 0) return false;   // the partial line waits for the next poll
    if (line_length >= AUX_LINE_CUT) byte = '\n';
    if (byte != '\n' && byte != '\r') {
      line[line_length++] = static_cast<char>(byte);
      continue;
    }
    line[line_length] = '\0';
    line_length = 0;
    if (skip_lines > 0) {
      --skip_lines;
      continue;
    }
    trim_trailing_space(line);
    if (line[0] != '\0') {
      VX_debug_printf("\33[01m\33[35m%s\33[01m\33[0m", line);
      return true;
    }
  }
}

void copy_aux_channel_settings(const AUX_CHANNEL_OPTIONS& row, AUX_CHANNEL_SETTINGS* settings)
{
  copy_text(settings->name, row.chan.value);
  trim_trailing_space(settings->name);
  settings->field = row.field.value;
  settings->scale = row.scale.value;
  copy_text(settings->format, row.format.value);
  copy_text(settings->unit, row.unit.value);
  settings->center = row.center.value;
  settings->span_per_div = row.span_div.value;
  settings->alpha = row.alpha.value;
  copy_text(settings->source, row.source.value);
  copy_text(settings->qualifier, row.qual.value);
  trim_trailing_space(settings->qualifier);
}

bool open_aux_ports(VXL_ACQ* request)
{
  const ACQUISITION_OPTIONS& options = *acquisition_options();
  RUN_AUX_SOURCES& run = request->aux;
  for (int row = 0; row < MAX_RUN_AUX_SOURCES; ++row) {
    run.ports[row] = nullptr;
    if (!options.aux[row].enable.value) continue;
    AUX_CHANNEL_SETTINGS& settings = run.settings[row];
    copy_aux_channel_settings(options.aux[row], &settings);

    AUX_PORT* source = source_for(settings.source);
    int free_user = -1;
    if (source != nullptr)
      for (int u = AUX_PORT_USERS - 1; u >= 0; --u)
        if (source->users[u] == nullptr) free_user = u;
    if (source == nullptr || free_user < 0) {
      VX_failure_printf("Too many auxiliary data sources open (max=%d) -- please disable one or more in "
                        "Acquire->Acquisition options dialog",
                        MAX_AUX_SOURCES);
      return false;
    }
    if (!source->in_use()) {
      // A port text that does not fit is refused: a cut one could name another device.
      const bool fits = std::strlen(settings.source) < sizeof source->port_string;
      if (fits) copy_text(source->port_string, settings.source);
      if (!fits || !source->open()) {
        if (!fits) copy_text(source->error, std::strerror(ENAMETOOLONG));
        VX_failure_printf("Couldn't open auxiliary channel %d (\"%s\"): %s.  Check settings in "
                          "Acquire->Acquisition options",
                          row + 1, settings.name, source->error);
        return false;
      }
    }
    source->users[free_user] = request;
    source->user_rows[free_user] = row;
    run.ports[row] = source;
  }
  return true;
}

void release_aux_ports(VXL_ACQ* request)
{
  for (AUX_PORT*& source : request->aux.ports) {
    if (source == nullptr) continue;
    for (int u = 0; u < AUX_PORT_USERS; ++u)
      if (source->users[u] == request) source->users[u] = nullptr;
    if (!source->in_use()) source->close();
    source = nullptr;
  }
}

void poll_aux_port(AUX_PORT* port, bool report)
{
  const double now_us = static_cast<double>(system_time_us());
  for (int u = 0; u < AUX_PORT_USERS; ++u) {
    VXL_ACQ* request = port->users[u];
    if (request == nullptr) continue;
    const int row = port->user_rows[u];
    VX_ASSERT(row >= 0 && row < MAX_RUN_AUX_SOURCES && request->aux.ports[row] == port);
    const AUX_CHANNEL_SETTINGS& settings = request->aux.settings[row];
    if (settings.qualifier[0] != '\0' && stristr(port->line, settings.qualifier) != nullptr) continue;
    const char* text = port->line;
    double value = 0;
    if (!nth_numeric_substring(&text, settings.field, &value)) {
      if (report)
        VX_warning_printf("Warning: data from aux channel %d (\"%s\") could not be parsed: %s", row + 1, settings.name,
                          port->line);
      continue;
    }
    const double t = (now_us - start_us(*request)) * 1e-6;
    VX_process_lin_aux_channel_float(request, settings.name, t, value * settings.scale);
  }
}

void poll_aux_sources()
{
  for (AUX_PORT& source : aux_sources) {
    if (!source.in_use()) continue;
    while (source.read_line(true)) poll_aux_port(&source, true);
  }
}
