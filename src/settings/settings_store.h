// The settings store: every setting of settings.h is an entry of app_settings bound to its
// variable, registered before main in the order of the settings tables. The store converts
// the variables to and from text only when varnex.ini is read or written.
#pragma once

#include "core/dialog_store.h"
#include "core/kv_store.h"

#include <string>
#include <vector>

extern KVSTORE<KVAL> app_settings;

// The acquisition-options store, saved beside the settings as acqopts.ini. Its owner creates
// it at start-up and sets this pointer; null while there is none.
extern ACQ_OPTS* acq_options_store;

inline constexpr char SETTINGS_FILE_NAME[] = "varnex.ini";
inline constexpr char ACQ_OPTIONS_FILE_NAME[] = "acqopts.ini";

// Reads varnex.ini of the folder (the settings folder, ending in '/') over the variables and
// checks every number and switch read: a text that is no finite number of the setting's type
// gives the default, a number out of the setting's range its nearest bound (the default where
// the numbers name choices), and one warning names each such key with its text and the value
// used. Then switches off the settings that never outlive a run of the program and reads
// acqopts.ini into the acquisition-options store when there is one. True when varnex.ini was
// read, also past lines the store could not take; false when it is missing, which is no error,
// or could not be read. A store's last_error holds the last line it refused, or why its file could
// not be read (naming the file).
bool load_settings(const char* folder);

// Replaces every entry of the list's name (settings_lists.h) by one repeatable text entry per
// value.
void replace_settings_list(const char* key, const std::vector<std::string>& values);

// Rewrites the program lists from their sources (settings_lists.h), then writes varnex.ini and,
// when the acquisition-options store exists, acqopts.ini into the folder, creating the folder
// with its parents. Each file goes through a temporary file that replaces the old one only
// when it was written whole, so a failed save keeps the old file. Failures are reported
// through the stores' error sinks; false when either file was not saved.
bool save_settings(const char* folder);
