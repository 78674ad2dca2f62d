#include "render/colour_choosers.h"

#include "core/app_lock.h"
#include "core/hash_list.h"
#include "core/reporting.h"
#include "core/temp_files.h"
#include "platform/sys/regular_file.h"
#include "platform/ui/colour_chooser.h"
#include "platform/ui/virtual_keys.h"
#include "render/window_layer.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

uint32_t opaque_colour(int r, int g, int b)
{
    return 0xFF000000u | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// The chooser of choose_color_async.
struct CHOOSER_STATE {
    int running = 0;
    uint32_t value_at_start = 0;
};
CHOOSER_STATE chooser;

void store_colour(uint32_t* variable, uint32_t colour)
{
    {
        std::lock_guard hold(app_lock);
        *variable = colour;
    }
    redraw_request = 1;
}

// A colour of the program's source, tuned by name.
struct DCLUT_ENTRY : HASHLIST_NODE {
    uint32_t current = 0;
    uint32_t registered = 0;
    int serial = 0;
    std::string source_file;
    int line = 0;
    bool editor_open = false;
};

HASHLIST<DCLUT_ENTRY, 512>& colour_table()
{
    static HASHLIST<DCLUT_ENTRY, 512> table;
    return table;
}
int next_serial = 0;

// Replaces the first colour call on the line (1-based) by "Color(r, g, b)" through a temporary
// file that is then copied over the source; false, reported, when the line or a call is missing
// or a file cannot be written.
bool rewrite_source_line(const std::string& path, int line, uint32_t colour)
{
    std::string text;
    READ_OPENING opening;
    if (!read_regular_file(path.c_str(), text, opening)) {
        VX_failure_printf("Couldn't read %s%s", path.c_str(), opening.refusal_tail().c_str());
        return false;
    }
    size_t start = 0;
    for (int i = 1; i < line && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (line < 1 || start == std::string::npos || start > text.size()) {
        VX_failure_printf("%s has no line %d", path.c_str(), line);
        return false;
    }
    const size_t end = std::min(text.find('\n', start), text.size());
    size_t call = std::string::npos;
    for (const char* marker : {"Colorpick", "Colorname", "Colorval"}) {
        const size_t at = text.find(marker, start);
        if (at < end && at < call)
            call = at;
    }
    const size_t close = call == std::string::npos ? call : text.find(')', call);
    if (call == std::string::npos || close >= end) {
        VX_failure_printf("No colour call on line %d of %s", line, path.c_str());
        return false;
    }
    char replacement[64];
    std::snprintf(replacement, sizeof replacement, "Color(%u, %u, %u)", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF,
                  colour & 0xFF);
    text.replace(call, close + 1 - call, replacement);

    TEMPFILE temp(".txt");
    if (!temp.is_valid() || temp.stream() == nullptr ||
        std::fwrite(text.data(), 1, text.size(), temp.stream()) != text.size() || !temp.copy_to(path.c_str(), false)) {
        VX_failure_printf("Couldn't write %s", path.c_str());
        return false;
    }
    return true;
}

void open_record_editor(DCLUT_ENTRY* record)
{
    record->editor_open = true;
    ColourChooserOptions options;
    options.title = record->name;
    options.initial = record->current;
    options.tile = record->serial;
    options.on_preview = [record](uint32_t colour) { store_colour(&record->current, colour); };
    options.on_close = [record](bool accepted, uint32_t colour) {
        if (accepted) {
            store_colour(&record->current, colour);
            if (rewrite_source_line(record->source_file, record->line, colour))
                record->registered = colour;
        } else {
            store_colour(&record->current, record->registered);
        }
        record->editor_open = false;
    };
    ui_open_colour_chooser(kwl_main_window(), options);
}

}  // namespace

int choose_color_async(uint32_t* variable)
{
    if (chooser.running != 0)
        return chooser.running;
    {
        std::lock_guard hold(app_lock);
        chooser.value_at_start = *variable;
    }
    chooser.running = 1;
    ColourChooserOptions options;
    options.initial = chooser.value_at_start;
    options.on_preview = [variable](uint32_t colour) { store_colour(variable, colour); };
    options.on_close = [variable](bool accepted, uint32_t colour) {
        store_colour(variable, accepted ? colour : chooser.value_at_start);
        chooser.running = 0;
    };
    if (ui_open_colour_chooser(kwl_main_window(), options) == nullptr) {
        chooser.running = 0;
        return 0;
    }
    redraw_request = 1;
    return 1;
}

int color_chooser_running() { return chooser.running; }

uint32_t named_color(const char* name, int r, int g, int b, const char* source_file, int line)
{
    const uint32_t colour = opaque_colour(r, g, b);
    if (!kwl_key_held(vk::shift) && kwl_is_active())
        return colour;
    char key[320];
    if (name == nullptr || *name == '\0')
        std::snprintf(key, sizeof key, "%s line %d", source_file ? source_file : "", line);
    else
        std::snprintf(key, sizeof key, "%s", name);
    DCLUT_ENTRY* record = colour_table().find(key);
    if (record == nullptr) {
        record = colour_table().add(key);
        if (record == nullptr)
            return colour;
        record->current = record->registered = colour;
        record->serial = next_serial++;
        record->source_file = source_file ? source_file : "";
        record->line = line;
    }
    uint32_t current;
    {
        std::lock_guard hold(app_lock);
        current = record->current;
    }
    if (!record->editor_open)
        open_record_editor(record);
    return current;
}
