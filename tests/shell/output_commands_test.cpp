// Saving the window as an image or the plot as a measurement file, printing, copying to the
// clipboard and editing the selected trace's colour, on a frame drawn from the sample measurement.
#include "shell/output_commands.h"

#include "core/reporting.h"
#include "platform/ui/clipboard.h"
#include "render/colour_choosers.h"
#include "render/layout/main_layout.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_state.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void draw(int flags) { render_frame(&plot_state, flags); }

class OutputCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        layout_main_window_for_client(641, 400);
        previous_drawer = frame_drawer;
        frame_drawer = draw;
        sample = fs::path(VARNEX_SOURCE_DIR) / "data/samples/tic_noise_floor.vxm";
        ASSERT_EQ(load_now(sources[0], sample.string(), false), 5);
        place_new_plot(sources[0]);
        sources[0].in_use = 1;
    }
    void TearDown() override
    {
        frame_drawer = previous_drawer;
        ShellTest::TearDown();
    }

    void (*previous_drawer)(int) = nullptr;
    fs::path sample;
    ScratchFolder dir;
};

std::vector<uint8_t> bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned word_at(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

}  // namespace

TEST_F(OutputCommands, SavesByTheNamesLastSuffixInAnyCase)
{
    struct Kind {
        const char* name;
        std::string magic;
        size_t width_at;   // where the file holds the width as a little-endian word
    };
    const Kind kinds[] = {
        {"frame.png", "\x89PNG", 0}, {"frame.GIF", "GIF87a", 6}, {"frame.tga", std::string("\0\0\x0A", 3), 12},
        {"frame.Bmp", "BM", 18},     {"frame.pcx", "\x0A\x05", 66}, {"copy.of.plot.VXM", "", 0},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.path(k.name);
        ASSERT_TRUE(save_image_or_vxm(0, path.c_str()));
        EXPECT_EQ(std::string(status_text), "Saved " + path);
        const std::vector<uint8_t> file = bytes_of(path);
        ASSERT_GT(file.size(), 200u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + k.magic.size()), k.magic);
        if (k.width_at > 0) {
            EXPECT_EQ(word_at(file, k.width_at), 641u);
        }
    }
    // The measurement file loads back.
    EXPECT_EQ(load_now(sources[1], dir.path("copy.of.plot.VXM"), false), 5);
    EXPECT_EQ(sources[1].P[0]->count, sources[0].P[0]->count);

    // The BMP holds the whole window as drawn without status line or cursors, bottom row first.
    redraw_now(0);
    const std::vector<uint8_t> bmp = bytes_of(dir.path("frame.Bmp"));
    const size_t stride = (3 * 641 + 3) / 4 * 4;
    int differ = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 641; ++x) {
            const uint32_t p = pane_get_pixel(*export_pane, x, y);
            const uint8_t* stored = &bmp[58 + (399 - y) * stride + x * 3];
            differ += stored[0] != (p & 0xFF) || stored[1] != ((p >> 8) & 0xFF) || stored[2] != ((p >> 16) & 0xFF);
        }
    EXPECT_EQ(differ, 0);
}

// What the save had to change in the file is said where the user looks: on the status line, not
// only on the terminal.
TEST_F(OutputCommands, AWarningOfTheSaveStaysOnTheStatusLine)
{
    sources[0].attributes.find("Trace")->set_text("Osc A\n/B");
    const std::string path = dir.path("broken name.vxm");
    ASSERT_TRUE(save_image_or_vxm(0, path.c_str()));
    EXPECT_EQ(std::string(status_text),
              "Line breaks and other control characters in 'Trace' of plot \"Osc A /B\" were saved as spaces in " + path);

    sources[0].attributes.find("Trace")->set_text("Osc A/B");
    ASSERT_TRUE(save_image_or_vxm(0, path.c_str()));
    EXPECT_EQ(std::string(status_text), "Saved " + path);
}

