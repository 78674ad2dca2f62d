// The legend table: headers, rows and drawing.
#include "render/plot/legend_table.h"

#include "core/app_lock.h"
#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "core/text_helpers.h"
#include "core/time_text.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "render/plot/legend_fields.h"
#include "render/plot/mask_lines.h"
#include "render/plot/noise_traces.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"
#include "render/views/label_text.h"
#include "render/views/loglog_interpolation.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

LEGEND_TABLE legend_table;

namespace {


constexpr int TRIANGLE_STEPS = 8;
constexpr char ELLIPSIS[] = "\u2026";
// The blanks a padded cell keeps on either side.
constexpr char PAD[] = "   ";
// The pixels a fitted table leaves free at either side of the window.
constexpr int TABLE_MARGIN = 2;

// The unpadded cell texts of the row being filled; grown with the column count.
std::vector<std::array<char, LEGEND_CELL_SIZE>> row_texts;

// The column a legend field fills in this frame, -1 when it is not shown.
int column_of(LEGEND_FIELD field)
{
    return legend_table.field_column[field];
}

bool is_mask_column(int column)
{
    return column == column_of(LF_MASK_MARGIN) || column == column_of(LF_MASK_RESULT);
}

bool attribute_true(SOURCE& source, const char* name)
{
    const KVAL* entry = source.attributes.find(name);
    if (entry == nullptr)
        return false;
    return entry->type == KV_BLN ? entry->bool_value() : parse_bool(entry->str());
}

void cell_printf(char* cell, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void cell_printf(char* cell, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    c_vsnprintf(cell, LEGEND_CELL_SIZE, fmt, args);
    va_end(args);
}

void tidy_cell(char* cell)
{
    clean_num(cell, static_cast<int>(LEGEND_CELL_SIZE));
}

char* cell_of(char (*texts)[LEGEND_CELL_SIZE], LEGEND_FIELD field)
{
    const int column = column_of(field);
    return column >= 0 ? texts[column] : nullptr;
}

// Integrated-noise columns: field, header while the cursors are labelled, header with the range.
struct INT_NOISE_COLUMN {
    LEGEND_FIELD field;
    INTEGRATED_KIND kind;
    const char* header;
    const char* range_header;
    const char* cell_format;
};
constexpr INT_NOISE_COLUMN int_noise_columns[] = {
    {LF_RMS_RADS, INT_RMS_RAD, "RMS Noise (rads)", "RMS Noise (rads, %s-%s)", "%.02lE"},
    {LF_RMS_DEGS, INT_RMS_DEG, "RMS Noise (degs)", "RMS Noise (degs, %s-%s)", "%.02lE"},
    {LF_RMS_JITTER, INT_JITTER, "RMS Jitter", "RMS Jitter (%s-%s)", "%.01lE s"},
    {LF_SSB_CARRIER_NOISE, INT_SSB_DB, "SSB C/N dB", "SSB C/N dB (%s-%s)", "%.01lf"},
    {LF_RESIDUAL_FM, INT_RESIDUAL_FM, "Residual FM Hz", "Residual FM Hz (%s-%s)", "%.02lG Hz"},
};

void spot_header(char* header, size_t size)
{
    char text[LABEL_TEXT_SIZE];
    const int view = INI_measurement;
    switch (view) {
    case 'P':
    case 'A':
        std::snprintf(header, size, "dBc/Hz at %s", coarse_freq_printf(INI_spot_offset, text, sizeof text));
        break;
    case 'F':
        std::snprintf(header, size, "dBm at %s", freq_khz_text(INI_spot_freq, text, sizeof text));
        break;
    case 'M':
    case 'a':
    case 'h':
    case 'm':
    case 't': {
        const char* name = view == 'M' ? "MTIE" : view == 'a' ? "ADEV" : view == 'h' ? "HDEV" : view == 'm' ? "MDEV" : "TDEV";
        std::snprintf(header, size, "%s at %s", name, tau_text(INI_spot_tau, false, text, sizeof text, false));
        break;
    }
    case 'f':
        std::snprintf(header, size, "Freq at %s", elapsed_time_text(INI_spot_time, text, sizeof text));
        break;
    case 'p':
    case 'w':
        std::snprintf(header, size, "Phase at %s", elapsed_time_text(INI_spot_time, text, sizeof text));
        break;
    default:
        break;
    }
}

int shown_mask_count(const PLOT_STATE* ps, int* only_slot)
{
    int count = 0;
    for (int slot = 0; slot < MASK_SLOTS; ++slot) {
        if (mask_slot_shown(ps, slot)) {
            *only_slot = slot;
            ++count;
        }
    }
    return count;
}

// The width of a padded cell as drawn: mask cells lose their slot letters and "NA".
int cell_width(const char* text, bool mask)
{
    if (!mask)
        return kwl_text_width_px(text, main_font, false);
    char shown[LEGEND_PADDED_CELL_SIZE];
    size_t n = 0;
    for (const char* c = text; *c != '\0' && n + 1 < sizeof shown; ++c) {
        if ((*c >= 'u' && *c <= 'z') || *c == 'N' || *c == 'A')
            continue;
        shown[n++] = *c;
    }
    shown[n] = '\0';
    return kwl_text_width_px(shown, main_font, false);
}

void prepare_columns(PLOT_STATE* ps)
{
    LEGEND_TABLE& t = legend_table;
    std::lock_guard lock(app_lock);
    t.column_count = legend_column_count;
    std::copy(std::begin(legend_field_column), std::end(legend_field_column), std::begin(t.field_column));
    if (t.columns.size() < static_cast<size_t>(t.column_count))
        t.columns.resize(static_cast<size_t>(t.column_count));
    const size_t cells = static_cast<size_t>(t.column_count) * MAX_SOURCES * LEGEND_PADDED_CELL_SIZE;
    if (t.cell_storage.size() < cells)
        t.cell_storage.resize(cells);
    int only_mask = 0;
    const int masks = shown_mask_count(ps, &only_mask);
    for (int k = 0; k < t.column_count; ++k) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        std::snprintf(column.name, sizeof column.name, "%s", legend_column_names[static_cast<size_t>(k)].c_str());
        std::snprintf(column.header, sizeof column.header, "%s", column.name);
        column.colour = ps->colors[PC_BLACK_TEXT];
        if (k == column_of(LF_MASK_MARGIN) || k == column_of(LF_MASK_RESULT)) {
            if (masks == 1)
                column.colour = ps->colors[PC_MASK_1_FGND + only_mask];
        }
    }
    if (column_of(LF_SPOT_CURSOR) >= 0) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(column_of(LF_SPOT_CURSOR))];
        if (ps->spot_cursor_active)
            spot_header(column.header, sizeof column.header);
        column.colour = ps->colors[PC_SPOT_CURSOR];
    }
    char lower[LABEL_TEXT_SIZE];
    char upper[LABEL_TEXT_SIZE];
    coarse_freq_printf(INI_lower_int_offset, lower, sizeof lower);
    coarse_freq_printf(INI_upper_int_offset, upper, sizeof upper);
    for (const INT_NOISE_COLUMN& spec : int_noise_columns) {
        if (column_of(spec.field) < 0)
            continue;
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(column_of(spec.field))];
        if (integration_limits_labelled(ps, INI_measurement))
            std::snprintf(column.header, sizeof column.header, "%s", spec.header);
        else
            std::snprintf(column.header, sizeof column.header, spec.range_header, lower, upper);
        column.colour = ps->colors[PC_INTEGRATE_CURSOR];
    }
    const int blanks = kwl_text_width_px("      ", main_font, false);
    for (int k = 0; k < t.column_count; ++k) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        column.width = kwl_text_width_px(column.header, main_font, false) + blanks;
    }
}

