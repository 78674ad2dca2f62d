#include "shell/startup_lists.h"

#include "platform/dsp/number_text.h"
#include "settings/program_lists.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

std::vector<RECENT_SCRIPT_TEXT> recent_scripts;

namespace {

constexpr double default_noise_markers[] = {0.1, 1, 10, 100, 1000, 10000, 100000, 1000000};

bool named(const KVAL& entry, const char* key) { return strcasecmp(entry.name, key) == 0; }

}  // namespace

void read_noise_markers(const KVSTORE<KVAL>& settings, bool settings_loaded)
{
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    if (!settings_loaded) {
        std::copy(std::begin(default_noise_markers), std::end(default_noise_markers), noise_markers);
        return;
    }
    int filled = 0;
    for (const KVAL* entry = settings.first(); entry != nullptr && filled < NOISE_MARKER_COUNT;
         entry = settings.next(entry)) {
        if (named(*entry, NOISE_MARKER_KEY))
            noise_markers[filled++] = fast_atof_str(entry->str(), nullptr);
    }
}

void read_recent_scripts(const KVSTORE<KVAL>& settings)
{
    recent_scripts.clear();
    for (const KVAL* entry = settings.first();
         entry != nullptr && static_cast<int>(recent_scripts.size()) < RECENT_SCRIPT_COUNT;
         entry = settings.next(entry)) {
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

void install_startup_list_sources()
{
    settings_list_sources.recent_scripts = [] { return recent_scripts; };
    settings_list_sources.noise_markers = [] {
        return std::vector<double>(std::begin(noise_markers), std::end(noise_markers));
    };
}
