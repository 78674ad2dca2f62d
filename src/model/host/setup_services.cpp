#include "model/host/setup_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "core/reporting.h"
#include "core/safe_file.h"
#include "model/host/acquisition_request.h"
#include "model/host/host_hooks.h"
#include "model/host/store_view.h"
#include "model/script_slot.h"

namespace {

enum ELEMENT_KIND { ELEMENT_TEXT, ELEMENT_NUMBER, ELEMENT_FLAG };

struct LIST_OPTION {
  const char* option;
  const char* attribute;
  ELEMENT_KIND kind;
};

constexpr LIST_OPTION LIST_OPTIONS[] = {
    {"Stability Ch", "Stability Ch", ELEMENT_TEXT},
    {"Multichannel Ref dBm", "Ref Amplitude", ELEMENT_NUMBER},
    {"Multichannel Ref Hz", "Ref Freq", ELEMENT_NUMBER},
    {"Ref Ch", "Ref Ch", ELEMENT_TEXT},
    {"Multichannel Ref Estimation", "Ref Estimated", ELEMENT_FLAG},
    {"Multichannel Ref Precision", "Ref Precision", ELEMENT_TEXT},
    {"Multichannel Input dBm", "Input Amplitude", ELEMENT_NUMBER},
    {"Multichannel Input Hz", "Input Freq", ELEMENT_NUMBER},
    {"Multichannel Input Estimation", "Input Estimated", ELEMENT_FLAG},
    {"Multichannel Input Precision", "Input Precision", ELEMENT_TEXT},
    {"Multichannel Sample Interval", "Sample Interval", ELEMENT_TEXT},
    {"Multichannel ENBW", "ENBW", ELEMENT_TEXT},
    {"Multichannel Data Port", "Data Port", ELEMENT_TEXT},
};
constexpr int N_LIST_OPTIONS = sizeof(LIST_OPTIONS) / sizeof(LIST_OPTIONS[0]);

constexpr int TEXT_ELEMENT_CHARS = 63;
constexpr int NUMBER_ELEMENT_CHARS = 1023;

struct SCRIPT_COMMENT {
  const char* name;
  const char* comment;
};

constexpr SCRIPT_COMMENT SCRIPT_COMMENTS[] = {
    {"Duration Type", "             // 1=seconds, 2=minutes, 3=hours, 4=days"},
    {"FFT Win #", "             // 0=HFT95 flat top, 1=Hann"},
    {"BW Index", "             // 0=0.5 Hz, 1=5 Hz, 2=50 Hz, 3=500 Hz"},
    {"Rate Index",
     "             // 0=50 kHz at 1K points/sec, 1=50 kHz/100, 2=5 kHz/1K, 3=5 kHz/100, 4=500/1K, 5=500/100, "
     "6=50/100, 7=50/10, 8=5/10, 9=5/1"},
    {"ENBW Index", "             // 0=500 Hz, 1=50 Hz, 2=5 Hz"},
    {"Stop Condition", "             // 0=stop when measurement done, 1=run until interrupted"},
    {"Role", "             // 0=manual config 1=1D1R, 2=1D2RI, 3=1D2RE, 4=2D1R, 5=3D1R, 6=3HAT, 7=1DX1R"},
    {"Ext Converter", "             // 0=none, 1=low-side LO, 2=high-side LO, 3=N divider"},
    {"Device ID", "              // Leave blank to use first available device"},
};

// A new attribute of the option's type; null when it cannot be added.
KVAL* add_attribute(KVSTORE<KVAL>& attributes, const STORE_ENTRY& e) {
  const int32_t flags = e.flags & ~KVF_REPEATABLE;
  switch (e.type) {
    case KV_S32: return attributes.addnum(e.name, nullptr, nullptr, e.id, flags);
    case KV_HEX: return attributes.addhex(e.name, nullptr, nullptr, e.id, flags);
    case KV_DBL: return attributes.adddbl(e.name, nullptr, nullptr, e.id, flags);
    case KV_S64: return attributes.addnum64(e.name, nullptr, nullptr, e.id, flags);
    case KV_BLN: return attributes.addbool(e.name, nullptr, nullptr, e.id, flags);
    default: return attributes.addstr(e.name, nullptr, nullptr, e.id, flags);
  }
}

// The next comma-separated element at *cursor, moving the cursor past it; false when nothing
// is left.
bool next_element(const char** cursor, std::string& element) {
  const char* p = *cursor;
  if (p == nullptr || *p == '\0') return false;
  const char* end = std::strchr(p, ',');
  element.assign(p, end != nullptr ? end - p : std::strlen(p));
  *cursor = end != nullptr ? end + 1 : p + element.size();
  return true;
}

std::string element_value(const std::string& element, ELEMENT_KIND kind) {
  if (kind == ELEMENT_NUMBER) {
    const std::string text = element.substr(0, NUMBER_ELEMENT_CHARS);
    double value = 0;
    if (std::sscanf(text.c_str(), "%lf", &value) != 1) value = 0;
    char number[64];
    std::snprintf(number, sizeof number, "%.16lG", value);
    return number;
  }
  const size_t first = element.find_first_not_of(' ');
  std::string text = first == std::string::npos ? std::string() : element.substr(first, TEXT_ELEMENT_CHARS);
  if (kind == ELEMENT_FLAG) return text.empty() || text[0] != '0' ? "True" : "False";
  return text;
}

int find_option(const VXL_STORE& options, const char* name) {
  const int n = options.count(&options);
  for (int i = 0; i < n; i++) {
    if (strcasecmp(store_entry(options, i).name, name) == 0) return i;
  }
  return -1;
}

bool saved_to_script(const STORE_ENTRY& e) { return (e.flags & VXL_STORE_NOT_SAVED) == 0 && e.name[0] != '$'; }

const char* script_comment(const char* name) {
  for (const SCRIPT_COMMENT& c : SCRIPT_COMMENTS) {
    if (std::strcmp(c.name, name) == 0) return c.comment;
  }
  return "";
}

// The value with a backslash before every double quote and backslash, at most 8189 characters.
std::string escaped_value(const char* value) {
  constexpr size_t MAX_ESCAPED = 8189;
  std::string out;
  for (const char* p = value; *p != '\0'; p++) {
    const size_t need = (*p == '"' || *p == '\\') ? 2 : 1;
    if (out.size() + need > MAX_ESCAPED) break;
    if (need == 2) out += '\\';
    out += *p;
  }
  return out;
}

}  // namespace

