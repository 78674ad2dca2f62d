// Zoom, selection, pan, cursors and noise markers driven by synthetic mouse events.
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "render/plot/graph_composition.h"
#include "render/plot/graph_fixture.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/graph_tables.h"
#include "render/plot/legend_fields.h"
#include "render/plot/legend_fields_test_support.h"

#include <cmath>

namespace {

using Kind = ui::WindowEventKind;

class GraphInteraction : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        reset_legend_stores();
        add_legend_field("Spot Cursor", 0x37000001);   // shown: no question after a click
        rebuild_legend_fields(false);
        for (double& marker : noise_markers)
            marker = 0;
        INI_table = 1;
    }
    void TearDown() override
    {
        reset_legend_stores();
        GraphFixture::TearDown();
    }

    // Sends one event at graph column c and row r; returns the handler's answer.
    bool send(Kind kind, int c, int r, unsigned modifiers = 0)
    {
        KWL_MESSAGE event;
        event.kind = kind;
        event.x = GX + c;
        event.y = GY + r;
        event.modifiers = modifiers;
        return plot_mouse_event(ps, event);
    }
    void drag(int c0, int r0, int c1, int r1, unsigned modifiers = 0)
    {
        send(Kind::left_button_down, c0, r0, modifiers);
        send(Kind::mouse_move, (c0 + c1) / 2, (r0 + r1) / 2, modifiers | ui::MOD_LEFT_BUTTON);
        send(Kind::mouse_move, c1, r1, modifiers | ui::MOD_LEFT_BUTTON);
        send(Kind::left_button_up, c1, r1, modifiers);
    }
};

TEST_F(GraphInteraction, DragZoomsAPhaseViewOverTheFullHeightWhileYIsLocked)
{
    INI_measurement = 'p';
    linear_axes();
    send(Kind::left_button_down, 200, 100);
    EXPECT_EQ(ps->drag_mode, 1);
    send(Kind::mouse_move, 201, 120, ui::MOD_LEFT_BUTTON);
    EXPECT_EQ(ps->drag_mode, 1);   // one pixel is still a click
    send(Kind::mouse_move, 400, 250, ui::MOD_LEFT_BUTTON);
    EXPECT_EQ(ps->drag_mode, 4);
    EXPECT_EQ(ps->drag_rect.y0, 0);
    EXPECT_EQ(ps->drag_rect.y1, 400);
    EXPECT_TRUE(send(Kind::left_button_up, 400, 250));

    EXPECT_EQ(ps->drag_mode, 0);
    EXPECT_EQ(ps->zoom_view, 'p');
    EXPECT_DOUBLE_EQ(ps->zoom.x0, 200);
    EXPECT_DOUBLE_EQ(ps->zoom.x1, 400);
    EXPECT_DOUBLE_EQ(ps->zoom.x_step, 200.0 / 800);
    EXPECT_DOUBLE_EQ(ps->zoom.y0, -1);
    EXPECT_DOUBLE_EQ(ps->zoom.y1, 1);
    EXPECT_DOUBLE_EQ(ps->zoom.y_step, 2.0 / 400);

    // The middle button drags the zoomed graph along with the pointer.
    send(Kind::middle_button_down, 300, 200);
    send(Kind::mouse_move, 340, 200, ui::MOD_MIDDLE_BUTTON);
    EXPECT_DOUBLE_EQ(ps->zoom.x0, 200 - 40 * 0.25);
    EXPECT_DOUBLE_EQ(ps->zoom.x1, 400 - 40 * 0.25);

    // Right-click unzooms.
    EXPECT_TRUE(send(Kind::right_button_down, 300, 200));
    EXPECT_EQ(ps->zoom_view, '0');
}

TEST_F(GraphInteraction, WithYUnlockedTheRectangleFollowsThePointer)
{
    INI_measurement = 'p';
    INI_zoom_unlock_Y = true;
    linear_axes();
    drag(200, 100, 400, 250);
    EXPECT_EQ(ps->zoom_view, 'p');
    EXPECT_DOUBLE_EQ(ps->zoom.y1, 1 - 100.0 / 400 * 2);
    EXPECT_DOUBLE_EQ(ps->zoom.y0, 1 - 250.0 / 400 * 2);

    // Zoom keys narrow the zoom symmetrically; scroll keys move it.
    EXPECT_TRUE(plot_zoom_step(ps, 50, 0));
    EXPECT_DOUBLE_EQ(ps->zoom.x0, 200 + 50 * 0.25);
    EXPECT_DOUBLE_EQ(ps->zoom.x1, 400 - 50 * 0.25);
    EXPECT_FALSE(plot_zoom_step(ps, 2000, 0));   // would invert the range
    EXPECT_TRUE(plot_scroll_view(ps, 80, 0));
    EXPECT_NEAR(ps->zoom.x0, 212.5 + 80 * (175.0 / 800), 1e-9);
}

