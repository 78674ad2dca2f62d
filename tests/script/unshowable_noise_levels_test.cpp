// Noise levels that cannot be shown: a stage, floor or spur holding minus infinity (the dB of an
// exactly zero power), plus infinity or NaN. Every place that turns a noise level into text or
// hands it to a script shows the empty form instead (the marker left out of its table, an empty
// legend cell, the spur or floor point not listed, no exported row, 2147483647 from the trace
// reads), and never "nan" or "inf".
#include "script_test_support.h"

#include "platform/gfx/recording_surface.h"
#include "render/layout/main_layout.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "settings/program_lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace {

constexpr int BINS = 400;       // offsets 0, 10, ... 3990 Hz
constexpr double GOOD = -121.5;   // the level of the bins that have one (no axis label)

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool unshowable(const std::string& text)
{
    const std::string l = lower(text);
    return l.find("nan") != std::string::npos || l.find("inf") != std::string::npos;
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnshowableNoiseLevels : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        previous_factory = kwl_set_surface_factory(gfx::recording_surface_factory());
        layout_main_window_for_client(1000, 700);
        saved_table = INI_table;
        saved_measurement = INI_measurement;
        INI_table = 1;
        std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
        noise_markers[0] = 100;
        noise_markers[1] = 1000;
    }
    void TearDown() override
    {
        std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
        INI_table = saved_table;
        INI_measurement = saved_measurement;
        kwl_set_surface_factory(previous_factory);
        layout_main_window_for_client(1000, 700);
        ScriptTest::TearDown();
    }

    // A plot of one stage of PM, AM and their floors: every `every`-th bin holds `bad`, the others
    // GOOD (every 0: none bad); floor points and a spur at 100 Hz hold `bad`, a spur at 2 kHz is
    // a good one of -81.5 dBc.
    static SOURCE& noise_plot(double bad, int every)
    {
        SOURCE& s = add_plot(0);
        std::vector<double> offsets(BINS);
        for (int j = 0; j < BINS; ++j)
            offsets[static_cast<size_t>(j)] = 10.0 * j;
        EXPECT_TRUE(s.FPN.alloc(FPN_PM | FPN_PM_FLOOR | FPN_AM | FPN_AM_FLOOR | FPN_WHOLE_STAGE, 1, 0));
        EXPECT_TRUE(s.FPN.alloc_stage(0, BINS, 0, BINS - 1, offsets.data()));
        s.FPN.updated[0] = 1;
        s.FPN.averages[0] = 10;
        for (int flag : {FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR}) {
            double* column = s.FPN.column(0, flag);
            for (int j = 0; j < BINS; ++j)
                column[j] = every > 0 && j % every == 0 ? bad : GOOD - (flag == FPN_PM_FLOOR || flag == FPN_AM_FLOOR ? 20 : 0);
        }
        for (FLOOR_TABLE* floor : {&s.PN_floor, &s.AM_floor}) {
            floor->reset();
            floor->add(100, bad);
            floor->add(1000, -140);
        }
        for (SPUR_TABLE* spurs : {&s.PN_spurs, &s.AM_spurs}) {
            spurs->reset();
            spurs->add(bad, 100, 5, 5, GOOD, GOOD, nullptr);
            spurs->add(-81.5, 2000, 5, 5, GOOD, GOOD, nullptr);
        }
        s.pn_max_offset = 4000;
        return s;
    }

    // The texts of a frame in the view.
    std::vector<std::string> frame_texts(int view)
    {
        INI_measurement = view;
        auto& recording = static_cast<gfx::RecordingSurface&>(*frame_window->surface);
        recording.forget_calls();
        render_frame(&plot_state, FRAME_ALL);
        std::vector<std::string> out;
        for (const gfx::DrawCall& c : recording.calls()) {
            if (c.kind == gfx::CallKind::text)
                out.push_back(c.text);
        }
        return out;
    }

    std::string js_folder() const { return "'" + folder.folder.string() + "'"; }

    gfx::SurfaceFactory previous_factory;
    int32_t saved_table = 0;
    int32_t saved_measurement = 0;
};

