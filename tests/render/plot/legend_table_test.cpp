// The legend table on recorded drawing calls: headers, cells, row colours, the hovered row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/plot/graph_fixture.h"
#include "render/plot/legend_fields.h"
#include "render/plot/legend_fields_test_support.h"
#include "render/plot/legend_table.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace {

using ::testing::ElementsAre;

class LegendTable : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        reset_legend_stores();
        add_legend_field("Trace", 0x20000001);
        add_legend_field("Filename", 0x0F000001);
        add_legend_field("Input Freq", 0x30000001);
        rebuild_legend_fields(false);

        SOURCE& a = sources[0];
        a.attributes.addstr("Trace", nullptr, "Oscillator A", 0x20000000u, 0);
        a.attributes.addstr("Input Freq", nullptr, "12345678", 0x01000080u, 0);
        std::snprintf(a.path, sizeof a.path, "/data/run1.vxm");
        a.unsaved = 1;
        a.visible = 1;
        SOURCE& b = sources[5];
        b.attributes.addstr("Trace", nullptr, "Osc B", 0x00000000u, 0);   // zero order key: empty
        b.attributes.addstr("Input Freq", nullptr, "5000000", 0x01000080u, 0);
        b.attributes.addbool("Input Estimated", true, 0, 0);
        std::snprintf(b.path, sizeof b.path, "C:\\old\\b.vxm");
        b.visible = 0;
        load_plot(0, 0);
        load_plot(5, 1);
        INI_view_mode = 0;
        INI_selected_source = 0;
        ps->spot_cursor_active = false;
    }
    void TearDown() override
    {
        for (int slot : {0, 5}) {
            sources[slot].attributes.clear();
            sources[slot].path[0] = '\0';
            sources[slot].unsaved = 0;
            sources[slot].visible = 1;
        }
        reset_legend_stores();
        GraphFixture::TearDown();
    }
    static std::vector<const gfx::DrawCall*> texts_in(uint32_t colour)
    {
        std::vector<const gfx::DrawCall*> found;
        for (const gfx::DrawCall& call : frame_calls()) {
            if (call.kind == gfx::CallKind::text && call.colour == colour)
                found.push_back(&call);
        }
        return found;
    }
};

TEST_F(LegendTable, RowsShowTheFieldsOfEveryPlotInItsColour)
{
    build_legend_table(ps);
    ASSERT_EQ(legend_table.row_count, 2);
    EXPECT_STREQ(legend_table.rows[0].cell(0), "   run1.vxm (Unsaved)   ");
    EXPECT_STREQ(legend_table.rows[0].cell(1), "   Oscillator A    ");
    EXPECT_STREQ(legend_table.rows[0].cell(2), "   12.345678 MHz    ");
    EXPECT_STREQ(legend_table.rows[1].cell(0), "   b.vxm    ");
    EXPECT_STREQ(legend_table.rows[1].cell(1), "      ");
    EXPECT_STREQ(legend_table.rows[1].cell(2), "      ");   // an estimated input frequency

    forget_frame_calls();
    const int row_1_y = chart_pane->y1 + 3 * main_font_em_px + 10 + main_font_em_px + (main_font_em_px + 2);
    draw_legend_table(ps, 60, 0x02, 500, row_1_y + 1);
    EXPECT_EQ(hovered_row, 1);

    std::vector<std::string> headers;
    for (const gfx::DrawCall* call : texts_in(COLOR_BLACK_TEXT))
        headers.push_back(call->text);
    EXPECT_THAT(headers, ElementsAre("Filename", "Trace", "Input Freq"));
    EXPECT_EQ(texts_in(ps->colors[PC_TRACE_1]).size(), 3u);        // drawn plot
    EXPECT_EQ(texts_in(ps->pale_colors[PC_TRACE_1 + 1]).size(), 3u);   // hidden plot
    const auto triangle = std::count_if(frame_calls().begin(), frame_calls().end(), [](const gfx::DrawCall& c) {
        return c.kind == gfx::CallKind::line && c.pen.colour == COLOR_TRIANGLE_CURSOR &&
               (c.points[0].x == legend_table.x0 || c.points[1].x == legend_table.x0);
    });
    EXPECT_EQ(triangle, 16);
    EXPECT_FALSE(ps->legend_overflow);

    // Columns are centred in the window and as wide as their widest cell.
    const LEGEND_COLUMN& first = legend_table.columns[0];
    EXPECT_GE(first.width, kwl_text_width_px("   run1.vxm (Unsaved)   ", main_font, false));
    const int total = legend_table.x1 - legend_table.x0;
    EXPECT_EQ(legend_table.x0, (1000 - total) / 2);
}

