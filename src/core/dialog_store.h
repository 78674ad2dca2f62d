// Key/value stores whose entries know the dialog control that shows them: to_dialog moves every
// bound entry into its control, from_dialog validates the controls against the entries' limits
// and moves them back.
//
//   KVDLGSTORE options;
//   KVDLGFIELD* e = options.adddbl("Span", &span, "10");
//   e->kind = KVDLG_NUMBER; e->ctrl_ID = ID_SPAN;
//   set_field_text(e->caption, "Span"); set_field_text(e->min_text, "0.1"); ...
//   options.to_dialog(dialog, true, false);                // when the dialog opens
//   if (options.from_dialog(dialog, &changed, false)) ...  // when the user confirms
#pragma once

#include <cstdio>
#include <cstdint>

#include "core/kv_store.h"

struct UiDialog;

// Kinds of control an entry is shown in.
enum KVDLG_KIND : int32_t {
    KVDLG_TEXT = 0,      // text edit
    KVDLG_NUMBER = 1,    // numeric edit, limits tested
    KVDLG_INTEGER = 2,   // integer edit, limits tested with 0.01 of slack
    KVDLG_CHECK = 3,     // check box
    KVDLG_CHECK_ALT = 4, // check box
    KVDLG_COMBO = 5,     // combo box (drop list) holding the selected index
};

inline constexpr size_t KVDLG_TEXT_SIZE = 512;
inline constexpr size_t KVDLG_CHOICES_SIZE = 4096;

struct KVDLGFIELD : KVAL {
    int32_t kind = KVDLG_TEXT;   // other values are not transferred
    int32_t ctrl_ID = 0;         // 0: not bound to a control
    char caption[KVDLG_TEXT_SIZE] = {};        // the name used in messages
    char choices[KVDLG_CHOICES_SIZE] = {};     // combo-box entries separated by "\n"
    // Limits as text; a leading '|' compares the value's magnitude. An empty limit is no limit.
    char min_text[KVDLG_TEXT_SIZE] = {};
    char max_text[KVDLG_TEXT_SIZE] = {};
    char default_text[KVDLG_TEXT_SIZE] = {};   // shown in messages, used for an empty value
    bool enabled = true;                       // the control takes part in transfers

    // Numeric and integer entries: null when the text (null: the entry's value) is acceptable,
    // else the text that should replace it (default_text for an empty or non-numeric text,
    // min_text or max_text for one out of range).
    const char* check_range(const char* text = nullptr) const;
};

// Copies the text into a field of the entry, cut to fit.
template <size_t N>
void set_field_text(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

class KVDLGSTORE : public KVSTORE<KVDLGFIELD> {
public:
    // Validates every visible, bound control, then stores them all. The first invalid one is
    // reported (level KV_ERROR), gets the focus, and nothing is stored: false. changed (may be
    // null) is set when a stored value differs. With read_enabled, each entry's enabled flag is
    // first taken from its control.
    bool from_dialog(UiDialog* dialog, bool* changed, bool read_enabled);
    // Shows every bound entry in its control, replacing values out of range first. With
    // lists_only only the combo boxes' lists are refilled. With set_enabled each control is
    // enabled or disabled by its entry's flag.
    void to_dialog(UiDialog* dialog, bool set_enabled, bool lists_only);
};

// The store of measurement attributes, script slots and plug-in options: errors are shown in a
// message box.
class KVBASE : public KVDLGSTORE {
public:
    void sink(int level, const char* text) override;
};

// The host's acquisition-options store: its members are OPTION_MEMBER values; reports go to
// standard output (errors also to last_error).
class ACQ_OPTS : public virtual KVDLGSTORE {
public:
    void sink(int level, const char* text) override;
};

// How an OPTION_MEMBER shows in its store and dialog.
struct OPTION_SPEC {
    const char* name;
    const char* default_text = nullptr;
    int32_t kind = KVDLG_TEXT;
    int32_t ctrl_ID = 0;
    const char* caption = nullptr;
    const char* min_text = nullptr;
    const char* max_text = nullptr;
    const char* choices = nullptr;
    uint32_t id = 0;
    int32_t flags = 0;
};

inline constexpr size_t OPTION_TEXT_SIZE = 1024;

KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, int32_t& value);
KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, double& value);
KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, bool& value);
KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, char (&value)[OPTION_TEXT_SIZE]);

// A member of an option record: a value (int32_t, double, bool or char[OPTION_TEXT_SIZE]) bound
// to an entry that it adds to its store, and removes from it when destroyed. entry is null when
// the store refused the entry (reported by the store).
template <class V>
struct OPTION_MEMBER {
    V value{};
    KVDLGFIELD* entry = nullptr;
    KVDLGSTORE* store = nullptr;

    OPTION_MEMBER(KVDLGSTORE& owner, const OPTION_SPEC& spec)
        : entry(add_option_entry(owner, spec, value)), store(&owner)
    {
    }
    ~OPTION_MEMBER()
    {
        if (entry)
            store->remove(entry);
    }
    OPTION_MEMBER(const OPTION_MEMBER&) = delete;
    OPTION_MEMBER& operator=(const OPTION_MEMBER&) = delete;
};