// Hands the drawn noise trace of views P and A to the plot for the noise export.
void store_visible_noise_trace(const PLOT_TRACES& traces, SOURCE& source)
{
    const int view = INI_measurement;
    if (!is_noise_view(view) || traces.column_value == nullptr)
        return;
    store_column_trace(traces.column_value, traces.n_columns, 1.0, 0.0,
                       source.display_traces[view == 'P' ? TRACE_PM_NOISE : TRACE_AM_NOISE]);
}

// The row value of the per-column array at a graph column, DBL_MAX outside or where empty.
double column_row(const PLOT_TRACES& traces, double pixel)
{
    const int column = static_cast<int>(pixel);
    if (column < 0 || column >= traces.n_columns)
        return DBL_MAX;
    return traces.column_value[column];
}

void spot_cell(PLOT_TRACES& traces, SOURCE& source, char* cell)
{
    const int view = INI_measurement;
    switch (measurement_family(view)) {
    case FAMILY_PHASE_FREQUENCY: {
        if (!traces.LIN.spot_valid)
            return;
        const double value = traces.LIN.spot_value;
        if (view != 'f') {
            cell_printf(cell, "%0.2lEs", value);
        } else if (INI_linear_resid) {
            cell_printf(cell, INI_freq_Y_Hz ? "%0.2lE Hz" : "%0.2lE", value);
        } else if (!attribute_true(source, "Input Estimated") && !attribute_true(source, "Ref Estimated")) {
            const double nominal = source.nominal_freq;
            const double hz = INI_freq_Y_Hz ? nominal + value : nominal * (1 + value);
            std::snprintf(cell, LEGEND_CELL_SIZE, "%s Hz", format_grouped_number(hz));
        }
        break;
    }
    case FAMILY_SPECTRUM: {
        const double row = column_row(traces, lin_x_to_pixel(INI_spot_freq));
        if (row != DBL_MAX)
            cell_printf(cell, "%0.1lf", pixel_to_lin_y(row));
        break;
    }
    case FAMILY_PHASE_NOISE:
    case FAMILY_AM_NOISE: {
        int points = 0;
        const double level = spot_noise_at(view == 'P' ? traces.XPN : traces.XAM, INI_spot_offset, &points);
        if (points > 0)
            cell_printf(cell, "%0.1lf", level);
        break;
    }
    case FAMILY_DEVIATION: {
        const XDEV_TRACE_SET& set = traces.dev[0];
        if (!traces.dev_ready || set.n_windows < 1 || column_row(traces, log_x_to_pixel(INI_spot_tau)) == DBL_MAX)
            return;
        const int w = std::clamp(set.current, 0, set.n_windows - 1);
        const double value = loglog_interpolate(set.tau[w], set.deviation[w], set.count[w], INI_spot_tau, 0);
        if (value != NO_TABLE_VALUE)
            cell_printf(cell, "%.2lE", value);
        break;
    }
    default:
        break;
    }
    tidy_cell(cell);
}