TEST_F(OutputCommands, RefusalsAndFailuresAreReported)
{
    EXPECT_FALSE(save_image_or_vxm(3, dir.path("a.vxm").c_str()));
    EXPECT_STREQ(alert_text, "No trace selected");
    EXPECT_TRUE(save_image_or_vxm(3, dir.path("a.png").c_str())) << "a picture of the window needs no plot";

    EXPECT_FALSE(save_image_or_vxm(0, dir.path("frame.jpg").c_str()));
    EXPECT_STREQ(alert_text, "Unsupported file suffix '.jpg'");
    EXPECT_FALSE(save_image_or_vxm(0, (dir.folder / "a.b" / "frame").string().c_str()));
    EXPECT_STREQ(alert_text, "Unsupported file suffix ''");

    // A failed image save is reported and never announced as saved; the old file stays.
    status_text[0] = '\0';
    const std::string missing = dir.path("missing/frame.png");
    EXPECT_FALSE(save_image_or_vxm(0, missing.c_str()));
    EXPECT_EQ(std::string(alert_text), "Couldn't save " + missing);
    EXPECT_EQ(std::string(status_text).find("Saved"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing));

    // A run still setting up has no points yet: a measurement file of it would not load, so
    // none is written. A picture of the window is.
    SOURCE& setting_up = add_plot(1);
    setting_up.n_records = 1;
    setting_up.record_length = 100;
    ASSERT_TRUE(setting_up.create_phase_records());
    const std::string empty = dir.path("setting_up.vxm");
    status_text[0] = '\0';
    ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(empty); });
    EXPECT_FALSE(save_image_or_vxm(1, nullptr));
    EXPECT_STREQ(alert_text, "No data to save!");
    EXPECT_EQ(std::string(status_text).find("Saved"), std::string::npos);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(save_image_or_vxm(1, dir.path("setting_up.png").c_str()));
}

TEST_F(OutputCommands, WithoutAPathTheSaveDialogOffersThePlotsName)
{
    std::string proposed;
    const std::string chosen = dir.path("chosen.gif");
    ui_test_expect_modal([&](ModalUnderTest& m) {
        proposed = m.text();
        m.choose(chosen);
    });
    EXPECT_TRUE(save_image_or_vxm(0, nullptr));
    EXPECT_EQ(proposed, (sample.parent_path() / "tic_noise_floor").string());
    EXPECT_TRUE(fs::exists(chosen));

    alert_text[0] = status_text[0] = '\0';
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_FALSE(save_image_or_vxm(0, nullptr));
    EXPECT_STREQ(alert_text, "");
    EXPECT_STREQ(status_text, "");
}

TEST_F(OutputCommands, DefaultNameComesFromThePathOrTheCaption)
{
    SOURCE& plot = add_plot(2, "\"/data/runs/osc.v2.vxm");
    EXPECT_EQ(default_file_name(plot), "/data/runs/osc.v2");
    plot.path[0] = '\0';
    plot.attributes.addstr("Trace", nullptr, "10 MHz: OCXO/2 v1.5", 0, 0);
    EXPECT_EQ(default_file_name(plot), "10 MHz- OCXO-2 v1.5");
    // A line break in the name stands as the blank that the legend shows for it.
    plot.attributes.find("Trace")->set_text("Osc\nA/B");
    EXPECT_EQ(default_file_name(plot), "Osc A-B");
}

TEST_F(OutputCommands, PrintsOnePageOrSaysWhyNot)
{
    const std::string pdf = dir.path("window.pdf");
    ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(pdf); });
    print_window();
    EXPECT_STREQ(status_text, "Printed");
    std::ifstream in(pdf, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.substr(0, 5), "%PDF-");

    const std::string unopenable = dir.path("missing/window.pdf");
    ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(unopenable); });
    print_window();
    EXPECT_EQ(std::string(status_text), "Couldn't print to " + unopenable);
    EXPECT_EQ(std::string(alert_text), "Couldn't print to " + unopenable);

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    print_window();
    EXPECT_STREQ(status_text, "");
}

TEST_F(OutputCommands, CopyPutsTheWholeWindowOnTheClipboard)
{
    copy_window();
    EXPECT_STREQ(status_text, "Screen image copied to clipboard");
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(ui_clipboard_image(&width, &height, pixels));
    EXPECT_EQ(width, 641);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(pixels[400 * 641 / 2 + 320], pane_get_pixel(*export_pane, 320, 200) | 0xFF000000u);
}

TEST_F(OutputCommands, EditSelectedTraceColourFollowsTheDisplayPosition)
{
    const uint32_t first = COLOR_TRACE_1;
    const uint32_t third = COLOR_TRACE_3;
    INI_selected_source = 0;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        m.set_colour(0xFF123456);
        EXPECT_EQ(COLOR_TRACE_1, 0xFF123456u);
        edit_selected_trace_color();   // a chooser is open: nothing more opens
        m.cancel();
    });
    edit_selected_trace_color();
    for (int i = 0; i < 100 && (ui_test_pending_handlers() > 0 || color_chooser_running()); ++i)
        ui_process_events();
    EXPECT_EQ(COLOR_TRACE_1, first);

    INI_selected_source = 2;
    ui_test_expect_modal([](ModalUnderTest& m) {
        m.set_colour(0xFF654321);
        m.press(id_ok);
    });
    edit_selected_trace_color();
    for (int i = 0; i < 100 && (ui_test_pending_handlers() > 0 || color_chooser_running()); ++i)
        ui_process_events();
    EXPECT_EQ(COLOR_TRACE_3, 0xFF654321u);
    EXPECT_EQ(COLOR_TRACE_1, first);
    COLOR_TRACE_3 = third;
}