TEST_F(GraphInteraction, ShiftDragSelectsAndRightClickDeselects)
{
    INI_measurement = 'f';
    linear_axes();
    drag(100, 100, 300, 200, ui::MOD_SHIFT);
    EXPECT_EQ(ps->select_view, 'f');
    EXPECT_EQ(ps->zoom_view, '0');
    EXPECT_DOUBLE_EQ(ps->selection.x0, 100);
    EXPECT_DOUBLE_EQ(ps->selection.x1, 300);
    EXPECT_DOUBLE_EQ(ps->selection.x_step, 1);
    EXPECT_DOUBLE_EQ(ps->selection.y1, 1);   // a full-height band
    EXPECT_DOUBLE_EQ(ps->selection.y0, -1);

    // A selection moves with the middle button.
    send(Kind::middle_button_down, 300, 200);
    send(Kind::mouse_move, 310, 200, ui::MOD_MIDDLE_BUTTON);
    EXPECT_DOUBLE_EQ(ps->selection.x0, 110);

    EXPECT_TRUE(send(Kind::right_button_down, 300, 200));
    EXPECT_EQ(ps->select_view, '0');
}

TEST_F(GraphInteraction, RightClickWhileDraggingAbandonsTheRectangle)
{
    INI_measurement = 'p';
    linear_axes();
    send(Kind::left_button_down, 100, 100);
    send(Kind::mouse_move, 300, 200, ui::MOD_LEFT_BUTTON);
    ASSERT_EQ(ps->drag_mode, 4);
    send(Kind::right_button_down, 300, 200, ui::MOD_LEFT_BUTTON);
    EXPECT_EQ(ps->drag_mode, 0);
    send(Kind::left_button_up, 300, 200);
    EXPECT_EQ(ps->zoom_view, '0');
}

TEST_F(GraphInteraction, NoiseViewZoomKeepsTheDraggedRowsOnLogarithmicX)
{
    INI_measurement = 'P';
    noise_axes();
    drag(400, 100, 600, 300);
    EXPECT_EQ(ps->zoom_view, 'P');
    EXPECT_NEAR(ps->zoom.x0, 1e3, 1e-6);
    EXPECT_NEAR(ps->zoom.x1, std::pow(10.0, 4.5), 1e-6);
    EXPECT_DOUBLE_EQ(ps->zoom.x_step, 0);
    EXPECT_DOUBLE_EQ(ps->zoom.y1, -20 - 100.0 / 400 * 160);
    EXPECT_DOUBLE_EQ(ps->zoom.y0, -20 - 300.0 / 400 * 160);
}

TEST_F(GraphInteraction, NoiseViewSelectionIsDrawnBetweenTheDraggedPoints)
{
    INI_measurement = 'P';
    noise_axes();
    drag(400, 100, 600, 300, ui::MOD_SHIFT);
    ASSERT_EQ(ps->select_view, 'P');
    forget_frame_calls();
    draw_stored_selection(ps);
    int lines = 0;
    for (const gfx::DrawCall& call : frame_calls()) {
        if (call.kind != gfx::CallKind::line)
            continue;
        ++lines;
        EXPECT_EQ(call.points[0], (gfx::Point{GX + 400, GY + 100}));
        EXPECT_EQ(call.points[1], (gfx::Point{GX + 600, GY + 300}));
    }
    EXPECT_EQ(lines, 2);   // solid, then dashed
}

TEST_F(GraphInteraction, ClicksPlaceTheSpotCursorOfTheView)
{
    INI_measurement = 'a';
    axis_x_lo_decade = -1;
    axis_x_hi_decade = 3;
    // Column of 0.7 s: (log10(0.7) + 1) / 4 x 800.
    const int column = static_cast<int>(std::lround((std::log10(0.7) + 1) / 4 * 800));
    send(Kind::left_button_down, column, 200);
    EXPECT_TRUE(send(Kind::left_button_up, column, 200));
    EXPECT_DOUBLE_EQ(INI_spot_tau, 0.7);

    // Shift+click in a deviation view does nothing.
    INI_spot_tau = 1;
    send(Kind::left_button_down, column, 200, ui::MOD_SHIFT);
    EXPECT_FALSE(send(Kind::left_button_up, column, 200, ui::MOD_SHIFT));
    EXPECT_DOUBLE_EQ(INI_spot_tau, 1);

    INI_measurement = 'p';
    linear_axes();
    INI_time_from_mouse = false;
    send(Kind::left_button_down, 250, 200);
    send(Kind::left_button_up, 250, 200);
    EXPECT_DOUBLE_EQ(INI_spot_time, 250);
    EXPECT_TRUE(INI_time_from_mouse);

    // A click outside the graph's hit area changes nothing.
    send(Kind::left_button_down, 250, 200);
    EXPECT_FALSE(send(Kind::left_button_up, 850, 200));
    EXPECT_EQ(ps->drag_mode, 0);
}