// The shown mask slots' texts joined by ", ".
void mask_cell(const PLOT_STATE* ps, const char (*texts)[MASK_TEXT_SIZE], char* cell)
{
    size_t used = 0;
    cell[0] = '\0';
    for (int slot = 0; slot < MASK_SLOTS; ++slot) {
        if (!mask_slot_shown(ps, slot))
            continue;
        char item[MASK_TEXT_SIZE];
        std::snprintf(item, sizeof item, "%s", texts[slot]);
        clean_num(item, sizeof item);
        if (item[0] == '\0')
            continue;
        const int n = std::snprintf(cell + used, LEGEND_CELL_SIZE - used, "%s%s", used > 0 ? ", " : "", item);
        used = std::min(LEGEND_CELL_SIZE - 1, used + static_cast<size_t>(std::max(0, n)));
    }
}

void attribute_cell(SOURCE& source, const char* name, char* cell)
{
    const bool dut = names_equal(name, legend_field_names[LF_DUT_FREQ]);
    const bool dut_from_input = dut && source.auto_dut;
    const char* looked_up = dut_from_input ? legend_field_names[LF_INPUT_FREQ] : name;
    const KVAL* entry = source.attributes.find(looked_up);
    if (entry == nullptr)
        return;
    const bool input = names_equal(name, legend_field_names[LF_INPUT_FREQ]);
    const bool ref = names_equal(name, legend_field_names[LF_REF_FREQ]);
    const bool ref_amplitude = names_equal(name, legend_field_names[LF_REF_AMPLITUDE]);
    if ((ref || ref_amplitude) && attribute_true(source, "Ref Estimated"))
        return;
    if (input && attribute_true(source, "Input Estimated"))
        return;
    int precision = 0;
    if (input || dut_from_input)
        precision = source.input_digits;
    else if (ref)
        precision = source.ref_digits;
    const KVAL* duration_type = source.attributes.find("Duration Type");
    // A huge or non-numeric type from a file is an unknown unit, never an overflowing conversion.
    const int type = duration_type != nullptr ? round_to_i32(std::trunc(parse_double(duration_type->str()))) : -1;
    format_attribute_cell(entry->str(), entry->id, precision, type, cell, LEGEND_CELL_SIZE);
}

void duration_cell(double seconds, char* cell)
{
    format_duration(static_cast<int64_t>(std::llround(seconds * 1e6)), cell, LEGEND_CELL_SIZE, false, true, true);
}