bool VX_setup_in_progress(VXL_ACQ* request, SETUP_MAILBOX* mailbox) {
  RUN_PLOT s(request, 0);
  if (!s || mailbox == nullptr) return false;
  SOURCE& o = *s;
  if (o.script == nullptr || !o.script->has_setup_handler) return false;
  std::lock_guard<std::mutex> mail(o.mailbox_lock);
  if (!o.setup_open) {
    VX_debug_printf("\x1b[1;35mSetup no longer in progress\x1b[0m\n");
    return false;
  }
  if (o.mailbox.request_pending && !o.mailbox.reply_ready) {
    o.mailbox.request_pending = 0;
    *mailbox = o.mailbox;
  } else if (mailbox->reply_ready && !mailbox->request_pending) {
    mailbox->request_pending = 1;
    o.mailbox = *mailbox;
  }
  return true;
}

bool VX_set_channel_parameter(VXL_ACQ* request, int channel, const char* name, const char* value, bool apply) {
  if (name == nullptr) return false;
  RUN_PLOT plot(request, channel);
  if (!plot) return false;
  KVAL* entry = plot->attributes.find(name);
  if (entry == nullptr) return false;
  entry->set_text(value != nullptr ? value : "");
  if (apply) {
    plot->apply_attributes(true);
    plot->sync_legend_flags();
  }
  return true;
}

