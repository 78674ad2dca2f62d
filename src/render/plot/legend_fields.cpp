// The legend-field stores and the column tables derived from them.
#include "render/plot/legend_fields.h"

#include "core/app_lock.h"
#include "model/source.h"
#include "render/plot/plot_slots.h"
#include "settings/settings.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"

#include <iterator>

KVSTORE<VPVAL> legend_params;
KVSTORE<VPVAL> legend_params_edit;
KVSTORE<VPVAL> legend_visible_fields;

const char* const legend_field_names[LEGEND_FIELD_COUNT] = {
    "Spot Cursor",    "RMS Integrated Noise (Degs)",
    "RMS Integrated Noise (Rads)",   "RMS Time Jitter",
    "SSB Carrier/Noise", "Residual FM",
    "Filename",       "Pathname",
    "Phase Record",   "Acquired",
    "Elapsed",        "Remaining",
    "Mask Margin",    "Mask Result",
    "Trace Window",   "DUT Freq",
    "Input Freq",     "Ref Freq",
    "Ref Amplitude",
};

int legend_column_count = 0;
std::vector<std::string> legend_column_names;
int legend_field_column[LEGEND_FIELD_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {


struct DEFAULT_FIELD {
    const char* name;
    uint32_t flags;
};

// The fields every legend offers, with their starting flag words.
constexpr DEFAULT_FIELD default_fields[] = {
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

constexpr const char* obsolete_fields[] = {"Ch 0", "Ch 1", "Clock A", "Clock B"};

bool offered(uint32_t flags)
{
    if (flags < LEGEND_ORDER_MIN)
        return false;
    if ((flags & LEGEND_DEV_ONLY) != 0 && !dev_mode)
        return false;
    return (flags & LEGEND_DEBUG_ONLY) == 0 || INI_debug_mode;
}

void sort_in_table_order(KVSTORE<VPVAL>& store)
{
    const bool saved = sort_by_name_only;
    sort_by_name_only = false;
    store.sort(0);
    sort_by_name_only = saved;
}

std::vector<LEGEND_PARAMETER_TEXT> legend_parameter_texts()
{
    std::vector<LEGEND_PARAMETER_TEXT> texts;
    for (const VPVAL* entry = legend_params.first(); entry != nullptr; entry = legend_params.next(entry))
        texts.push_back({entry->id, entry->name, entry->str()});
    return texts;
}

}  // namespace

void rebuild_legend_fields(bool use_edit_copy)
{
    std::lock_guard lock(app_lock);
    KVSTORE<VPVAL>& source = use_edit_copy ? legend_params_edit : legend_params;

    legend_visible_fields.clear();
    for (const VPVAL* entry = source.first(); entry != nullptr; entry = source.next(entry)) {
        if (!offered(entry->id))
            continue;
        VPVAL* field = legend_visible_fields.find(entry->name);
        if (field == nullptr)
            field = legend_visible_fields.addstr(entry->name, nullptr, "", entry->id, 0);
        if (field == nullptr)
            continue;
        field->type = entry->type;
        field->id = entry->id;
        field->set_text(entry->str());
    }
    sort_in_table_order(legend_visible_fields);

    legend_column_count = 0;
    legend_column_names.clear();
    std::fill(std::begin(legend_field_column), std::end(legend_field_column), -1);
    for (const VPVAL* field = legend_visible_fields.first(); field != nullptr;
         field = legend_visible_fields.next(field)) {
        const VPVAL* entry = source.find(field->name);
        if (entry == nullptr || (entry->id & LEGEND_SHOWN) == 0)
            continue;
        for (int k = 0; k < LEGEND_FIELD_COUNT; ++k) {
            if (names_equal(field->name, legend_field_names[k]))
                legend_field_column[k] = legend_column_count;
        }
        legend_column_names.emplace_back(field->name);
        ++legend_column_count;
    }
}

bool set_legend_field_shown(const char* name, bool shown)
{
    {
        std::lock_guard lock(app_lock);
        VPVAL* entry = legend_params.find(name);
        if (entry == nullptr)
            return false;
        entry->id = shown ? (entry->id | LEGEND_SHOWN) : (entry->id & ~LEGEND_SHOWN);
    }
    rebuild_legend_fields(false);
    return true;
}

bool legend_field_is_column(LEGEND_FIELD field)
{
    std::lock_guard lock(app_lock);
    return legend_field_column[field] >= 0;
}

void merge_legend_flags(const KVSTORE<KVAL>& attributes)
{
    constexpr uint32_t LEGEND_ATTRIBUTE = 0xFF000000;   // an attribute with any of these is offered
    constexpr uint32_t CARRIED = 0xFF00000C;            // order byte, development and debug bits
    constexpr uint32_t ADDED = CARRIED | LEGEND_SHOWN;
    bool changed = false;
    {
        std::lock_guard lock(app_lock);
        for (const KVAL* a = attributes.first(); a != nullptr; a = attributes.next(a)) {
            if ((a->id & LEGEND_ATTRIBUTE) == 0 || a->name[0] == '$')
                continue;
            VPVAL* field = legend_params.find(a->name);
            if (field == nullptr) {
                field = legend_params.addstr(a->name, nullptr, "", a->id & ADDED, 0);
                if (field == nullptr)
                    break;
                changed = true;
            }
            if (((field->id ^ a->id) & CARRIED) != 0) {
                field->id = (field->id & ~CARRIED) | (a->id & CARRIED);
                changed = true;
            }
        }
    }
    if (changed)
        rebuild_legend_fields(false);
}

void load_legend_parameters()
{
    {
        std::lock_guard lock(app_lock);
        legend_params.clear();
        for (const KVAL* line = app_settings.first(); line != nullptr; line = app_settings.next(line)) {
            if (names_equal(line->name, LEGEND_PARAMETER_KEY))
                legend_params.addstr(KEYDEF(line->str()), 0);
        }
        for (const char* name : obsolete_fields) {
            if (VPVAL* entry = legend_params.find(name))
                legend_params.remove(entry);
        }
        for (const DEFAULT_FIELD& field : default_fields) {
            if (legend_params.find(field.name) == nullptr)
                legend_params.addstr(field.name, nullptr, "", field.flags, 0);
        }
        sort_in_table_order(legend_params);
        settings_list_sources.legend_parameters = legend_parameter_texts;
    }
    legend_flags_sink = merge_legend_flags;
    rebuild_legend_fields(false);
}