// The cell texts of one plot, before padding.
void fill_row_texts(PLOT_STATE* ps, int slot, char (*texts)[LEGEND_CELL_SIZE])
{
    SOURCE& source = sources[slot];
    PLOT_TRACES& traces = ps->traces[slot];
    for (int k = 0; k < legend_table.column_count; ++k)
        texts[k][0] = '\0';

    if (char* cell = cell_of(texts, LF_SPOT_CURSOR); cell != nullptr && ps->spot_cursor_active &&
                                                             traces.column_value != nullptr)
        spot_cell(traces, source, cell);
    if (traces.noise.figures_valid) {
        for (const INT_NOISE_COLUMN& spec : int_noise_columns) {
            if (char* cell = cell_of(texts, spec.field)) {
                cell_printf(cell, spec.cell_format, traces.noise.figures[spec.kind]);
                tidy_cell(cell);
            }
        }
    }
    if (char* cell = cell_of(texts, LF_MASK_MARGIN))
        mask_cell(ps, traces.mask_margin_text, cell);
    if (char* cell = cell_of(texts, LF_MASK_RESULT))
        mask_cell(ps, traces.mask_result_text, cell);
    if (char* cell = cell_of(texts, LF_FILENAME)) {
        const char* slash = std::strrchr(source.path, '/');
        const char* backslash = std::strrchr(source.path, '\\');
        const char* last = std::max(slash, backslash);
        copy_line(last != nullptr ? last + 1 : source.path, cell, LEGEND_CELL_SIZE);
    }
    if (char* cell = cell_of(texts, LF_PATHNAME))
        copy_line(source.path, cell, LEGEND_CELL_SIZE);
    if (char* cell = cell_of(texts, LF_TRACE_WINDOW))
        std::snprintf(cell, LEGEND_CELL_SIZE, "%d pts", source.trace_window);
    const PHASE_RECORD* record = source.has_phase_record() ? source.P[0].get() : nullptr;
    if (char* cell = cell_of(texts, LF_PHASE_RECORD); cell != nullptr && record != nullptr)
        std::snprintf(cell, LEGEND_CELL_SIZE, "%d pts", record->count);
    if (char* cell = cell_of(texts, LF_ACQUIRED); cell != nullptr && record != nullptr)
        std::snprintf(cell, LEGEND_CELL_SIZE, "%" PRId64 " pts", record->count + record->slide_count);
    const double elapsed = source.elapsed_seconds();
    if (char* cell = cell_of(texts, LF_ELAPSED); cell != nullptr && elapsed >= 0)
        duration_cell(elapsed, cell);
    if (char* cell = cell_of(texts, LF_REMAINING)) {
        const bool acquiring = source.owner->command == CMD_ACQUIRE;
        if (acquiring && source.stop_condition != 1)
            duration_cell(std::max(0.0, source.duration_seconds() - elapsed), cell);
        else
            std::snprintf(cell, LEGEND_CELL_SIZE, "%s", acquiring ? "Continuous" : "Done");
    }
    for (int k = 0; k < legend_table.column_count; ++k) {
        bool special = false;
        for (int field = 0; field < LF_DUT_FREQ; ++field)
            special = special || column_of(static_cast<LEGEND_FIELD>(field)) == k;
        if (!special)
            attribute_cell(source, legend_table.columns[static_cast<size_t>(k)].name, texts[k]);
    }
}

// Pads the row's cells and widens their columns to fit.
void pad_row(LEGEND_ROW& row, char (*texts)[LEGEND_CELL_SIZE], bool unsaved)
{
    std::lock_guard lock(app_lock);
    for (int k = 0; k < legend_table.column_count; ++k) {
        const char* text = texts[k];
        char* cell = row.cell(k);
        std::snprintf(cell, LEGEND_PADDED_CELL_SIZE, "   %s%s%s   ", text, text[0] != '\0' ? " " : "",
                      k == 0 && unsaved ? "(Unsaved)" : "");
        // A line break in a name shows as the space that a saved file and its file name make of it.
        blank_control_characters(cell);
        LEGEND_COLUMN& column = legend_table.columns[static_cast<size_t>(k)];
        column.width = std::max(column.width, cell_width(cell, is_mask_column(k)));
    }
}

