// The list of attached instruments an acquisition request offers: sixteen slots of list texts
// such as "Nordane 6640A (serial options)", merged with each fresh scan so that an instrument
// keeps its slot while it stays attached.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr int DEVICE_LIST_SIZE = 16;
inline constexpr int DEVICE_ENTRY_SIZE = 64;

// One slot: the list text (empty: the slot is free), whether a run of this or another program
// holds the instrument, and whether the bus found it held while no claim on it was held (a
// program that this one cannot see holds it: only a scan of the bus tells when it lets go).
struct DEVICE_LIST_ENTRY {
    char name[DEVICE_ENTRY_SIZE] = {};
    bool in_use = false;
    bool held_unseen = false;
};

// A debug line of the list's changes ("   Added <text> to device list\n").
using DEVICE_LIST_REPORT = void (*)(const char* line);

// Merges a scan into the list: an entry the scan no longer holds frees its slot, a new one takes
// the first free slot (none free: it is left out); one still there keeps its slot and takes its
// in-use mark from the scan, so the list follows a unit that a run takes or lets go. Texts compare
// exactly, or in any case when asked. Each removal and addition is reported; true when the list
// changed.
bool merge_device_scan(DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE], const DEVICE_LIST_ENTRY (&scan)[DEVICE_LIST_SIZE],
                       bool any_case, DEVICE_LIST_REPORT report);

// What a slot's list text ends with while a run of this or another program holds the instrument.
inline constexpr char IN_USE_SUFFIX[] = " (In use)";

// The text a list shows for a slot: its name, followed by IN_USE_SUFFIX while it is in use.
std::string device_list_text(const DEVICE_LIST_ENTRY& entry);

// Whether a shown text names an instrument in use (the suffix in any case).
bool device_text_in_use(const std::string& text);

// A shown text without the in-use mark at its end.
std::string device_text_unmarked(const std::string& text);

// The item a refilled list selects among the texts it shows: the unit shown selected before
// (kept: its text, compared without the in-use marks and in any case) while it is still listed,
// held or free; else, on a first fill or once that unit left the bus, the configured unit's while
// it is free (any case), else the first unit that no run holds, else the first item.
int chosen_device_item(const std::vector<std::string>& shown, const std::string& kept, const std::string& configured);

// The list text of an instrument: "<model> (<serial>)", or "<model> (<serial> <options>)" when it
// has option codes; at most DEVICE_ENTRY_SIZE - 1 characters.
std::string device_entry(const std::string& model, const std::string& serial, const std::string& options);

// What a start, an open or a firmware load refused for a unit that another run or program holds
// says: "<model> <serial> is already in use".
std::string unit_in_use_text(const std::string& model, const std::string& serial);

// What an open of a unit that failed says: unit_in_use_text for the unit found held (`busy_unit`),
// else the bus's reason for refusing a unit's claim (`claim_refusal`, naming what it could not
// use), else `otherwise`.
std::string unit_open_failure(const std::string& model, const std::string& busy_unit, const std::string& claim_refusal,
                              const std::string& otherwise);

// A list text's parts: the model before " (", and inside the parentheses the serial up to the
// first blank and the options after it.
struct DEVICE_ENTRY_PARTS {
    std::string model;
    std::string serial;
    std::string options;
};

// The parts of a list text; none for a text without " (".
std::optional<DEVICE_ENTRY_PARTS> split_device_entry(const std::string& text);

// The name by which a run claims the instrument of a list text (platform/sys/device_claim.h): its
// serial; empty for a text without one.
std::string device_claim_name(const std::string& text);
