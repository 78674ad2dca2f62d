// The script console overlay.
#include "render/plot/script_console.h"

#include "model/script_slot.h"
#include "model/source.h"
#include "render/plot/plot_state.h"
#include "render/plot/plot_slots.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int TITLE_MAX = CONSOLE_LINE_SIZE - 1;

int pane_width(const KWL_PANE& pane)
{
    return pane.x1 - pane.x0 + 1;
}

int pane_height(const KWL_PANE& pane)
{
    return pane.y1 - pane.y0 + 1;
}

// The live script bound to the run owner, else to the first of its children that has one.
SCRIPT_SLOT* bound_script(SOURCE& parent)
{
    if (SCRIPT_SLOT* script = parent.find_bound_script())
        return script;
    for (int i = 0; i < parent.n_children && i < MAX_SOURCES; ++i) {
        if (parent.children[i] == nullptr)
            continue;
        if (SCRIPT_SLOT* script = parent.children[i]->find_bound_script())
            return script;
    }
    return nullptr;
}

void draw_centred(const KWL_PANE& pane, const KWL_FONT& font, int row, const char* text, uint32_t colour)
{
    const int width = static_cast<int>(std::lround(kwl_text_width(font, text, false)));
    pane_draw_text(pane, (pane_width(pane) - width) / 2, row, font, text, colour);
}

}  // namespace

void draw_script_console(PLOT_STATE* ps)
{
    if (pane_width(*console_text_pane) < 10 || pane_height(*console_text_pane) < 10)
        return;
    int slot = -1;
    if (selected_source(&slot) == nullptr || !sources[slot].in_use || !sources[slot].console_shown)
        return;

    SOURCE& parent = *sources[slot].owner;
    char* title = parent.console_header[0];
    char* subtitle = parent.console_header[1];
    if (const SCRIPT_SLOT* script = bound_script(parent)) {
        if (title[0] == '\0')
            std::snprintf(title, CONSOLE_LINE_SIZE, "%.*s", TITLE_MAX, script->file_name);
        if (subtitle[0] == '\0')
            std::snprintf(subtitle, CONSOLE_LINE_SIZE, "%s", SCRIPT_SUBTITLE);
    } else {
        if (title[0] == '\0')
            std::snprintf(title, CONSOLE_LINE_SIZE, "%s", NO_SCRIPT_TITLE);
        std::snprintf(subtitle, CONSOLE_LINE_SIZE, "%s", NO_SCRIPT_SUBTITLE);
    }

    const KWL_PANE& box = *console_pane;
    const int width = pane_width(box);
    const int height = pane_height(box);
    const uint32_t frame = ps->colors[PC_TAG_FRAME];
    const uint32_t white = ps->colors[PC_WHITE_TEXT];
    pane_fill_rect(box, 0, 0, width, height, ps->colors[PC_TRACE_1 + INI_selected_source]);
    pane_draw_rect(box, 4, 4, width - 4, height - 4, frame);
    const int rule = 2 * fixed_font_em_px + 12;
    pane_draw_line(box, 4, rule, width - 4, rule, frame);

    const KWL_FONT& font = fixed_font.family.empty() ? main_font : fixed_font;
    draw_centred(box, font, 8, title, white);
    draw_centred(box, font, fixed_font_em_px + 10, subtitle, white);
    // The newest line is the last: a box too low for all of them shows the last lines that fit.
    const int pitch = fixed_font_em_px + 2;
    const int first = CONSOLE_LINES - std::clamp((pane_height(*console_text_pane) - 1) / pitch, 0, CONSOLE_LINES);
    for (int k = first; k < CONSOLE_LINES; ++k)
        pane_draw_text(*console_text_pane, 0, 1 + (k - first) * pitch, font, parent.console[k], white);
}
