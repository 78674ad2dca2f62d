#include "core/dialog_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/assertion.h"
#include "core/number_helpers.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace {

constexpr size_t CONTROL_TEXT_SIZE = 512;   // control texts are read up to 511 bytes

// A limit: its text after an optional leading '|', which asks for the magnitude.
struct Limit {
    bool present = false;
    bool magnitude = false;
    double value = 0;
};

Limit read_limit(const char* text)
{
    Limit limit;
    if (*text == '|') {
        limit.magnitude = true;
        ++text;
    }
    // An empty limit is no limit, not a limit of 0.
    limit.present = *text != '\0';
    if (limit.present)
        limit.value = parse_double(text);
    return limit;
}

bool is_edit_kind(int kind)
{
    return kind == KVDLG_TEXT || kind == KVDLG_NUMBER || kind == KVDLG_INTEGER;
}

// An integer text: rounded and rewritten with "%d" (an empty text becomes 0).
std::string rounded_integer_text(const char* text)
{
    return std::to_string(round_to_i32(parse_double(text)));
}

bool integer_characters_only(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '-' && *p != '+')
            return false;
    return true;
}

// The index an entry holds: its S32 value, or any other value read as a number and rounded.
int index_value(const KVDLGFIELD& e)
{
    return e.type == KV_S32 ? e.num_value() : round_to_i32(parse_double(e.str()));
}

bool transfers(UiDialog* dialog, const KVDLGFIELD& e)
{
    return e.ctrl_ID != 0 && dialog_has_control(dialog, e.ctrl_ID);
}

}  // namespace

const char* KVDLGFIELD::check_range(const char* text) const
{
    if (kind != KVDLG_NUMBER && kind != KVDLG_INTEGER)
        return nullptr;
    if (!text)
        text = str();
    if (*text == '\0')
        return default_text;
    const Limit low = read_limit(min_text);
    const Limit high = read_limit(max_text);
    bool ok = false;
    double value = parse_double(text, &ok);
    if (!ok)
        return default_text;
    if (low.magnitude || high.magnitude)
        value = std::fabs(value);
    const double slack = kind == KVDLG_INTEGER ? 0.01 : 0.0;
    if (low.present && value < low.value - slack)
        return min_text;
    if (high.present && value > high.value + slack)
        return max_text;
    return nullptr;
}