TEST_F(GraphInteraction, ClickOffersTheHiddenSpotCursorField)
{
    legend_params.find("Spot Cursor")->id = 0x37000000;
    rebuild_legend_fields(false);
    INI_measurement = 'F';
    linear_axes();
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Notice");
        m.press(id_yes);
    });
    send(Kind::left_button_down, 300, 200);
    send(Kind::left_button_up, 300, 200);
    EXPECT_DOUBLE_EQ(INI_spot_freq, 300);
    EXPECT_TRUE(legend_field_is_column(LF_SPOT_CURSOR));
}

TEST_F(GraphInteraction, ShiftClicksToggleNoiseMarkersUntilTheListIsFull)
{
    INI_measurement = 'P';
    noise_axes();
    const auto shift_click = [this](int column) {
        send(Kind::left_button_down, column, 200, ui::MOD_SHIFT);
        return send(Kind::left_button_up, column, 200, ui::MOD_SHIFT);
    };
    // Column 400 is 1 kHz.
    EXPECT_TRUE(shift_click(400));
    EXPECT_DOUBLE_EQ(noise_markers[0], 1000);
    EXPECT_EQ(find_noise_marker(1040), 0);
    EXPECT_TRUE(shift_click(400));
    EXPECT_DOUBLE_EQ(noise_markers[0], 0);

    for (int i = 0; i < NOISE_MARKER_COUNT; ++i)
        noise_markers[i] = 10.0 * (i + 1);
    EXPECT_FALSE(toggle_noise_marker(5000));
    EXPECT_TRUE(shift_click(400));   // refused, reported as a warning, nothing else changes
    EXPECT_DOUBLE_EQ(noise_markers[9], 100);
    EXPECT_EQ(find_noise_marker(1000), -1);
}

TEST_F(GraphInteraction, CtrlClicksSetTheIntegrationLimitsInOrder)
{
    INI_measurement = 'P';
    noise_axes();
    INI_lower_int_offset = 100;
    INI_upper_int_offset = 1000;
    // 3 kHz: log10(3000) / 6 x 800 columns.
    const int column = static_cast<int>(std::lround(std::log10(3000.0) / 6 * 800));
    send(Kind::left_button_down, column, 200, ui::MOD_CONTROL);
    EXPECT_TRUE(send(Kind::left_button_up, column, 200, ui::MOD_CONTROL));
    EXPECT_DOUBLE_EQ(INI_lower_int_offset, 1000);
    EXPECT_DOUBLE_EQ(INI_upper_int_offset, 3000);

    // Ctrl + right click places the upper limit.
    const int ten_hz = static_cast<int>(std::lround(1.0 / 6 * 800));
    EXPECT_FALSE(send(Kind::right_button_down, ten_hz, 200, ui::MOD_CONTROL));
    EXPECT_EQ(ps->drag_mode, 3);
    EXPECT_TRUE(send(Kind::right_button_up, ten_hz, 200, ui::MOD_CONTROL));
    EXPECT_DOUBLE_EQ(INI_lower_int_offset, 10);
    EXPECT_DOUBLE_EQ(INI_upper_int_offset, 1000);
}

TEST_F(GraphInteraction, DraggingOverTheLegendSelectsAPlot)
{
    load_plot(0, 0);
    load_plot(3, 1);
    hovered_row = 1;
    KWL_MESSAGE event;
    event.kind = Kind::mouse_move;
    event.x = 500;
    event.y = 650;   // below the graph
    event.modifiers = ui::MOD_LEFT_BUTTON;
    INI_selected_source = 0;
    EXPECT_TRUE(plot_mouse_event(ps, event));
    EXPECT_EQ(INI_selected_source, 1);
    hovered_row = 7;
    plot_mouse_event(ps, event);
    EXPECT_EQ(INI_selected_source, 1);   // clamped to the loaded plots
    hovered_row = -1;
}

TEST_F(GraphInteraction, SelectionGivesTheRecordRange)
{
    INI_measurement = 'p';
    SOURCE& s = sources[4];
    s.tau0 = 1;
    s.P[0] = std::make_unique<PHASE_RECORD>(0.0, 100);
    s.P[0]->count = 100;
    ps->select_view = 'p';
    ps->selection.x0 = 10.3;
    ps->selection.x1 = 20.0;
    int first = -1;
    int last = -1;
    EXPECT_TRUE(plot_selection_to_record_range(ps, &s, &first, &last));
    EXPECT_EQ(first, 11);
    EXPECT_EQ(last, 20);

    ps->selection.x0 = -50;
    ps->selection.x1 = 1e6;
    EXPECT_TRUE(plot_selection_to_record_range(ps, &s, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 99);

    INI_measurement = 'a';
    EXPECT_FALSE(plot_selection_to_record_range(ps, &s, &first, &last));
    s.P[0].reset();
}

}  // namespace
