// A graph laid out on recording surfaces: graph_pane at (100, 50) .. (900, 450) inside a chart
// pane, frame colours 0xFF0000nn with nn the colour's index, and the axis settings at their
// defaults, so that tests can pick the calls of a drawer out of the recording.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/recording_surface.h"
#include "render/panes.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/plot_state.h"
#include "shell/layout/main_layout.h"
#include "shell/settings/settings.h"
#include "shell/views/axis_transforms.h"

class GraphTest : public ::testing::Test {
protected:
    static constexpr int GRAPH_X0 = 100;
    static constexpr int GRAPH_Y0 = 50;
    static constexpr int GRAPH_X1 = 900;
    static constexpr int GRAPH_Y1 = 450;

    void SetUp() override
    {
        previous_factory = kwl_set_surface_factory(gfx::recording_surface_factory());
        layout_main_window_for_client(1000, 600);
        set_rect(*chart_pane, 60, 40, 910, 500);
        set_rect(*graph_pane, GRAPH_X0, GRAPH_Y0, GRAPH_X1, GRAPH_Y1);
        axis_pane = graph_pane.get();
        graph_width = GRAPH_X1 - GRAPH_X0 + 1;
        state = &plot_state;
        for (PLOT_TRACES& t : state->traces)
            t.clear();
        state->reset_hat();
        state->zoom_view = state->select_view = state->latch_view = '0';
        state->view_changed = 0;
        state->graph_valid = false;
        state->spot_cursor_active = false;
        state->int_noise_any = false;
        for (int i = 0; i < N_PLOT_COLORS; ++i)
            state->colors[i] = state->pale_colors[i] = state->pale2_colors[i] = 0xFF000000u | static_cast<uint32_t>(i);
        saved_view = INI_measurement;
        saved_high_contrast = INI_high_contrast;
        saved_unlock = INI_zoom_unlock_Y;
        INI_high_contrast = 0;
        INI_zoom_unlock_Y = false;
        last_graph_view = 0;
        recording().forget_calls();
    }

    void TearDown() override
    {
        INI_measurement = saved_view;
        INI_high_contrast = saved_high_contrast;
        INI_zoom_unlock_Y = saved_unlock;
        kwl_set_surface_factory(previous_factory);
    }

    static void set_rect(KWL_PANE& pane, int x0, int y0, int x1, int y1)
    {
        pane.x0 = x0;
        pane.y0 = y0;
        pane.x1 = x1;
        pane.y1 = y1;
    }

    static gfx::RecordingSurface& recording()
    {
        return dynamic_cast<gfx::RecordingSurface&>(*frame_window->surface);
    }

    // The recorded calls of one kind, optionally of one colour (pen or text colour).
    static std::vector<gfx::DrawCall> calls(gfx::CallKind kind, int colour = -1)
    {
        std::vector<gfx::DrawCall> out;
        for (const gfx::DrawCall& c : recording().calls()) {
            const uint32_t call_colour = kind == gfx::CallKind::text ? c.colour : c.pen.colour;
            if (c.kind == kind && (colour < 0 || call_colour == 0xFF000000u + static_cast<uint32_t>(colour)))
                out.push_back(c);
        }
        return out;
    }

    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const gfx::DrawCall& c : calls(gfx::CallKind::text))
            out.push_back(c.text);
        return out;
    }

    PLOT_STATE* state = nullptr;
    gfx::SurfaceFactory previous_factory;
    int saved_view = 0;
    int saved_high_contrast = 0;
    bool saved_unlock = false;
};