// Mask cells, item by item: a slot letter picks the slot's colour when several masks are shown,
// "NA" and blanks are dropped, and each item of two characters or more is followed by a gap.
void draw_mask_cell(const PLOT_STATE* ps, int x, int y, const char* text, uint32_t row_colour, bool several)
{
    uint32_t colour = row_colour;
    char item[LEGEND_PADDED_CELL_SIZE];
    size_t n = 0;
    const auto flush = [&]() {
        item[n] = '\0';
        if (n >= 2) {
            pane_draw_text(*main_pane, x, y, main_font, item, colour);
            x += kwl_text_width_px(item, main_font, false) + main_font_px;
        }
        n = 0;
    };
    for (const char* c = text;; ++c) {
        if (*c == '\0' || *c == ',') {
            flush();
            if (*c == '\0')
                break;
        } else if (*c >= 'u' && *c <= 'z') {
            if (several)
                colour = ps->colors[PC_MASK_1_FGND + std::min(*c - 'u', MASK_SLOTS - 1)];
        } else if (*c != 'N' && *c != 'A' && *c != ' ' && n + 1 < sizeof item) {
            item[n++] = *c;
        }
    }
}

// The text, or when it is wider than width pixels its longest start that fits with "…" after it
// (trailing blanks dropped), cut at a character boundary and written into buffer.
const char* shortened(const char* text, int width, char* buffer, size_t size)
{
    if (kwl_text_width_px(text, main_font, false) <= width)
        return text;
    const auto shortened_to = [&](size_t n) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        while (n > 0 && text[n - 1] == ' ')
            --n;
        std::snprintf(buffer, size, "%.*s%s", static_cast<int>(n), text, ELLIPSIS);
        return kwl_text_width_px(buffer, main_font, false) <= width;
    };
    size_t fits = 0;
    size_t too_long = std::min(std::strlen(text), size - sizeof ELLIPSIS);
    while (too_long - fits > 1) {
        const size_t middle = fits + (too_long - fits) / 2;
        if (shortened_to(middle))
            fits = middle;
        else
            too_long = middle;
    }
    shortened_to(fits);
    return buffer;
}

// Narrows the widest columns alike until the columns take at most budget pixels; the mask
// columns, whose items are drawn one by one, keep their width, and no column becomes narrower
// than a padded "W…". Returns whether a column was cut.
bool fit_columns(int budget)
{
    LEGEND_TABLE& t = legend_table;
    int wider = 0;   // the columns still wider than the width they may keep: marked cut
    for (int k = 0; k < t.column_count; ++k) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        column.cut = !is_mask_column(k);
        if (column.cut)
            ++wider;
        else
            budget -= column.width;
    }
    int cap = 0;
    for (bool settled = false; !settled && wider > 0;) {
        // Columns no wider than an equal share of what is left keep their width.
        cap = std::max(budget, 0) / wider;
        settled = true;
        for (int k = 0; k < t.column_count; ++k) {
            LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
            if (column.cut && column.width <= cap) {
                column.cut = false;
                budget -= column.width;
                --wider;
                settled = false;
            }
        }
    }
    cap = std::max(cap, kwl_text_width_px(PAD, main_font, false) * 2 + kwl_text_width_px("W\u2026", main_font, false));
    bool cut = false;
    for (int k = 0; k < t.column_count; ++k) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        column.cut = column.cut && column.width > cap;
        if (column.cut)
            column.width = cap;
        cut = cut || column.cut;
    }
    return cut;
}

}  // namespace

void build_legend_table(PLOT_STATE* ps)
{
    prepare_columns(ps);
    LEGEND_TABLE& t = legend_table;
    t.row_count = 0;
    if (row_texts.size() < static_cast<size_t>(t.column_count))
        row_texts.resize(static_cast<size_t>(t.column_count));
    for (int position = 0; position < MAX_SOURCES; ++position) {
        int slot = -1;
        if (source_at_display_position(position, &slot) == nullptr)
            continue;
        SOURCE& source = sources[slot];
        SOURCE_LOCK lock(source);
        LEGEND_ROW& row = t.rows[t.row_count++];
        row.slot = slot;
        row.position = position;
        row.drawn = INI_view_mode == 0 ? source.visible != 0 : position == INI_selected_source;
        row.cells = t.cell_storage.data() + static_cast<size_t>(t.row_count - 1) * t.column_count * LEGEND_PADDED_CELL_SIZE;
        store_visible_noise_trace(ps->traces[slot], source);
        auto* cells = reinterpret_cast<char(*)[LEGEND_CELL_SIZE]>(row_texts.data());
        fill_row_texts(ps, slot, cells);
        pad_row(row, cells, source.unsaved != 0);
    }
}

