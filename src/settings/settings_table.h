// The tables of the settings: every setting's name, type and variable, and every colour's
// variable, default and label, in registration order.
#pragma once

#include "core/kv_value.h"
#include "settings/settings.h"

#include <cstdint>

struct VALUE_SETTING {
    const char* name;
    KV_TYPE type;     // KV_STR, KV_S32, KV_HEX, KV_DBL or KV_BLN
    void* variable;   // char[SETTING_TEXT_SIZE], int32_t, uint32_t, double or bool by type
    // The range of a number or switch setting, bounds included (0 to 1 for a switch); a value
    // read from the settings file outside it is clamped into it, unless the numbers name
    // choices rather than amounts: then no bound is nearer in meaning, and it takes the default.
    double lowest = 0;
    double highest = 0;
    bool choices = false;
};

struct COLOR_SETTING {
    const char* name;
    uint32_t* color;                // the current colour
    const uint32_t* default_color;
    const char* label;              // the entry's text in the colour list of the Display menu
};

inline constexpr int VALUE_SETTING_COUNT = 84;
inline constexpr int COLOR_SETTING_COUNT = 51;

// Both tables in registration order; a colour's index here is its index in the renderer's
// colours array and in the colour list, and COLOR_TRACE_1 + n is the trace colour of display
// position n.
extern const VALUE_SETTING value_settings[VALUE_SETTING_COUNT];
extern const COLOR_SETTING color_settings[COLOR_SETTING_COUNT];

// Swaps the noise-integration limits when the lower lies above the upper.
void order_integration_offsets();
