// The recorded graph of graph_fixture.h with frame colours 0xFF0000nn (nn the colour's index), so
// that tests can pick a drawer's calls out of the recording by colour, and with cleared render
// blocks and the axis settings the chart-layer tests change saved and restored.
#pragma once

#include "render/plot/axis_ranges.h"
#include "render/plot/graph_fixture.h"

class GraphTest : public GraphFixture {
protected:
    static constexpr int GRAPH_X0 = GX;
    static constexpr int GRAPH_Y0 = GY;
    static constexpr int GRAPH_X1 = GX + 800;
    static constexpr int GRAPH_Y1 = GY + 400;

    void SetUp() override
    {
        GraphFixture::SetUp();
        state = ps;
        for (PLOT_TRACES& t : state->traces)
            t.clear();
        state->reset_hat();
        state->view_changed = 0;
        state->graph_valid = false;
        state->spot_cursor_active = false;
        state->int_noise_any = false;
        for (int i = 0; i < N_PLOT_COLORS; ++i)
            state->colors[i] = state->pale_colors[i] = state->pale2_colors[i] = 0xFF000000u | static_cast<uint32_t>(i);
        saved_high_contrast = INI_high_contrast;
        INI_high_contrast = 0;
        last_graph_view = 0;
        forget_frame_calls();
    }

    void TearDown() override
    {
        INI_high_contrast = saved_high_contrast;
        INI_zoom_unlock_Y = false;
        GraphFixture::TearDown();
    }

    static gfx::RecordingSurface& recording()
    {
        return dynamic_cast<gfx::RecordingSurface&>(*frame_window->surface);
    }

    // The recorded calls of one kind, optionally of one colour index (pen or text colour).
    static std::vector<gfx::DrawCall> calls(gfx::CallKind kind, int colour = -1)
    {
        std::vector<gfx::DrawCall> out;
        for (const gfx::DrawCall& c : frame_calls()) {
            const uint32_t call_colour = kind == gfx::CallKind::text ? c.colour : c.pen.colour;
            if (c.kind == kind && (colour < 0 || call_colour == 0xFF000000u + static_cast<uint32_t>(colour)))
                out.push_back(c);
        }
        return out;
    }

    static std::vector<std::string> texts() { return frame_texts(); }

    PLOT_STATE* state = nullptr;
    int saved_high_contrast = 0;
};