bool KVDLGSTORE::from_dialog(UiDialog* dialog, bool* changed, bool read_enabled)
{
    char text[CONTROL_TEXT_SIZE];
    for (KVDLGFIELD* e = first(); e; e = next(e)) {
        if (!transfers(dialog, *e) || !dialog_is_visible(dialog, e->ctrl_ID))
            continue;
        if (read_enabled)
            e->enabled = dialog_is_enabled(dialog, e->ctrl_ID);
        if (!e->enabled || !is_edit_kind(e->kind))
            continue;
        dialog_text(dialog, e->ctrl_ID, text, sizeof text);
        const bool has_default = e->default_text[0] != '\0';
        bool valid = true;
        if (text[0] != '\0' || e->kind == KVDLG_TEXT) {
            std::string checked = text;
            if (e->kind == KVDLG_INTEGER) {
                if (!integer_characters_only(text)) {
                    if (has_default)
                        report(KV_ERROR, "%s must be an integer value from %s to %s (default = %s)", e->caption,
                               e->min_text, e->max_text, e->default_text);
                    else
                        report(KV_ERROR, "%s must be an integer value from %s to %s", e->caption, e->min_text,
                               e->max_text);
                    valid = false;
                } else {
                    checked = rounded_integer_text(text);
                }
            }
            if (valid && e->check_range(checked.c_str())) {
                if (has_default)
                    report(KV_ERROR, "%s out of range (%s): enter a value from %s to %s (default = %s)", e->caption,
                           checked.c_str(), e->min_text, e->max_text, e->default_text);
                else
                    report(KV_ERROR, "%s out of range (%s): enter a value from %s to %s", e->caption,
                           checked.c_str(), e->min_text, e->max_text);
                valid = false;
            }
        } else if (e->kind != KVDLG_TEXT && dialog_is_enabled(dialog, e->ctrl_ID) && e->min_text[0] != '\0' &&
                   e->max_text[0] != '\0') {
            if (has_default)
                report(KV_ERROR, "%s invalid: enter a value from %s to %s (default = %s)", e->caption, e->min_text,
                       e->max_text, e->default_text);
            else
                report(KV_ERROR, "%s invalid: enter a value from %s to %s", e->caption, e->min_text, e->max_text);
            valid = false;
        }
        if (!valid) {
            dialog_set_focus(dialog, e->ctrl_ID);
            return false;
        }
    }

    for (KVDLGFIELD* e = first(); e; e = next(e)) {
        if (!transfers(dialog, *e) || !dialog_is_visible(dialog, e->ctrl_ID) || !e->enabled)
            continue;
        switch (e->kind) {
        case KVDLG_TEXT:
        case KVDLG_NUMBER:
        case KVDLG_INTEGER: {
            dialog_text(dialog, e->ctrl_ID, text, sizeof text);
            const std::string value = e->kind == KVDLG_INTEGER ? rounded_integer_text(text) : std::string(text);
            if (!put(e->name, value.c_str(), changed))
                return false;
            break;
        }
        case KVDLG_CHECK:
        case KVDLG_CHECK_ALT:
            if (!put(e->name, dialog_check(dialog, e->ctrl_ID) ? "True" : "False", changed))
                return false;
            break;
        case KVDLG_COMBO: {
            const int index = std::max(dialog_selection(dialog, e->ctrl_ID), 0);
            if (changed && index_value(*e) != index)
                *changed = true;
            if (!e->set_num(index))
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void KVDLGSTORE::to_dialog(UiDialog* dialog, bool set_enabled, bool lists_only)
{
    for (KVDLGFIELD* e = first(); e; e = next(e)) {
        if (!transfers(dialog, *e) || e->kind < 0 || e->kind > KVDLG_COMBO)
            continue;
        switch (e->kind) {
        case KVDLG_TEXT:
        case KVDLG_NUMBER:
        case KVDLG_INTEGER:
            if (!lists_only) {
                if (const char* replacement = e->check_range()) {
                    const std::string copy = replacement;   // the replacement is one of e's fields
                    put(e->name, copy.c_str());
                }
                const bool shown = dialog_set_text(dialog, e->ctrl_ID, e->str());
                VX_ASSERT(shown);
            }
            break;
        case KVDLG_CHECK:
        case KVDLG_CHECK_ALT:
            if (!lists_only)
                dialog_set_check(dialog, e->ctrl_ID, e->bool_value() ? 1 : 0);
            break;
        case KVDLG_COMBO: {
            dialog_clear_items(dialog, e->ctrl_ID);
            std::string choices = e->choices;
            size_t start = 0;
            while (start < choices.size()) {
                size_t end = choices.find('\n', start);
                if (end == std::string::npos)
                    end = choices.size();
                if (end > start)
                    dialog_add_item(dialog, e->ctrl_ID, choices.substr(start, end - start).c_str());
                start = end + 1;
            }
            if (!lists_only) {
                const int count = dialog_item_count(dialog, e->ctrl_ID);
                int index = index_value(*e);
                if (index < 0 || index >= count)
                    index = count - 1;
                dialog_set_selection(dialog, e->ctrl_ID, index);
            }
            break;
        }
        }
        if (set_enabled)
            dialog_enable(dialog, e->ctrl_ID, e->enabled);
    }
}

void KVBASE::sink(int level, const char* text)
{
    if (level > KV_WARNING)
        ui_message_box(nullptr, text, "Error", mb_ok);
    else
        std::printf("%s\n", text);
}

void ACQ_OPTS::sink(int, const char* text)
{
    std::printf("%s\n", text);
}

namespace {

// Fills the dialog fields of a freshly added option entry.
KVDLGFIELD* describe(KVDLGFIELD* e, const OPTION_SPEC& spec)
{
    if (!e)
        return nullptr;
    e->kind = spec.kind;
    e->ctrl_ID = spec.ctrl_ID;
    set_field_text(e->caption, spec.caption);
    set_field_text(e->min_text, spec.min_text);
    set_field_text(e->max_text, spec.max_text);
    set_field_text(e->default_text, spec.default_text);
    set_field_text(e->choices, spec.choices);
    return e;
}

}  // namespace

KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, int32_t& value)
{
    return describe(store.addnum(spec.name, &value, spec.default_text, spec.id, spec.flags), spec);
}

KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, double& value)
{
    return describe(store.adddbl(spec.name, &value, spec.default_text, spec.id, spec.flags), spec);
}

KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, bool& value)
{
    return describe(store.addbool(spec.name, &value, spec.default_text, spec.id, spec.flags), spec);
}

KVDLGFIELD* add_option_entry(KVDLGSTORE& store, const OPTION_SPEC& spec, char (&value)[OPTION_TEXT_SIZE])
{
    return describe(store.addstr(spec.name, KV_TEXT(value), spec.default_text, spec.id, spec.flags), spec);
}
