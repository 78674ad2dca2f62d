// What the noise-file imports write into a slot's attributes, and the spur rule they share.
#pragma once

#include <cstdint>

#include "core/kv_store.h"
#include "model/spur_tables.h"

// Attribute ids of the entries an import adds.
inline constexpr uint32_t ATTR_ID_TRACE = 0x05000001u;
inline constexpr uint32_t ATTR_ID_NOTES = 0x0A000001u;
inline constexpr uint32_t ATTR_ID_IMPORTED_FROM = 0xFA000000u;
inline constexpr uint32_t ATTR_ID_INSTRUMENT = 0xE6000001u;
inline constexpr uint32_t ATTR_ID_TIME_DATE = 0xC8000000u;
inline constexpr uint32_t ATTR_ID_DURATION = 0x3C001001u;
inline constexpr uint32_t ATTR_ID_INPUT_FREQ = 0x14200081u;
inline constexpr uint32_t ATTR_ID_INPUT_AMPLITUDE = 0x19200010u;

// Replaces the text of the entry of that name, or adds it as a STR entry with the id.
void set_or_add_text(KVSTORE<KVAL>& a, const char* name, const char* text, uint32_t id);
// Replaces the value of the entry of that name, or adds it as a DBL entry with the id.
void set_or_add_number(KVSTORE<KVAL>& a, const char* name, double value, uint32_t id);
void remove_attribute(KVSTORE<KVAL>& a, const char* name);

// "Trace", "Notes" (empty when missing), "Imported From", "Instrument" and "Driver" (empty
// when missing).
void set_import_origin(KVSTORE<KVAL>& a, const char* title, const char* path, const char* instrument);
// "L(f) Max Scale" and "L(f) Min Scale" from the level extremes rounded out to 10 dB,
// "PN Max Offset" and "PN Min Offset" from the offset extremes.
void set_noise_scales(KVSTORE<KVAL>& a, double min_level, double max_level, double min_offset,
                      double max_offset);

// Appends an imported spur, each width raised to |offset| / 30 when smaller; false when the
// table is full.
bool add_imported_spur(SPUR_TABLE& table, double dBc, double offset, double lower_width, double upper_width,
                       double lower_noise, double upper_noise);
