// The legend fields: which measurement attributes can be columns of the legend table under the
// graph, which of them are shown and in which order. Each field is a VPVAL whose id is its flag
// word: the top byte orders the columns from left to right (a word below 0x01000000 is never a
// column), bit 0 shows the field, bit 2 offers it only in development mode and bit 3 only in
// debug mode; other bits choose how the legend formats its cells and are carried along.
//
// Every change of the three stores and every rebuild happens under app_lock; the frame renderer
// takes it too while it reads the column tables.
#pragma once

#include "core/kv_store.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t LEGEND_SHOWN = 0x1;
inline constexpr uint32_t LEGEND_DEV_ONLY = 0x4;
inline constexpr uint32_t LEGEND_DEBUG_ONLY = 0x8;
inline constexpr uint32_t LEGEND_ORDER_MIN = 0x01000000;

// The master set (saved as the "viewable_parameter" lines of the settings), the working copy
// of the legend-field dialog, and the fields currently offered, in table order.
extern KVSTORE<VPVAL> legend_params;
extern KVSTORE<VPVAL> legend_params_edit;
extern KVSTORE<VPVAL> legend_visible_fields;

// The fields the legend fills specially, in the order of legend_field_column.
enum LEGEND_FIELD {
    LF_SPOT_CURSOR,
    LF_RMS_DEGS,
    LF_RMS_RADS,
    LF_RMS_JITTER,
    LF_SSB_CARRIER_NOISE,
    LF_RESIDUAL_FM,
    LF_FILENAME,
    LF_PATHNAME,
    LF_PHASE_RECORD,
    LF_ACQUIRED,
    LF_ELAPSED,
    LF_REMAINING,
    LF_MASK_MARGIN,
    LF_MASK_RESULT,
    LF_TRACE_WINDOW,
    LF_DUT_FREQ,
    LF_INPUT_FREQ,
    LF_REF_FREQ,
    LF_REF_AMPLITUDE,
    LEGEND_FIELD_COUNT,
};
extern const char* const legend_field_names[LEGEND_FIELD_COUNT];

// The shown columns: their count, their field names, and the column of each special field
// (-1 when it is not a column).
extern int legend_column_count;
extern std::vector<std::string> legend_column_names;
extern int legend_field_column[LEGEND_FIELD_COUNT];

// Rebuilds legend_visible_fields and the column tables from legend_params, or from
// legend_params_edit for the dialog's live preview.
void rebuild_legend_fields(bool use_edit_copy);

// Sets or clears the shown bit of the master entry of that name (any case) and rebuilds from the
// master; false, changing nothing, when there is no such field.
bool set_legend_field_shown(const char* name, bool shown);
// Whether the field is a shown column of the current legend.
bool legend_field_is_column(LEGEND_FIELD field);

// Offers every legend attribute of a measurement (an id with any of its top eight bits, a name
// not beginning with '$') as a field of legend_params, added unshown when missing, and carries
// the attribute's order byte and mode bits into a field that exists; rebuilds the fields when
// anything changed. The measurement slots' legend-flag sink.
void merge_legend_flags(const KVSTORE<KVAL>& attributes);

// The start-up filling of legend_params: the "viewable_parameter" lines of app_settings
// ("0x%08X \"%s\" %s": flag word, name, value), without the obsolete fields "Ch 0", "Ch 1",
// "Clock A" and "Clock B", then every default field that is still absent; sorted in table
// order and rebuilt. Also installs the settings-list source that saves legend_params and
// merge_legend_flags as the slots' legend-flag sink.
void load_legend_parameters();
