// The acquisition options: settings that apply to every acquisition whichever plug-in runs it.
// Four rows of auxiliary channels, each bound to an entry of the options store (saved as
// acqopts.ini beside the settings); the acquisition delay and the autosave interval are settings
// of the settings table that the options dialog edits too.
#pragma once

#include <array>
#include <memory>

#include "core/dialog_store.h"

inline constexpr int AUX_CHANNEL_ROWS = 4;
// Control IDs: row r (0..3) uses AUX_ROW_FIRST_ID + 20 r (its Enable box) to that + 10.
inline constexpr int AUX_ROW_FIRST_ID = 1700;
inline constexpr int AUX_ROW_ID_STEP = 20;
inline constexpr int AUX_ROW_FIELDS = 11;

// One auxiliary channel row, its members in store order.
struct AUX_CHANNEL_OPTIONS {
    AUX_CHANNEL_OPTIONS(ACQ_OPTS& store, int row);

    OPTION_MEMBER<bool> enable;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> chan;     // the trace name
    OPTION_MEMBER<int32_t> field;                   // which number of a line, from 1
    OPTION_MEMBER<double> scale;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> format;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> unit;
    OPTION_MEMBER<double> center;
    OPTION_MEMBER<double> span_div;
    OPTION_MEMBER<double> alpha;
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> source;   // the data source's port text
    OPTION_MEMBER<char[OPTION_TEXT_SIZE]> qual;     // lines holding it are not used
};

// Registers the 44 members, row by row, into the store.
std::array<AUX_CHANNEL_OPTIONS, AUX_CHANNEL_ROWS> register_aux_channel_fields(ACQ_OPTS& store);

// The options store with its members, all at their defaults when created.
class ACQUISITION_OPTIONS : public ACQ_OPTS {
public:
    ACQUISITION_OPTIONS();

    std::array<AUX_CHANNEL_OPTIONS, AUX_CHANNEL_ROWS> aux;
};

// The store in force, created at its defaults when there is none yet. Main thread.
ACQUISITION_OPTIONS* acquisition_options();
// Creates the store at start-up, or replaces it with a fresh one at its defaults ("Restore
// defaults"), and makes it the one that the settings files read and write.
ACQUISITION_OPTIONS* reset_acquisition_options();