// A name's line breaks and other control characters show as spaces, whatever the field.
TEST_F(LegendTable, ControlCharactersInACellShowAsSpaces)
{
    sources[0].attributes.find("Trace")->set_text("Osc A\n/B\r\n\tC");
    std::snprintf(sources[0].path, sizeof sources[0].path, "/data/run\x1b[31m1.vxm");
    build_legend_table(ps);
    EXPECT_STREQ(legend_table.rows[0].cell(0), "   run [31m1.vxm (Unsaved)   ");
    EXPECT_STREQ(legend_table.rows[0].cell(1), "   Osc A /B   C    ");
}

// A table wider than its window is fitted to it, at the default window and at a small one, once
// a run has added its column: every column and text stays inside the window, the widest texts end
// in "…", the narrow columns keep theirs whole, and the status line's hint is asked for.
TEST_F(LegendTable, ATableWiderThanTheWindowIsFittedToIt)
{
    add_legend_field("Instrument", 0x40000001);
    add_legend_field("Acquired", 0x50000001);
    rebuild_legend_fields(false);
    SOURCE& a = sources[0];
    a.attributes.find("Trace")->set_text(
        "Oven oscillator A against the maser reference through the distribution amplifier, rear output, "
        "second rack, after the thermal chamber settled");
    a.attributes.addstr("Instrument", nullptr,
                        "Phase noise and stability analyser with internal reference, serial 00417, firmware 3.2", 0x0E000000u,
                        0);
    const int acquired = legend_field_column[LF_ACQUIRED];
    ASSERT_GE(acquired, 0);
    const std::string ellipsis = "\u2026";
    const auto ends_cut = [&](const std::string& text) {
        return text.size() >= ellipsis.size() && text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
    };
    for (const auto& [width, height] : {std::pair{1200, 750}, std::pair{800, 500}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        layout_main_window_for_client(width, height);
        place(*chart_pane, 40, 20, width - 40, height - 200);
        build_legend_table(ps);
        forget_frame_calls();
        ps->legend_overflow = false;
        draw_legend_table(ps, 60, 0, -1, -1);

        EXPECT_TRUE(ps->legend_overflow);
        EXPECT_GE(legend_table.x0 - 1, 0);
        EXPECT_LE(legend_table.x1 + 1, width - 1);
        std::vector<std::string> headers;
        int shortened = 0;
        for (const gfx::DrawCall& call : frame_calls()) {
            if (call.kind != gfx::CallKind::text)
                continue;
            const int left = static_cast<int>(call.x);
            const int right = left + kwl_text_width_px(call.text.c_str(), main_font, false);
            const auto column = std::find_if(legend_table.columns.begin(),
                                             legend_table.columns.begin() + legend_table.column_count,
                                             [&](const LEGEND_COLUMN& c) { return left >= c.left && left <= c.right; });
            ASSERT_NE(column, legend_table.columns.begin() + legend_table.column_count) << call.text;
            EXPECT_LE(right, column->right + 1) << call.text;
            if (call.colour == COLOR_BLACK_TEXT)
                headers.push_back(call.text);
            shortened += ends_cut(call.text) ? 1 : 0;
        }
        EXPECT_THAT(headers, ElementsAre("Filename", "Trace", "Input Freq", "Instrument", "Acquired"));
        EXPECT_GE(shortened, 2);   // the trace and the instrument
        EXPECT_FALSE(legend_table.columns[static_cast<size_t>(acquired)].cut);
    }
}

TEST_F(LegendTable, SpecialColumnsAreFilledFromThePlot)
{
    add_legend_field("Trace Window", 0x46000201);
    add_legend_field("Remaining", 0x3E000001);
    add_legend_field("Pathname", 0x0F000001);
    rebuild_legend_fields(false);
    sources[0].trace_window = 512;
    build_legend_table(ps);
    const int window = legend_field_column[LF_TRACE_WINDOW];
    const int remaining = legend_field_column[LF_REMAINING];
    const int path = legend_field_column[LF_PATHNAME];
    ASSERT_GE(window, 0);
    EXPECT_STREQ(legend_table.rows[0].cell(window), "   512 pts    ");
    EXPECT_STREQ(legend_table.rows[0].cell(remaining), "   Done    ");
    EXPECT_STREQ(legend_table.rows[1].cell(path), "   C:\\old\\b.vxm    ");
}

TEST_F(LegendTable, IntegratedNoiseHeadersNameTheRangeUnlessTheGraphLabelsIt)
{
    add_legend_field("RMS Time Jitter", 0x40000041);
    rebuild_legend_fields(false);
    const double saved_lower = INI_lower_int_offset;
    const double saved_upper = INI_upper_int_offset;
    INI_lower_int_offset = 300;
    INI_upper_int_offset = 3000;
    ps->int_noise_any = true;
    const int column = legend_field_column[LF_RMS_JITTER];
    ASSERT_GE(column, 0);
    struct CASE {
        int view;
        uint32_t mode;
        const char* header;
    };
    const CASE cases[] = {
        {'P', 0, "RMS Jitter"},
        {'P', 1, "RMS Jitter (300 Hz-3 kHz)"},
        {'A', 0, "RMS Jitter (300 Hz-3 kHz)"},
    };
    for (const CASE& c : cases) {
        INI_measurement = c.view;
        INI_view_mode = c.mode;
        build_legend_table(ps);
        EXPECT_STREQ(legend_table.columns[static_cast<size_t>(column)].header, c.header) << c.view << c.mode;
    }
    ps->int_noise_any = false;
    INI_view_mode = 0;
    INI_lower_int_offset = saved_lower;
    INI_upper_int_offset = saved_upper;
}

TEST_F(LegendTable, SpotColumnHeaderIsInTheSpotCursorColourWhetherOrNotTheCursorIsOn)
{
    add_legend_field("Spot Cursor", 0x37000001);
    rebuild_legend_fields(false);
    const int column = legend_field_column[LF_SPOT_CURSOR];
    ASSERT_GE(column, 0);
    INI_measurement = 'a';
    for (const bool active : {false, true}) {
        ps->spot_cursor_active = active;
        build_legend_table(ps);
        const LEGEND_COLUMN& spot = legend_table.columns[static_cast<size_t>(column)];
        EXPECT_EQ(spot.colour, ps->colors[PC_SPOT_CURSOR]) << active;
        EXPECT_EQ(std::string(spot.header).rfind(active ? "ADEV at " : "Spot Cursor", 0), 0u) << spot.header;
    }
    ps->spot_cursor_active = false;
}

TEST_F(LegendTable, ColumnsStayWholeWhileAnotherThreadRebuildsTheFields)
{
    // A loader thread offers a file's attributes and rebuilds the fields while frames are drawn:
    // every frame fills its rows for the columns it started with.
    std::atomic<bool> stop{false};
    std::atomic<int> rebuilds{0};
    std::thread loader([&] {
        for (int i = 0; !stop.load(); ++i) {
            set_legend_field_shown("Trace", i % 2 != 0);
            ++rebuilds;
        }
    });
    while (rebuilds.load() == 0)
        std::this_thread::yield();
    for (int frame = 0; frame < 200; ++frame) {
        build_legend_table(ps);
        for (int k = 0; k < legend_table.column_count; ++k) {
            const LEGEND_COLUMN& column = legend_table.columns[static_cast<size_t>(k)];
            const std::string name = column.name;
            if (name == "Trace") {
                EXPECT_STREQ(legend_table.rows[0].cell(k), "   Oscillator A    ");
            } else if (name == "Filename") {
                EXPECT_STREQ(legend_table.rows[0].cell(k), "   run1.vxm (Unsaved)   ");
            }
        }
    }
    stop = true;
    loader.join();
}

}  // namespace