void draw_legend_table(PLOT_STATE* ps, int legend_height, int frame_flags, int mouse_x, int mouse_y)
{
    LEGEND_TABLE& t = legend_table;
    hovered_row = -1;
    const int em = main_font_em_px;
    const int window_width = main_pane->x1 - main_pane->x0 + 1;
    const bool cut = fit_columns(window_width - 2 * TABLE_MARGIN - 6);
    int running = 3;
    for (int k = 0; k < t.column_count; ++k) {
        LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        column.left = running;
        column.right = running + column.width - 1;
        running += column.width;
    }
    const int total = running + 3;
    t.x0 = 0;
    t.x1 = total;
    if (total > 16) {
        const int x0 = (window_width - total) / 2;
        for (int k = 0; k < t.column_count; ++k) {
            t.columns[static_cast<size_t>(k)].left += x0;
            t.columns[static_cast<size_t>(k)].right += x0;
        }
        t.x0 = x0;
        t.x1 = x0 + total;
        ps->legend_overflow = cut || x0 < 1;
    }
    t.top = chart_pane->y1 + 3 * em;
    t.header_bottom = t.top + 5 + em;
    t.bottom = t.top + legend_height;

    const KWL_PANE& pane = *main_pane;
    pane_fill_gradient(pane, t.x0, t.header_bottom, t.x1, t.bottom, ps->colors[PC_TABLE_BKGND], ps->colors[PC_TABLE_BKGND]);
    pane_fill_gradient(pane, t.x0, t.top, t.x1, t.header_bottom - 1, ps->colors[PC_TABLE_HEADER_BKGND],
                       ps->colors[PC_TABLE_HEADER_BKGND]);
    const int pad = kwl_text_width_px(PAD, main_font, false);
    char shown[std::max(LEGEND_HEADER_SIZE, LEGEND_PADDED_CELL_SIZE) + sizeof ELLIPSIS];
    for (int k = 0; k < t.column_count; ++k) {
        const LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
        const char* header = column.cut ? shortened(column.header, column.width - 2 * pad, shown, sizeof shown) : column.header;
        const int width = kwl_text_width_px(header, main_font, false);
        pane_draw_text(pane, column.left + (column.width - width) / 2, t.top + 3, main_font, header, column.colour);
        if (column.right + main_font_px < t.x1)
            pane_draw_line(pane, column.right, t.top, column.right, t.bottom, ps->colors[PC_TABLE_INNER_BORDER]);
    }
    pane_draw_rect(pane, t.x0, t.top, t.x1, t.bottom, ps->colors[PC_TABLE_BORDER]);
    pane_draw_rect(pane, t.x0 - 1, t.top - 1, t.x1 + 1, t.bottom + 1, ps->colors[PC_TABLE_BORDER]);
    pane_draw_rect(pane, t.x0, t.top, t.x1, t.header_bottom, ps->colors[PC_TABLE_HEADER_BORDER]);
    pane_draw_rect(pane, t.x0 - 1, t.top - 1, t.x1 + 1, t.header_bottom + 1, ps->colors[PC_TABLE_HEADER_BORDER]);

    int only_mask = 0;
    const bool several_masks = shown_mask_count(ps, &only_mask) > 1;
    for (int r = 0; r < t.row_count; ++r) {
        const LEGEND_ROW& row = t.rows[r];
        const int y = t.top + 10 + em + r * (em + 2);
        if (mouse_y >= y && mouse_y < y + em + 2 && mouse_x >= t.x0 && mouse_x <= t.x1)
            hovered_row = row.position;
        if ((frame_flags & 0x02) != 0 && row.position == INI_selected_source) {
            for (int i = 0; i < TRIANGLE_STEPS; ++i) {
                pane_draw_line(pane, t.x0, y, t.x0 + i, y + em / 2, ps->colors[PC_TRIANGLE_CURSOR]);
                pane_draw_line(pane, t.x0 + i, y + em / 2, t.x0, y + em, ps->colors[PC_TRIANGLE_CURSOR]);
            }
        }
        const uint32_t colour = row.drawn ? ps->colors[PC_TRACE_1 + row.position] : ps->pale_colors[PC_TRACE_1 + row.position];
        for (int k = 0; k < t.column_count; ++k) {
            const LEGEND_COLUMN& column = t.columns[static_cast<size_t>(k)];
            if (is_mask_column(k))
                draw_mask_cell(ps, column.left + main_font_px, y, row.cell(k), colour, several_masks);
            else if (column.cut)
                pane_draw_text(pane, column.left, y, main_font, shortened(row.cell(k), column.width - pad, shown, sizeof shown), colour);
            else
                pane_draw_text(pane, column.left, y, main_font, row.cell(k), colour);
        }
    }
}
