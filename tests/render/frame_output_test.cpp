// The frame on the clipboard and on paper: the clipboard round trip of the whole surface, the
// fit of the image to the page, and one-page PDF files printed through the print dialog.
#include "render/frame_output.h"
#include "render/pane_drawing.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class FrameOutput : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = kwl_window_new(320, 180);
        kwl_window_alloc_bitmap(*window);
        whole = pane_create(window.get(), 0, 0, 319, 179);
        pane_clear(*whole, 0xFFFFFFFF);
        pane_fill_rect(*whole, 10, 10, 100, 60, 0xFF2040C0);
        pane_draw_line(*whole, 0, 179, 319, 0, 0xFFC00000);
        folder = std::filesystem::temp_directory_path() / ("frame_output_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        UiTest::TearDown();
    }

    // Prints through the print dialog, answered with a PDF file at the path.
    int print_to(const std::string& path)
    {
        ui_test_expect_modal([path](ModalUnderTest& m) {
            EXPECT_EQ(m.kind(), ModalUnderTest::Kind::print_dialog);
            m.choose(path);
        });
        UiPrinterPtr printer = ui_print_dialog(nullptr);
        if (!printer)
            return -1;
        return pane_print(*window, *printer);
    }

    std::unique_ptr<KWL_WINDOW> window;
    std::unique_ptr<KWL_PANE> whole;
    std::filesystem::path folder;
};

int count_pages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

}  // namespace

TEST_F(FrameOutput, ClipboardTakesTheWholeSurfaceNotThePane)
{
    pane_clear(*pane_create(window.get(), 200, 100, 219, 119), 0x00000000);   // transparent pixels
    const auto small = pane_create(window.get(), 50, 50, 59, 59);
    ASSERT_EQ(pane_copy_to_clipboard(*small), 1);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(ui_clipboard_image(&width, &height, pixels));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 180);
    int differ = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t want = (x >= 200 && x < 220 && y >= 100 && y < 120) ? 0xFF000000u : pane_get_pixel(*whole, x, y);
            differ += pixels[y * 320 + x] != want;
        }
    EXPECT_EQ(differ, 0);
}

TEST(PrintFit, ImageKeepsItsAspectAtTheTopLeft)
{
    struct Case {
        int image_w, image_h, page_w, page_h, want_w, want_h;
    };
    const Case cases[] = {
        {1280, 720, 4960, 7016, 4960, 2790},   // portrait page: the width fills, height = 4960 x 720 / 1280
        {1280, 720, 7016, 3000, 5333, 3000},   // page wider than the image's aspect: the height fills
        {1280, 720, 1600, 900, 1600, 900},     // the same aspect fills the page
        {641, 400, 1000, 1000, 1000, 624},     // truncated, not rounded
        {400, 641, 1000, 1000, 624, 1000},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        print_fit(c.image_w, c.image_h, c.page_w, c.page_h, &w, &h);
        EXPECT_EQ(w, c.want_w) << c.image_w << "x" << c.image_h << " on " << c.page_w << "x" << c.page_h;
        EXPECT_EQ(h, c.want_h) << c.image_w << "x" << c.image_h << " on " << c.page_w << "x" << c.page_h;
    }
}

TEST_F(FrameOutput, PrintDialogToAPdfFileGivesOnePage)
{
    const std::string pdf = (folder / "frame.pdf").string();
    ASSERT_EQ(print_to(pdf), 1);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(count_pages(bytes), 1);
}

TEST_F(FrameOutput, PdfThatCannotBeWrittenIsNotPrinted)
{
    EXPECT_EQ(print_to((folder / "missing" / "frame.pdf").string()), 0);
}

TEST_F(FrameOutput, CancelledPrintDialogGivesNoPrinter)
{
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_EQ(ui_print_dialog(nullptr), nullptr);
}