bool VX_update_acquisition_parameters(VXL_ACQ* request, const VXL_STORE* options) {
  if (request == nullptr || options == nullptr) return true;
  const int n = options->count(options);
  const char* cursors[N_LIST_OPTIONS];
  for (int k = 0; k < N_LIST_OPTIONS; k++) {
    const int i = find_option(*options, LIST_OPTIONS[k].option);
    cursors[k] = i >= 0 ? options->value(options, i) : nullptr;
  }
  for (int c = 0; c < MAX_SOURCES; c++) {
    RUN_PLOT plot(request, c);
    if (!plot) continue;
    for (int i = 0; i < n; i++) {
      const STORE_ENTRY e = store_entry(*options, i);
      KVAL* attribute = plot->attributes.find(e.name);
      if (attribute == nullptr) attribute = add_attribute(plot->attributes, e);
      if (attribute == nullptr) {
        plot->attributes.report(4, "Out of memory");
        continue;
      }
      attribute->set_text(e.value);
    }
    std::string element;
    for (int k = 0; k < N_LIST_OPTIONS; k++) {
      if (!next_element(&cursors[k], element)) continue;
      KVAL* attribute = plot->attributes.find(LIST_OPTIONS[k].attribute);
      if (attribute != nullptr) attribute->set_text(element_value(element, LIST_OPTIONS[k].kind).c_str());
    }
    plot->apply_attributes(true);
    plot->sync_legend_flags();
  }
  return true;
}

bool write_measurement_script(FILE* f, const char* driver_name, const VXL_STORE& options) {
  const int n = options.count(&options);
  size_t width = 0;
  for (int i = 0; i < n; i++) {
    const STORE_ENTRY e = store_entry(options, i);
    if (saved_to_script(e)) width = std::max(width, std::strlen(e.name));
  }
  std::fputs("function EventRunScript()\n{\n", f);
  std::fputs("   AcqClearParams();\n\n", f);
  for (int i = 0; i < n; i++) {
    const STORE_ENTRY e = store_entry(options, i);
    if (!saved_to_script(e) || (e.id & 0x2) == 0) continue;
    const int pad = static_cast<int>(std::min<size_t>(width - std::strlen(e.name), 8191));
    const bool device_id = std::strcmp(e.name, "Device ID") == 0;
    std::fprintf(f, "   AcqSetParam(\"%s\",%*s \"%s\");%s\n", e.name, pad, "",
                 device_id ? "" : escaped_value(e.value).c_str(), script_comment(e.name));
  }
  std::fputs("\n   //\n", f);
  std::fputs("   // Start the measurement without showing the script TTY or acquisition dialog\n", f);
  std::fputs("   //\n", f);
  std::fputs("\n   ScriptShowTTY(false);\n\n", f);
  std::fprintf(f, "   AcqStartAcquisition(\"%s\", \n", driver_name != nullptr ? driver_name : "");
  std::fputs("                       true);\n", f);
  std::fputs("}\n\n", f);
  std::fputs("function EventAcqDone()\n{\n", f);
  std::fputs("   ScriptEnd();\n", f);
  std::fputs("}\n", f);
  return std::ferror(f) == 0;
}

bool VX_save_acquisition_parameters(VXL_WINDOW, const char* driver_name, const VXL_STORE* options) {
  if (options == nullptr || host_hooks.choose_script_save_path == nullptr) return false;
  char path[4096] = {};
  if (!host_hooks.choose_script_save_path(path, sizeof path, "Save measurement script")) return false;
  SAFE_FILE file;
  if (!file.open(path)) {
    report_open_for_writing_failed(path, errno);
    return false;
  }
  if (!write_measurement_script(file.stream(), driver_name, *options) || !file.commit()) {
    VX_failure_printf("Could not write %s", path);
    return false;
  }
  if (host_hooks.remember_recent_script != nullptr) host_hooks.remember_recent_script(path);
  VX_status_printf("Acquisition parameters saved to %s", path);
  return true;
}
