// A laid-out frame on recording surfaces with the graph at a known place and known axes: the
// graph covers columns 100 .. 900 and rows 50 .. 450 of a 1000 x 700 client area, so a graph
// column c and row r stand at client (100 + c, 50 + r). Dialogs and message boxes are hooked.
#pragma once

#include <gtest/gtest.h>

#include "model/source.h"
#include "platform/gfx/recording_surface.h"
#include "platform/ui/ui_fixture.h"
#include "render/panes.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <string>
#include <vector>

class GraphFixture : public UiTest {
protected:
    static constexpr int GX = 100;
    static constexpr int GY = 50;

    void SetUp() override
    {
        UiTest::SetUp();
        previous_factory = kwl_set_surface_factory(gfx::recording_surface_factory());
        INI_font_points = 10;
        layout_main_window_for_client(1000, 700);
        place(*graph_pane, GX, GY, GX + 800, GY + 400);
        place(*chart_pane, 40, 20, 960, 500);
        axis_pane = graph_pane.get();
        graph_width = 801;
        ps = &plot_state;
        ps->hit_rect = {GX - 24, GY - 24, GX + 800 + 24, GY + 400 + 24};
        ps->graph_valid = true;
        ps->drag_mode = 0;
        ps->zoom_view = ps->select_view = ps->latch_view = '0';
        refresh_plot_colors(ps);
        saved_view = INI_measurement;
        INI_zoom_unlock_Y = false;
    }
    void TearDown() override
    {
        INI_measurement = saved_view;
        for (SOURCE& s : sources)
            s.in_use = 0;
        for (int p = 0; p < MAX_SOURCES; ++p)
            display_order[p] = p;
        kwl_set_surface_factory(previous_factory);
        UiTest::TearDown();
    }

    static void place(KWL_PANE& pane, int x0, int y0, int x1, int y1)
    {
        pane.x0 = x0;
        pane.y0 = y0;
        pane.x1 = x1;
        pane.y1 = y1;
    }
    // Linear axes: 1 s per column from 0, Y from -1 at the bottom to +1 at the top.
    static void linear_axes()
    {
        axis_x_min = 0;
        axis_x_max = 800;
        axis_y_min = -1;
        axis_y_max = 1;
    }
    // Logarithmic X from 1 Hz (or 1 s) to 1e6 over the graph width, linear Y from -180 to -20.
    static void noise_axes()
    {
        axis_x_lo_decade = 0;
        axis_x_hi_decade = 6;
        axis_y_min = -180;
        axis_y_max = -20;
    }
    static const std::vector<gfx::DrawCall>& frame_calls()
    {
        return dynamic_cast<const gfx::RecordingSurface&>(*frame_window->surface).calls();
    }
    static void forget_frame_calls()
    {
        dynamic_cast<gfx::RecordingSurface&>(*frame_window->surface).forget_calls();
    }
    static std::vector<std::string> frame_texts()
    {
        std::vector<std::string> texts;
        for (const gfx::DrawCall& call : frame_calls()) {
            if (call.kind == gfx::CallKind::text)
                texts.push_back(call.text);
        }
        return texts;
    }
    // A loaded plot in the slot at the display position.
    void load_plot(int slot, int position)
    {
        sources[slot].in_use = 1;
        ps->traces[slot].display_position = position;
        display_order[position] = slot;
    }

    PLOT_STATE* ps = nullptr;
    gfx::SurfaceFactory previous_factory;
    int saved_view = 0;
};
