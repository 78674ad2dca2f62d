// Value texts of the list lines of the settings file.
#include "settings/settings_lists.h"

#include "core/c_locale.h"

#include <cinttypes>

SETTINGS_LIST_SOURCES settings_list_sources;

namespace {

constexpr size_t LEGEND_PARAMETER_MAX = 3067;
constexpr size_t RECENT_SCRIPT_MAX = 1022;

// Cuts the text to at most max bytes without splitting a UTF-8 sequence.
std::string cut_text(std::string text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string fixed_text(double value)
{
    char buffer[400];   // "%lf" of the largest double
    c_snprintf(buffer, sizeof buffer, "%lf", value);
    return buffer;
}

}  // namespace

std::string plot_path_text(const std::string& path)
{
    return path;
}

std::string legend_parameter_text(const LEGEND_PARAMETER_TEXT& parameter)
{
    char flags[16];
    c_snprintf(flags, sizeof flags, "0x%08" PRIX32, parameter.flags);
    return cut_text(std::string(flags) + " \"" + parameter.name + "\" " + parameter.value, LEGEND_PARAMETER_MAX);
}

std::string recent_script_text(const RECENT_SCRIPT_TEXT& script)
{
    return cut_text(fixed_text(script.mjd) + "," + script.path, RECENT_SCRIPT_MAX);
}

std::string noise_marker_text(double offset_hz)
{
    return fixed_text(offset_hz);
}
