// The readout at a known pointer, the hints and the script console, on recorded drawing calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/script_slot.h"
#include "render/plot/graph_fixture.h"
#include "render/plot/readout.h"
#include "render/plot/script_console.h"

#include <algorithm>
#include <cmath>

namespace {

using ::testing::ElementsAre;

class Readout : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        kwl_active = 1;
        INI_cursor_meas = 's';
        load_plot(2, 0);
        INI_selected_source = 0;
        forget_frame_calls();
    }
    void TearDown() override
    {
        kwl_active = 0;
        sources[2].mjd = 0;
        GraphFixture::TearDown();
    }
    // The colours of the boxes filled on the frame.
    static std::vector<uint32_t> box_colours()
    {
        std::vector<uint32_t> colours;
        for (const gfx::DrawCall& call : frame_calls()) {
            if (call.kind == gfx::CallKind::fill_rect)
                colours.push_back(call.colour);
        }
        return colours;
    }
};

TEST_F(Readout, DeviationViewShowsTauAndDeviationUnderThePointer)
{
    INI_measurement = 'a';
    axis_x_lo_decade = -1;
    axis_x_hi_decade = 3;
    axis_y_lo_decade = -12;
    axis_y_hi_decade = -8;
    // Column 400 is tau 10 s, row 200 is 1e-10.
    EXPECT_EQ(draw_cursor_readout(ps, 30, GX + 400, GY + 200), 30 + LABEL_ROW_STEP);
    EXPECT_THAT(frame_texts(), ElementsAre("10s", "1E-10"));
    EXPECT_THAT(box_colours(), ElementsAre(COLOR_CURSOR_QUERY, COLOR_CURSOR_QUERY));

    forget_frame_calls();
    INI_cursor_meas = 'h';
    draw_cursor_readout(ps, 30, GX + 600, GY + 200);   // tau 100 s
    EXPECT_THAT(frame_texts(), ElementsAre("1m 40s", "1E-10"));
}

TEST_F(Readout, NothingIsDrawnWithoutAReadoutOrOutsideTheGraph)
{
    INI_measurement = 'p';
    linear_axes();
    INI_cursor_meas = '0';
    EXPECT_EQ(draw_cursor_readout(ps, 30, GX + 10, GY + 10), 30);
    INI_cursor_meas = 's';
    EXPECT_EQ(draw_cursor_readout(ps, 30, GX - 1, GY + 10), 30);
    EXPECT_EQ(draw_cursor_readout(ps, 30, GX + 10, GY + 401), 30);
    kwl_active = 0;
    EXPECT_EQ(draw_cursor_readout(ps, 30, GX + 10, GY + 10), 30);
    EXPECT_TRUE(frame_calls().empty());
}

TEST_F(Readout, PhaseViewShowsTimeValueAndTheRectangleWhileDragging)
{
    INI_measurement = 'p';
    linear_axes();
    draw_cursor_readout(ps, 30, GX + 250, GY + 100);   // 250 s, +0.5
    EXPECT_THAT(frame_texts(), ElementsAre("250s", "+5E-1s"));

    forget_frame_calls();
    ps->drag_mode = 4;
    ps->drag_rect = {100, 100, 300, 300};
    draw_cursor_readout(ps, 30, GX + 250, GY + 100);
    EXPECT_THAT(frame_texts(), ElementsAre("dt=200s", "d=+1s"));
    ps->drag_mode = 0;
}

TEST_F(Readout, CalendarReadoutIsDrawnInThePlotColour)
{
    INI_measurement = 'p';
    linear_axes();
    INI_cursor_meas = 'm';
    sources[2].mjd = 60000;
    draw_cursor_readout(ps, 30, GX + 250, GY + 100);
    const std::vector<std::string> texts = frame_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("2023"), std::string::npos) << texts[0];   // MJD 60000 is 2023-02-25
    EXPECT_THAT(box_colours(), ElementsAre(ps->colors[PC_TRACE_1], ps->colors[PC_TRACE_1]));
}

TEST_F(Readout, NoiseViewShowsOffsetAndLevel)
{
    INI_measurement = 'P';
    noise_axes();
    draw_cursor_readout(ps, 30, GX + 400, GY + 200);   // 1 kHz, -100 dBc/Hz
    EXPECT_THAT(frame_texts(), ElementsAre("1 kHz", "-100.0 dBc/Hz"));

    // A dragged rectangle shows its level difference with its decimal kept.
    forget_frame_calls();
    ps->drag_mode = 4;
    ps->drag_rect = {100, 100, 300, 300};   // rows 100 and 300: -60 and -140 dBc/Hz
    draw_cursor_readout(ps, 30, GX + 250, GY + 100);
    const std::vector<std::string> texts = frame_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("df=", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "d=80.0 dB");
    ps->drag_mode = 0;
}

TEST_F(Readout, HintsStackByTwentySixPixels)
{
    INI_measurement = 'p';
    ps->drag_mode = 4;
    EXPECT_EQ(draw_status_hints(ps, 10, 40), 40 + LABEL_ROW_STEP);
    ps->latch_view = 'p';
    forget_frame_calls();
    EXPECT_EQ(draw_status_hints(ps, 10, 40), 40 + 2 * LABEL_ROW_STEP);
    EXPECT_THAT(frame_texts(), ElementsAre("Right-click to abort", "Y axis latched - press Scroll Lock to unlatch"));
    ps->drag_mode = 0;
    ps->zoom_view = 'f';
    forget_frame_calls();
    draw_status_hints(ps, 10, 40);
    EXPECT_THAT(frame_texts(), ElementsAre("Right-click to unzoom", "Y axis latched - press Scroll Lock to unlatch"));
    ps->latch_view = ps->zoom_view = '0';
}

TEST_F(Readout, BoxesAreMeasuredOrRightAligned)
{
    const int width = draw_label_printf(ps, *overlay_pane, -500, 10, 0xFF00FF00, 40, "%s", "x");
    EXPECT_EQ(width, 2 * main_font_px + 44);
    const gfx::DrawCall& fill = frame_calls().front();
    ASSERT_EQ(fill.kind, gfx::CallKind::fill_rect);
    EXPECT_EQ(fill.rect.x + fill.rect.width, 500);
    EXPECT_EQ(fill.colour, 0xFF00FF00u);
}

TEST_F(Readout, ConsoleWithoutAScriptSaysSo)
{
    place(*console_pane, 500, 60, 880, 440);
    place(*console_text_pane, 510, 120, 870, 430);
    SOURCE& s = sources[2];
    s.console_shown = 1;
    s.console_header[0][0] = '\0';
    std::snprintf(s.console[CONSOLE_LINES - 1], CONSOLE_LINE_SIZE, "the newest line");
    draw_script_console(ps);
    const std::vector<std::string> texts = frame_texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], NO_SCRIPT_TITLE);
    EXPECT_EQ(texts[1], NO_SCRIPT_SUBTITLE);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "the newest line"), texts.end());

    // A bound script names the console after its file.
    forget_frame_calls();
    s.console_header[0][0] = '\0';
    s.console_header[1][0] = '\0';
    SCRIPT_SLOT& script = script_slots[0];
    script.in_use = 1;
    std::snprintf(script.file_name, sizeof script.file_name, "sweep.js");
    script.bound_plot = &s;
    draw_script_console(ps);
    EXPECT_STREQ(s.console_header[0], "sweep.js");
    EXPECT_STREQ(s.console_header[1], SCRIPT_SUBTITLE);
    SCRIPT_SLOT::reset(&script);
    s.console_shown = 0;
    s.clear_console();
}

}  // namespace