TEST_F(UnshowableNoiseLevels, EveryPlaceShowsTheEmptyFormNeverNanOrInf)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct CASE {
        const char* name;
        double bad;
        int every;
    };
    const CASE cases[] = {
        {"zero power everywhere (minus infinity dB)", -inf, 1},
        {"NaN everywhere", nan, 1},
        {"plus infinity everywhere", inf, 1},
        {"zero power in every third bin", -inf, 3},
        {"NaN in every third bin", nan, 3},
        {"no bad bins, bad floor point and spur", nan, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SOURCE& plot = noise_plot(c.bad, c.every);
        SCRIPT_SLOT& slot = live_script();
        slot.bound_plot = &plot;
        const bool all_bad = c.every == 1;
        for (int view : {'P', 'A'}) {
            // The graph: marker table, spur table, legend cells.
            const std::vector<std::string> texts = frame_texts(view);
            for (const std::string& text : texts)
                EXPECT_FALSE(unshowable(text)) << static_cast<char>(view) << ": \"" << text << "\"";
            const DISPLAY_TRACE& shown = plot.display_traces[view == 'P' ? TRACE_PM_NOISE : TRACE_AM_NOISE];
            EXPECT_EQ(shown.n_markers, all_bad ? 0 : 2) << static_cast<char>(view) << ": a marker's row only where it has a level";
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "-121.5") > 0, !all_bad) << static_cast<char>(view);
            EXPECT_GE(std::count(texts.begin(), texts.end(), "-81.5"), 1) << static_cast<char>(view) << ": the good spur";

            // Exports of the shown trace and of the spur table.
            const std::string trace_file = folder.path(std::string("trace") + static_cast<char>(view) + ".txt");
            const std::string exported = eval(slot, "FileExportASCIIData('', " + js_folder() + ", 'trace" +
                                                        static_cast<char>(view) + ".txt')");
            if (all_bad) {
                EXPECT_EQ(exported.rfind("throw: FileExportASCIIData() failed", 0), 0u) << exported;
            } else {
                EXPECT_EQ(exported, trace_file);
                EXPECT_FALSE(unshowable(file_text(trace_file))) << file_text(trace_file).substr(0, 200);
            }
            eval(slot, "FileExportASCIIData('s', " + js_folder() + ", 'spurs.txt')");
            std::istringstream spurs(file_text(folder.path("spurs.txt")));
            double offset = 0, level = 0;
            EXPECT_TRUE(spurs >> offset >> level);
            EXPECT_EQ(offset, 2000);
            EXPECT_EQ(level, -81.5);
            EXPECT_FALSE(spurs >> offset) << "the spur without a level is not exported";
        }
        // Script results: trace reads at a bad and at a good bin, spur tables.
        const std::pair<const char*, std::string> reads[] = {
            {"AcqReadPMNoiseTrace(1000).toFixed(1)", all_bad ? "2147483647.0" : "-121.5"},
            {"AcqReadAMNoiseTrace(1000).toFixed(1)", all_bad ? "2147483647.0" : "-121.5"},
            {"var o = [], a = []; [AcqGetPMSpurTable(o, a), o, a].join(';')", "1;2000;-81.5"},
            {"var o = [], a = []; [AcqGetAMSpurTable(o, a), o, a].join(';')", "1;2000;-81.5"},
        };
        for (const auto& [js, expected] : reads)
            EXPECT_EQ(eval(slot, js), expected) << js;
        for (const char* read : {"AcqReadPMNoiseTrace(100)", "AcqReadAMNoiseTrace(100)", "AcqReadPMNoiseFloor(100)",
                                 "AcqReadAMNoiseFloor(100)", "AcqReadPMNoiseFloor(1000)"}) {
            const std::string value = eval(slot, read);
            EXPECT_FALSE(unshowable(value)) << read << " = " << value;
        }
        release_script_slot(&slot);
        empty_slots();
    }
}

}  // namespace
