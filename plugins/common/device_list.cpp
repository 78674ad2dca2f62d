#include "common/device_list.h"

#include <cstdio>
#include <cstring>

#include <strings.h>

namespace {

// The first entry equal to the text, or null; an empty entry is not compared and, when free_slot
// is given and still null, becomes the first free one.
const DEVICE_LIST_ENTRY* listed(const DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE], const char* text, bool any_case,
                                const DEVICE_LIST_ENTRY** free_slot)
{
    for (const DEVICE_LIST_ENTRY& entry : list) {
        if (entry.name[0] == '\0') {
            if (free_slot && !*free_slot)
                *free_slot = &entry;
            continue;
        }
        if ((any_case ? strcasecmp(entry.name, text) : std::strcmp(entry.name, text)) == 0)
            return &entry;
    }
    return nullptr;
}

void report_change(DEVICE_LIST_REPORT report, const char* change, const char* text, const char* preposition)
{
    char line[DEVICE_ENTRY_SIZE + 32];
    std::snprintf(line, sizeof line, "   %s %s %s device list\n", change, text, preposition);
    report(line);
}

}  // namespace

bool merge_device_scan(DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE], const DEVICE_LIST_ENTRY (&scan)[DEVICE_LIST_SIZE],
                       bool any_case, DEVICE_LIST_REPORT report)
{
    bool changed = false;
    for (DEVICE_LIST_ENTRY& old : list) {
        if (old.name[0] != '\0' && !listed(scan, old.name, any_case, nullptr)) {
            report_change(report, "Removed", old.name, "from");
            old = DEVICE_LIST_ENTRY{};
            changed = true;
        }
    }
    for (const DEVICE_LIST_ENTRY& entry : scan) {
        if (entry.name[0] == '\0')
            continue;
        const DEVICE_LIST_ENTRY* free_slot = nullptr;
        if (const DEVICE_LIST_ENTRY* kept = listed(list, entry.name, any_case, &free_slot)) {
            DEVICE_LIST_ENTRY& slot = list[kept - list];
            slot.held_unseen = entry.held_unseen;
            if (slot.in_use != entry.in_use) {
                slot.in_use = entry.in_use;
                changed = true;
            }
            continue;
        }
        if (!free_slot)
            continue;
        list[free_slot - list] = entry;
        report_change(report, "Added", entry.name, "to");
        changed = true;
    }
    return changed;
}

std::string device_list_text(const DEVICE_LIST_ENTRY& entry)
{
    return entry.in_use ? std::string(entry.name) + IN_USE_SUFFIX : std::string(entry.name);
}

bool device_text_in_use(const std::string& text)
{
    const size_t suffix = std::strlen(IN_USE_SUFFIX);
    return text.size() >= suffix && strcasecmp(text.c_str() + text.size() - suffix, IN_USE_SUFFIX) == 0;
}

std::string device_text_unmarked(const std::string& text)
{
    return device_text_in_use(text) ? text.substr(0, text.size() - std::strlen(IN_USE_SUFFIX)) : text;
}

int chosen_device_item(const std::vector<std::string>& shown, const std::string& kept, const std::string& configured)
{
    const std::string unit = device_text_unmarked(kept);
    int configured_item = -1;
    int first_free = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!unit.empty() && strcasecmp(device_text_unmarked(shown[i]).c_str(), unit.c_str()) == 0)
            return static_cast<int>(i);
        if (configured_item < 0 && strcasecmp(shown[i].c_str(), configured.c_str()) == 0)
            configured_item = static_cast<int>(i);
        if (first_free < 0 && !device_text_in_use(shown[i]))
            first_free = static_cast<int>(i);
    }
    return configured_item >= 0 ? configured_item : first_free >= 0 ? first_free : 0;
}

std::string device_entry(const std::string& model, const std::string& serial, const std::string& options)
{
    std::string entry = model + " (" + serial + (options.empty() ? "" : " " + options) + ")";
    if (entry.size() > DEVICE_ENTRY_SIZE - 1)
        entry.resize(DEVICE_ENTRY_SIZE - 1);
    return entry;
}

std::string unit_in_use_text(const std::string& model, const std::string& serial)
{
    return model + " " + serial + " is already in use";
}

std::string unit_open_failure(const std::string& model, const std::string& busy_unit, const std::string& claim_refusal,
                              const std::string& otherwise)
{
    if (!busy_unit.empty())
        return unit_in_use_text(model, busy_unit);
    return claim_refusal.empty() ? otherwise : claim_refusal;
}

std::optional<DEVICE_ENTRY_PARTS> split_device_entry(const std::string& text)
{
    const size_t open = text.find(" (");
    if (open == std::string::npos)
        return std::nullopt;
    const size_t close = text.rfind(')');
    const std::string inside =
        text.substr(open + 2, close == std::string::npos || close < open + 2 ? std::string::npos : close - open - 2);
    const size_t blank = inside.find(' ');
    return DEVICE_ENTRY_PARTS{text.substr(0, open), inside.substr(0, blank),
                              blank == std::string::npos ? "" : inside.substr(blank + 1)};
}

std::string device_claim_name(const std::string& text)
{
    const std::optional<DEVICE_ENTRY_PARTS> parts = split_device_entry(text);
    return parts ? parts->serial : std::string();
}
