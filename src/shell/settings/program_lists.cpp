#include "shell/settings/program_lists.h"

#include "platform/dsp/number_text.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

double noise_markers[NOISE_MARKER_COUNT] = {};
std::vector<RECENT_SCRIPT_TEXT> recent_scripts;
std::vector<LEGEND_PARAMETER_TEXT> legend_fields;

namespace {

struct DEFAULT_LEGEND_FIELD {
    const char* name;
    uint32_t flags;
};

// The top byte of each flag word orders the legend.
constexpr DEFAULT_LEGEND_FIELD default_legend_fields[] = {
    {"Phase Record", 0x41000200},
    {"Trace Window", 0x46000200},
    {"Acquired", 0x41000201},
    {"Elapsed", 0x3E000001},
    {"Remaining", 0x3E000000},
    {"Spot Cursor", 0x37000001},
    {"RMS Integrated Noise (Degs)", 0x38100400},
    {"RMS Integrated Noise (Rads)", 0x38100800},
    {"RMS Time Jitter", 0x38100040},
    {"SSB Carrier/Noise", 0x38100020},
    {"Residual FM", 0x38100080},
    {"Filename", 0x0F000000},
    {"Pathname", 0x0F000000},
    {"Mask Result", 0x3F000000},
    {"Mask Margin", 0x40000000},
};

constexpr const char* obsolete_legend_fields[] = {"Ch 0", "Ch 1", "Clock A", "Clock B"};

constexpr double default_noise_markers[] = {0.1, 1, 10, 100, 1000, 10000, 100000, 1000000};

bool named(const KVAL& entry, const char* key) { return strcasecmp(entry.name, key) == 0; }

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool in_group_order(const LEGEND_PARAMETER_TEXT& a, const LEGEND_PARAMETER_TEXT& b)
{
    const uint32_t group_a = a.flags >> 24;
    const uint32_t group_b = b.flags >> 24;
    if (group_a != group_b)
        return group_a < group_b;
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

}  // namespace

void set_default_noise_markers()
{
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    std::copy(std::begin(default_noise_markers), std::end(default_noise_markers), noise_markers);
}

void read_noise_markers(const KVSTORE<KVAL>& settings, bool settings_loaded)
{
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    int filled = 0;
    for (const KVAL* entry = settings.first(); entry != nullptr && filled < NOISE_MARKER_COUNT;
         entry = settings.next(entry)) {
        if (named(*entry, NOISE_MARKER_KEY))
            noise_markers[filled++] = fast_atof_str(entry->str(), nullptr);
    }
    if (!settings_loaded)
        set_default_noise_markers();
}

void read_recent_scripts(const KVSTORE<KVAL>& settings)
{
    recent_scripts.clear();
    for (const KVAL* entry = settings.first(); entry != nullptr; entry = settings.next(entry)) {
        if (static_cast<int>(recent_scripts.size()) >= RECENT_SCRIPT_COUNT)
            break;
        if (!named(*entry, RECENT_SCRIPT_KEY))
            continue;
        const char* value = entry->str();
        const char* comma = std::strchr(value, ',');
        if (comma == nullptr)
            continue;
        const std::string mjd(value, comma);
        recent_scripts.push_back({fast_atof_str(mjd.c_str(), nullptr), comma + 1});
    }
}

void read_legend_fields(KVSTORE<KVAL>& settings)
{
    legend_fields.clear();
    for (const KVAL* entry = settings.first(); entry != nullptr; entry = settings.next(entry)) {
        if (!named(*entry, LEGEND_PARAMETER_KEY))
            continue;
        std::string line = entry->str();
        uint32_t flags = 0;
        char* name = nullptr;
        char* value = nullptr;
        if (!settings.parse_keydef(line.data(), &flags, &name, &value))
            continue;
        const auto present = [&](const LEGEND_PARAMETER_TEXT& field) { return same_name(field.name, name); };
        if (std::any_of(legend_fields.begin(), legend_fields.end(), present)) {
            settings.report(KV_WARNING, "KVAL error: addstr(%s) already present", name);
            continue;
        }
        legend_fields.push_back({flags, name, value});
    }
    for (const char* obsolete : obsolete_legend_fields) {
        std::erase_if(legend_fields,
                      [&](const LEGEND_PARAMETER_TEXT& field) { return same_name(field.name, obsolete); });
    }
    for (const DEFAULT_LEGEND_FIELD& field : default_legend_fields) {
        const auto present = [&](const LEGEND_PARAMETER_TEXT& f) { return same_name(f.name, field.name); };
        if (std::none_of(legend_fields.begin(), legend_fields.end(), present))
            legend_fields.push_back({field.flags, field.name, ""});
    }
    std::stable_sort(legend_fields.begin(), legend_fields.end(), in_group_order);
}

void install_program_list_sources()
{
    settings_list_sources.recent_scripts = [] { return recent_scripts; };
    settings_list_sources.legend_parameters = [] { return legend_fields; };
    settings_list_sources.noise_markers = [] {
        return std::vector<double>(std::begin(noise_markers), std::end(noise_markers));
    };
}
