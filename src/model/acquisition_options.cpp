#include "model/acquisition_options.h"

#include <string>

#include "settings/settings_store.h"

namespace {

struct ROW_DEFAULTS {
    const char* chan;
    const char* format;
    const char* unit;
    const char* center;
    const char* span_div;
    const char* alpha;
};

constexpr ROW_DEFAULTS row_defaults[AUX_CHANNEL_ROWS] = {
    {"Temperature", "%.1f", "C", "25.0", "5.0", "1.0"},
    {"Voltage", "%.3f", "V", "5.0", "0.1", "1.0"},
    {"Humidity", "%.1f", "%", "50.0", "10.0", "1.0"},
    {"Pressure", "%.0f", "mm Hg", "760", "2", "1"},
};

constexpr const char* DEFAULT_SOURCE = "/dev/ttyUSB0:baud=115200 parity=N data=8 stop=1";

// How the member shows in the store and dialog: its name "aux<row+1>_<suffix>" is also its caption.
struct MEMBER_SPEC {
    std::string name;
    OPTION_SPEC spec;
    MEMBER_SPEC(int row, int index, const char* suffix, const char* default_text, int32_t kind,
                const char* min_text = nullptr, const char* max_text = nullptr)
        : name("aux" + std::to_string(row + 1) + "_" + suffix),
          spec{nullptr, default_text, kind, AUX_ROW_FIRST_ID + AUX_ROW_ID_STEP * row + index, nullptr, min_text,
               max_text}
    {
        spec.name = name.c_str();
        spec.caption = name.c_str();
    }
    operator const OPTION_SPEC&() const { return spec; }
};

std::unique_ptr<ACQUISITION_OPTIONS> options_in_force;

}  // namespace

AUX_CHANNEL_OPTIONS::AUX_CHANNEL_OPTIONS(ACQ_OPTS& store, int row)
    : enable(store, MEMBER_SPEC(row, 0, "enable", "False", KVDLG_CHECK_ALT)),
      chan(store, MEMBER_SPEC(row, 1, "chan", row_defaults[row].chan, KVDLG_TEXT)),
      field(store, MEMBER_SPEC(row, 2, "field", "1", KVDLG_INTEGER, "1", "10000")),
      scale(store, MEMBER_SPEC(row, 3, "scale", "1.0", KVDLG_NUMBER, "|1E-18", "|1E+18")),
      format(store, MEMBER_SPEC(row, 4, "format", row_defaults[row].format, KVDLG_TEXT)),
      unit(store, MEMBER_SPEC(row, 5, "unit", row_defaults[row].unit, KVDLG_TEXT)),
      center(store, MEMBER_SPEC(row, 6, "center", row_defaults[row].center, KVDLG_NUMBER, "1E-300", "1E+300")),
      span_div(store, MEMBER_SPEC(row, 7, "span_div", row_defaults[row].span_div, KVDLG_NUMBER, "1E-300", "1E+300")),
      alpha(store, MEMBER_SPEC(row, 8, "alpha", row_defaults[row].alpha, KVDLG_NUMBER, "0.0", "1.0")),
      source(store, MEMBER_SPEC(row, 9, "source", DEFAULT_SOURCE, KVDLG_TEXT)),
      qual(store, MEMBER_SPEC(row, 10, "qual", "", KVDLG_TEXT))
{
}

std::array<AUX_CHANNEL_OPTIONS, AUX_CHANNEL_ROWS> register_aux_channel_fields(ACQ_OPTS& store)
{
    return {{{store, 0}, {store, 1}, {store, 2}, {store, 3}}};
}

ACQUISITION_OPTIONS::ACQUISITION_OPTIONS() : aux(register_aux_channel_fields(*this)) {}

ACQUISITION_OPTIONS* acquisition_options()
{
  return options_in_force ? options_in_force.get() : reset_acquisition_options();
}

ACQUISITION_OPTIONS* reset_acquisition_options()
{
    acq_options_store = nullptr;
    options_in_force = std::make_unique<ACQUISITION_OPTIONS>();
    acq_options_store = options_in_force.get();
    return options_in_force.get();
}
