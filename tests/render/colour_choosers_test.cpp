// The colour chooser on a colour setting (previews drawn live, Cancel, OK, one chooser at a time)
// and the tuning of named colours in a source file.
#include "render/colour_choosers.h"

#include "core/reporting.h"
#include "platform/sys/fifo_guard.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "render/window_layer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class ColourChoosers : public UiTest {
protected:
    // Runs window events until the queued handlers have run and no chooser is open.
    static void settle()
    {
        for (int i = 0; i < 200 && (ui_test_pending_handlers() > 0 || color_chooser_running()); ++i)
            ui_process_events();
        ui_process_events();
    }
};

}  // namespace

TEST_F(ColourChoosers, CancelAfterPreviewsRestoresTheStartingColour)
{
    uint32_t colour = 0xFF112233;
    std::vector<uint32_t> seen;
    std::vector<int> redraws;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(m.kind(), ModalUnderTest::Kind::colour_chooser);
        for (uint32_t preview : {0xFF445566u, 0xFF778899u}) {
            redraw_request = 0;
            m.set_colour(preview);
            seen.push_back(colour);
            redraws.push_back(redraw_request);
        }
        m.press(id_cancel);
    });
    EXPECT_EQ(choose_color_async(&colour), 1);
    EXPECT_EQ(color_chooser_running(), 1);
    settle();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xFF445566u, 0xFF778899u}));
    EXPECT_EQ(redraws, (std::vector<int>{1, 1}));
    EXPECT_EQ(colour, 0xFF112233u);
    EXPECT_EQ(color_chooser_running(), 0);
}

TEST_F(ColourChoosers, OkKeepsTheChosenColourAndOnlyOneChooserOpens)
{
    uint32_t first = 0xFF000000;
    uint32_t second = 0xFFFFFFFF;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        m.set_colour(0xFF0080FF);
        m.press(id_ok);
    });
    EXPECT_EQ(choose_color_async(&first), 1);
    // A second request while the first chooser is open opens nothing (an unexpected chooser
    // would be recorded by the fixture) and returns the running count.
    EXPECT_EQ(choose_color_async(&second), 1);
    settle();
    EXPECT_EQ(first, 0xFF0080FFu);
    EXPECT_EQ(second, 0xFFFFFFFFu);

    // OK without any preview keeps the starting colour; the next request opens a chooser again.
    ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_ok); });
    EXPECT_EQ(choose_color_async(&second), 1);
    settle();
    EXPECT_EQ(second, 0xFFFFFFFFu);
}

TEST_F(ColourChoosers, NamedColourRewritesItsSourceLine)
{
    const auto folder = std::filesystem::temp_directory_path() / ("named_colour_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "colours.cpp").string();
    std::ofstream(source) << "// colours\n"
                             "    grid = Colorpick(\"grid\", 10, 20, 30); // Colorval(1, 2, 3)\n"
                             "    axis = Colorname(\"axis\", 1, 2, 3);\n";
    const int was_active = kwl_active;

    kwl_active = 1;
    EXPECT_EQ(named_color("grid", 10, 20, 30, source.c_str(), 2), 0xFF0A141Eu);   // nothing opens

    kwl_active = 0;
    std::string title;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        title = m.title();
        m.set_colour(0xFF0C2238);
        m.press(id_ok);
    });
    EXPECT_EQ(named_color("grid", 10, 20, 30, source.c_str(), 2), 0xFF0A141Eu);
    settle();
    EXPECT_EQ(title, "grid");
    std::stringstream text;
    text << std::ifstream(source).rdbuf();
    EXPECT_EQ(text.str(), "// colours\n"
                          "    grid = Color(12, 34, 56); // Colorval(1, 2, 3)\n"
                          "    axis = Colorname(\"axis\", 1, 2, 3);\n");

    // The record now holds the chosen colour; a cancelled editor puts back the registered one.
    ui_test_expect_modal([](ModalUnderTest& m) {
        m.set_colour(0xFFFFFFFF);
        m.cancel();
    });
    EXPECT_EQ(named_color("grid", 10, 20, 30, source.c_str(), 2), 0xFF0C2238u);
    settle();
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_EQ(named_color("grid", 10, 20, 30, source.c_str(), 2), 0xFF0C2238u);
    settle();

    kwl_active = was_active;
    std::filesystem::remove_all(folder);
}

// A source path that is a FIFO or a folder is refused unread, named, instead of the rewrite
// waiting on it.
TEST_F(ColourChoosers, ASourceThatIsAFifoOrAFolderIsNotRewritten)
{
    FifoGuard fifo("colours.cpp");
    const int was_active = kwl_active;
    kwl_active = 0;
    for (const auto& [path, what] : fifo.refused_paths()) {
        ui_test_expect_modal([](ModalUnderTest& m) {
            m.set_colour(0xFF0C2238);
            m.press(id_ok);
        });
        alert_text[0] = 0;
        EXPECT_EQ(named_color(what.c_str(), 10, 20, 30, path.c_str(), 2), 0xFF0A141Eu);
        EXPECT_TRUE(fifo.returns_in_time(settle)) << path;
        EXPECT_EQ(std::string(alert_text), "Couldn't read " + path + ": " + what);
    }
    kwl_active = was_active;
}
