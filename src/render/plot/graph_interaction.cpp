// The graph's mouse state machine and its conversions from pixels to axis values.
#include "render/plot/graph_interaction.h"

#include "render/plot/axis_ranges.h"
#include "render/plot/aux_trace_columns.h"

#include "core/app_lock.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/aux_traces.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/graph_tables.h"
#include "render/plot/legend_fields.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "settings/settings_lists.h"
#include "settings/settings_table.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int plot_pointer_x = 0;
int plot_pointer_y = 0;

namespace {


// While a window event is dispatched its modifiers stand for the keyboard.
const unsigned* event_modifiers = nullptr;

bool shift_held()
{
    return event_modifiers != nullptr ? (*event_modifiers & ui::MOD_SHIFT) != 0 : kwl_key_held(vk::shift);
}

bool ctrl_held()
{
    return event_modifiers != nullptr ? (*event_modifiers & ui::MOD_CONTROL) != 0 : kwl_key_held(vk::control);
}

int current_view()
{
    return INI_measurement;
}

int current_family()
{
    return measurement_family(current_view());
}

// Whether a zoom or selection kept for that view letter applies to the current view.
bool same_family(int view_letter)
{
    return view_letter != '0' && measurement_family(view_letter) == current_family() &&
           current_family() != FAMILY_NONE;
}

bool inside_hit_rect(const PLOT_STATE* ps, int x, int y)
{
    return x >= ps->hit_rect.x0 && x <= ps->hit_rect.x1 && y >= ps->hit_rect.y0 && y <= ps->hit_rect.y1;
}

int graph_column(int x)
{
    return x - graph_pane->x0;
}

int graph_row(int y)
{
    return y - graph_pane->y0;
}

// The graph's last column and row counted from 0, at least 1: the divisors of the steps.
double graph_w()
{
    return std::max(1, graph_pane->x1 - graph_pane->x0);
}

double graph_h()
{
    return std::max(1, graph_pane->y1 - graph_pane->y0);
}

bool linear_x()
{
    return measurement_x_axis(current_view()) == AXIS_LINEAR;
}

bool linear_y()
{
    return measurement_y_axis(current_view()) == AXIS_LINEAR;
}

double column_value(double column)
{
    return linear_x() ? pixel_to_lin_x(column) : pixel_to_log_x_raw(column);
}

double row_value(double row)
{
    return linear_y() ? pixel_to_lin_y(row) : pixel_to_log_y(row);
}

void set_integration_limit(double& limit, int column)
{
    limit = quantize_to_decile(pixel_to_log_x(column));
    order_integration_offsets();
}

// Places the spot cursor of the view at the clicked column, or toggles a noise marker there.
// False when a marker was asked for and no slot was free.
bool place_spot_cursor(int column, bool shift)
{
    switch (current_family()) {
    case FAMILY_DEVIATION:
        INI_spot_tau = quantize_to_decile(pixel_to_log_x_raw(column));
        offer_spot_cursor_field();
        break;
    case FAMILY_PHASE_FREQUENCY:
        INI_spot_time = std::max(0.0, pixel_to_lin_x(column));
        INI_time_from_mouse = true;
        offer_spot_cursor_field();
        break;
    case FAMILY_SPECTRUM:
        INI_spot_freq = pixel_to_lin_x(column);
        offer_spot_cursor_field();
        break;
    case FAMILY_PHASE_NOISE:
    case FAMILY_AM_NOISE: {
        const double offset = pixel_to_log_x(column);
        if (!shift) {
            INI_spot_offset = quantize_to_decile(offset);
            offer_spot_cursor_field();
        } else if (!toggle_noise_marker(offset)) {
            VX_warning_printf("No noise markers available.  Please toggle one or more existing markers off first, "
                              "or select Display->Clear noise markers (Ctrl-F4)");
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool linear_x_view_with_graph(const PLOT_STATE* ps)
{
    return ps->graph_valid && linear_x();
}

// Moves a selection of the view's family by dx columns, else its zoom by zoom_sign x dx columns
// and, when move_y is set, by zoom_sign x dy rows (rows grow downwards).
bool move_view(PLOT_STATE* ps, double dx, double dy, double zoom_sign, bool move_y)
{
    if (!linear_x_view_with_graph(ps))
        return false;
    if (same_family(ps->select_view)) {
        ps->selection.x0 += dx * ps->selection.x_step;
        ps->selection.x1 += dx * ps->selection.x_step;
        return true;
    }
    if (!same_family(ps->zoom_view))
        return false;
    ps->zoom.x0 += zoom_sign * dx * ps->zoom.x_step;
    ps->zoom.x1 += zoom_sign * dx * ps->zoom.x_step;
    if (move_y) {
        ps->zoom.y0 -= zoom_sign * dy * ps->zoom.y_step;
        ps->zoom.y1 -= zoom_sign * dy * ps->zoom.y_step;
    }
    return true;
}

}  // namespace

bool plot_y_unlocked()
{
    return !(current_family() == FAMILY_PHASE_FREQUENCY && !INI_zoom_unlock_Y);
}

bool plot_mouse_down(PLOT_STATE* ps, int x, int y)
{
    if (!inside_hit_rect(ps, x, y)) {
        if (hovered_aux_trace == nullptr)
            return false;
        dragged_aux_trace = hovered_aux_trace;
        dragged_aux_trace->flags &= ~AUX_HIDDEN;
        dragged_aux_trace->start_drag(graph_row(y));
        return true;
    }
    if (ps->drag_mode != 0)
        return true;
    const int gx = graph_column(x);
    const int gy = graph_row(y);
    ps->drag_rect.x0 = ps->drag_rect.x1 = gx;
    ps->drag_rect.y0 = ps->drag_rect.y1 = gy;
    ps->drag_press_y = gy;
    ps->drag_mode = ctrl_held() ? 2 : 1;
    return true;
}

bool plot_mouse_move(PLOT_STATE* ps, int x, int y)
{
    if (!inside_hit_rect(ps, x, y)) {
        if (hovered_row != -1) {
            INI_selected_source = std::clamp(hovered_row, 0, std::max(0, count_loaded_sources() - 1));
            return true;
        }
        if (dragged_aux_trace == nullptr)
            return false;
        dragged_aux_trace->drag_center(graph_row(y), aux_pixel_scale());
        return true;
    }
    if (ps->drag_mode == 1) {
        update_drag(ps, graph_column(x), graph_row(y));
        if (std::abs(ps->drag_rect.x1 - ps->drag_rect.x0) > 1) {
            render_frame(ps, FRAME_DRAG);
            pane_copy(*main_pane, *saved_frame_pane);
            ps->drag_mode = 4;
        }
    } else if (ps->drag_mode == 4) {
        update_drag(ps, graph_column(x), graph_row(y));
    }
    return true;
}

void update_drag(PLOT_STATE* ps, int x, int y)
{
    ps->drag_rect.x1 = x;
    const int family = current_family();
    ps->zoom_box = shift_held() && family != FAMILY_DEVIATION;
    if ((!ps->zoom_box && plot_y_unlocked()) || family == FAMILY_DEVIATION || is_noise_view(current_view())) {
        ps->drag_rect.y0 = ps->drag_press_y;
        ps->drag_rect.y1 = y;
    } else {
        ps->drag_rect.y0 = 0;
        ps->drag_rect.y1 = graph_pane->y1 - graph_pane->y0;
    }
}

bool plot_click(PLOT_STATE* ps, int x, int y)
{
    dragged_aux_trace = nullptr;
    if (!ps->graph_valid) {
        if (ps->drag_mode == 4)
            ps->drag_mode = 0;
        return false;
    }
    const bool inside = inside_hit_rect(ps, x, y);
    switch (ps->drag_mode) {
    case 1: {
        const bool shift = shift_held();
        if (ctrl_held() || (shift && !is_noise_view(current_view())) || !inside) {
            ps->drag_mode = 0;
            return false;
        }
        if (shift && !INI_table &&
            confirm_yes_no(ui::top_window_handle(), "Notice",
                           "The noise marker list and other data tables have not been selected for display with "
                           "the Display->Show numeric tables (Ctrl-n) command.\n\nWould you like to enable the "
                           "table displays now?"))
            INI_table = 1;
        place_spot_cursor(graph_column(x), shift);
        ps->drag_mode = 0;
        return true;
    }
    case 2:
        ps->drag_mode = 0;
        if (!inside)
            return false;
        if (current_family() == FAMILY_PHASE_NOISE)
            set_integration_limit(INI_lower_int_offset, graph_column(x));
        return true;
    case 4:
        finish_zoom(ps);
        ps->drag_mode = 0;
        return true;
    default:
        return true;
    }
}

bool plot_right_press(PLOT_STATE* ps, int x, int y)
{
    if (hovered_aux_trace != nullptr) {
        hovered_aux_trace->flags ^= AUX_HIDDEN;
        return true;
    }
    if (ps->drag_mode == 4) {
        ps->drag_mode = 0;
        return true;
    }
    if (ps->drag_mode == 0 && ctrl_held() && inside_hit_rect(ps, x, y)) {
        ps->drag_mode = 3;
        return false;
    }
    if (same_family(ps->select_view)) {
        ps->select_view = '0';
        ps->drag_mode = 0;
    } else if (same_family(ps->zoom_view)) {
        reset_selection(ps);
    }
    return true;
}

bool plot_place_integration_limit(PLOT_STATE* ps, int x, int y)
{
    if (!ps->graph_valid) {
        ps->drag_mode = 0;
        return false;
    }
    if (ps->drag_mode != 3)
        return false;
    ps->drag_mode = 0;
    if (!inside_hit_rect(ps, x, y))
        return false;
    if (current_family() == FAMILY_PHASE_NOISE)
        set_integration_limit(INI_upper_int_offset, graph_column(x));
    return true;
}

void finish_zoom(PLOT_STATE* ps)
{
    if (!ps->graph_valid)
        return;
    const int l = std::min(ps->drag_rect.x0, ps->drag_rect.x1);
    const int r = std::max(ps->drag_rect.x0, ps->drag_rect.x1);
    const int t = std::min(ps->drag_rect.y0, ps->drag_rect.y1);
    const int b = std::max(ps->drag_rect.y0, ps->drag_rect.y1);
    if (std::abs(ps->drag_rect.x1 - ps->drag_rect.x0) < 2 || b - t < 1)
        return;
    const int view = current_view();
    if (ps->zoom_box) {
        ps->select_view = view;
        ps->selection.x0 = column_value(l);
        ps->selection.x1 = column_value(r);
        ps->selection.x_step = linear_x() ? (ps->selection.x1 - ps->selection.x0) / (r - l) : 0;
        ps->selection.y1 = row_value(t);
        ps->selection.y0 = row_value(b);
        ps->selection.y_step = linear_y() ? (ps->selection.y1 - ps->selection.y0) / (b - t) : 0;
        if (is_noise_view(view)) {
            // The diagonal from the corner at the left column to the one at the right column.
            const bool press_left = ps->drag_rect.x0 == l;
            ps->noise_sel_x0 = ps->selection.x0;
            ps->noise_sel_x1 = ps->selection.x1;
            ps->noise_sel_y_press = row_value(press_left ? ps->drag_rect.y0 : ps->drag_rect.y1);
            ps->noise_sel_y_release = row_value(press_left ? ps->drag_rect.y1 : ps->drag_rect.y0);
        }
        return;
    }
    ps->select_view = '0';
    ps->view_changed = 0;
    ps->zoom_view = view;
    ps->zoom.x0 = column_value(l);
    ps->zoom.x1 = column_value(r);
    ps->zoom.y0 = row_value(b);
    ps->zoom.y1 = row_value(t);
    apply_min_zoom_span(ps);
    ps->zoom.x_step = linear_x() ? (ps->zoom.x1 - ps->zoom.x0) / graph_w() : 0;
    ps->zoom.y_step = linear_y() ? (ps->zoom.y1 - ps->zoom.y0) / graph_h() : 0;
}

void reset_selection(PLOT_STATE* ps)
{
    ps->zoom_view = '0';
    ps->drag_mode = 0;
    expire_axis_hysteresis();
}

bool plot_scroll_view(PLOT_STATE* ps, double dx, double dy)
{
    return move_view(ps, dx, dy, 1, INI_zoom_unlock_Y);
}

bool plot_drag_view(PLOT_STATE* ps, int dx, int dy)
{
    // The graph follows the pointer: the zoom moves the other way.
    return move_view(ps, dx, dy, -1, plot_y_unlocked());
}

bool plot_zoom_step(PLOT_STATE* ps, double dx, double dy)
{
    if (!linear_x_view_with_graph(ps))
        return false;
    dx = std::round(dx);
    dy = std::round(dy);
    if (same_family(ps->select_view)) {
        const double a = dx * ps->selection.x_step;
        if (!(ps->selection.x0 - a < ps->selection.x1 + a))
            return false;
        ps->selection.x0 -= a;
        ps->selection.x1 += a;
        const int c0 = static_cast<int>(lin_x_to_pixel(ps->selection.x0));
        const int c1 = static_cast<int>(lin_x_to_pixel(ps->selection.x1));
        ps->selection.x_step = (ps->selection.x1 - ps->selection.x0) / std::max(1, c1 - c0 + 1);
        return true;
    }
    if (!same_family(ps->zoom_view))
        return false;
    const double a = dx * ps->zoom.x_step;
    const double e = INI_zoom_unlock_Y && plot_y_unlocked() ? dy : 0;
    const double m = e * ps->zoom.y_step;
    if (ps->zoom.x0 + a >= ps->zoom.x1 - a || ps->zoom.y0 + m >= ps->zoom.y1 - m)
        return false;
    ps->zoom.x0 += a;
    ps->zoom.x1 -= a;
    ps->zoom.y0 += m;
    ps->zoom.y1 -= m;
    apply_min_zoom_span(ps);
    ps->zoom.x_step = (ps->zoom.x1 - ps->zoom.x0) / graph_w();
    ps->zoom.y_step = (ps->zoom.y1 - ps->zoom.y0) / graph_h();
    return true;
}

int find_noise_marker(double offset_hz)
{
    const double wanted = quantize_to_decile(offset_hz);
    std::lock_guard lock(app_lock);
    for (int i = 0; i < NOISE_MARKER_COUNT; ++i) {
        if (noise_markers[i] >= NOISE_MARKER_MIN_HZ && quantize_to_decile(noise_markers[i]) == wanted)
            return i;
    }
    return -1;
}

bool toggle_noise_marker(double offset_hz)
{
    char text[64];
    std::lock_guard lock(app_lock);
    if (const int found = find_noise_marker(offset_hz); found >= 0) {
        VX_status_printf("Removed noise marker at %s", fine_freq_printf(noise_markers[found], 1, text, sizeof text));
        noise_markers[found] = 0;
        return true;
    }
    for (double& marker : noise_markers) {
        if (marker < NOISE_MARKER_MIN_HZ) {
            marker = quantize_to_decile(offset_hz);
            VX_status_printf("Added noise marker at %s", fine_freq_printf(marker, 1, text, sizeof text));
            return true;
        }
    }
    return false;
}

void offer_spot_cursor_field()
{
    if (legend_field_is_column(LF_SPOT_CURSOR))
        return;
    if (confirm_yes_no(ui::top_window_handle(), "Notice",
                       "The spot cursor value is not currently selected for display in the legend table beneath "
                       "the graph (Legend->Select->Spot cursor).\n\nWould you like to enable it now?"))
        set_legend_field_shown("Spot cursor", true);
}

bool plot_selection_to_record_range(PLOT_STATE* ps, SOURCE* source, int* first, int* last)
{
    if (source == nullptr || !source->has_phase_record() || current_family() != FAMILY_PHASE_FREQUENCY)
        return false;
    const PHASE_RECORD& record = *source->P[0];
    const int n = record.count;
    const double tau0 = source->tau0 > 0 ? source->tau0 : 1;
    // The selection; else the span the last frame showed (the zoom or the data) and one sample
    // more; before any frame the whole record.
    double x0 = record.t0;
    double x1 = record.t0 + n * tau0;
    if (measurement_family(ps->select_view) == FAMILY_PHASE_FREQUENCY) {
        x0 = ps->selection.x0;
        x1 = ps->selection.x1;
    } else if (shown_x_min <= shown_x_max) {
        x0 = shown_x_min;
        x1 = shown_x_max + tau0;
    }
    const auto index_of = [n](double position) {
        if (!(position > 0))
            return 0;
        return static_cast<int>(std::min(position, static_cast<double>(std::max(0, n - 1))));
    };
    const int a = index_of(std::trunc((x0 - record.t0) / tau0 + 0.99));
    const int b = std::max(a, index_of(std::trunc((x1 - record.t0) / tau0)));
    if (first != nullptr)
        *first = a;
    if (last != nullptr)
        *last = b;
    return true;
}

bool plot_mouse_event(PLOT_STATE* ps, const KWL_MESSAGE& event)
{
    using Kind = KWL_MESSAGE_KIND;
    event_modifiers = &event.modifiers;
    const int dx = event.x - plot_pointer_x;
    const int dy = event.y - plot_pointer_y;
    bool redraw = false;
    switch (event.kind) {
    case Kind::left_button_down:
        redraw = plot_mouse_down(ps, event.x, event.y);
        break;
    case Kind::left_button_up:
        redraw = plot_click(ps, event.x, event.y);
        break;
    case Kind::right_button_down:
        redraw = plot_right_press(ps, event.x, event.y);
        break;
    case Kind::right_button_up:
        redraw = plot_place_integration_limit(ps, event.x, event.y);
        break;
    case Kind::middle_button_down:
        if (ps->drag_mode == 4) {
            ps->drag_mode = 0;
            redraw = true;
        }
        break;
    case Kind::mouse_move:
        if ((event.modifiers & ui::MOD_LEFT_BUTTON) != 0)
            redraw = plot_mouse_move(ps, event.x, event.y);
        else if ((event.modifiers & ui::MOD_MIDDLE_BUTTON) != 0 && inside_hit_rect(ps, event.x, event.y))
            redraw = plot_drag_view(ps, dx, dy);
        break;
    default:
        break;
    }
    plot_pointer_x = event.x;
    plot_pointer_y = event.y;
    event_modifiers = nullptr;
    return redraw;
}
