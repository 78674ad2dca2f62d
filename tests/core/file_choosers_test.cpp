// File and folder choosers, window centring and dialog item texts on real widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/dialog_items.h"
#include "core/file_choosers.h"
#include "core/window_placement.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/window_geometry.h"
#include "tree_paths.h"

namespace {

class ChoosersTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        folder = std::filesystem::path(VARNEX_BINARY_DIR) / "choosers_test";
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path folder;
};

TEST_F(ChoosersTest, OpenFileDialogCopiesTheChosenPathBack)
{
    const std::string chosen = (folder / "run 1.vxm").string();
    char path[CHOOSER_PATH_SIZE] = "old.vxm";
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(m.kind(), ModalUnderTest::Kind::file_chooser);
        EXPECT_EQ(m.title(), "Load measurement");
        EXPECT_EQ(m.text(), "old.vxm");
        m.choose(chosen);
    });
    EXPECT_EQ(open_file_dialog(nullptr, path, "Load measurement", "Measurements\0*.vxm\0", nullptr, nullptr), 1);
    EXPECT_EQ(path, chosen);

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_EQ(choose_executable(nullptr, path, "Helper program"), 0);
    EXPECT_EQ(path, chosen);
}

TEST_F(ChoosersTest, APathTooLongForTheBufferIsRefusedNotCut)
{
    char path[CHOOSER_PATH_SIZE] = "keep.vxm";
    ui_test_expect_modal([](ModalUnderTest& m) { m.choose("/" + std::string(300, 'a')); });
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Error");
        EXPECT_EQ(m.text().rfind("File name too long: /aaa", 0), 0u);
        m.press(id_ok);
    });
    EXPECT_EQ(open_file_dialog(nullptr, path, "Load", nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(path, "keep.vxm");
}

int hook_calls = 0;
int counting_hook(UiWindow* chooser, int notification)
{
    EXPECT_NE(chooser, nullptr);
    EXPECT_EQ(notification, chooser_init_done);
    ++hook_calls;
    return 0;
}

TEST_F(ChoosersTest, TheHookIsCalledOnceTheChooserIsShown)
{
    hook_calls = 0;
    char path[CHOOSER_PATH_SIZE] = "";
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    open_file_dialog(nullptr, path, "Load", nullptr, nullptr, counting_hook);
    EXPECT_EQ(hook_calls, 1);
}

TEST_F(ChoosersTest, ChooseFolderAddsTheSeparatorAndRefusesWhatIsNoFolder)
{
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(m.kind(), ModalUnderTest::Kind::folder_chooser);
        m.choose(folder.string());
    });
    const char* chosen = choose_folder(nullptr, "Script folder");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), folder.string() + "/");

    ui_test_expect_modal([&](ModalUnderTest& m) { m.choose((folder / "missing").string()); });
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Error");
        EXPECT_EQ(m.text(), "Invalid directory");
        m.press(id_ok);
    });
    EXPECT_EQ(choose_folder(nullptr, "Script folder"), nullptr);

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_EQ(choose_folder(nullptr, "Script folder"), nullptr);
}

enum { ID_TEXT = 301, ID_NUMBER, ID_CHECK, ID_COMBO };
const ControlSpec item_controls[] = {
    {ID_TEXT, ControlKind::edit, "", 5, 5, 150, 12},
    {ID_NUMBER, ControlKind::edit, "", 5, 20, 50, 12},
    {ID_CHECK, ControlKind::check_box, "Check", 5, 35, 50, 10},
    {ID_COMBO, ControlKind::combo_box, nullptr, 5, 50, 50, 40},
    {id_cancel, ControlKind::button, "Close", 5, 70, 50, 14},
};
const DialogSpec items_spec = {"Items", 160, 90, item_controls, std::size(item_controls)};

TEST_F(ChoosersTest, DialogItemTextsAreFormattedAndBounded)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        dlg_item_printf(d, ID_TEXT, "%s = %.3f", "tau", 0.25);
        EXPECT_STREQ(dlg_item_text_static(d, ID_TEXT), "tau = 0.250");
        char small[6];
        std::memset(small, 'z', sizeof small);
        dlg_item_text(d, ID_TEXT, small, sizeof small);
        EXPECT_STREQ(small, "tau =");
        dlg_item_printf(d, ID_NUMBER, "%d", -17);
        EXPECT_EQ(dlg_item_int(d, ID_NUMBER), -17);
        dlg_item_printf(d, ID_NUMBER, "12 dB");
        EXPECT_EQ(dlg_item_int(d, ID_NUMBER), 12);
        dlg_item_printf(d, ID_NUMBER, "dB");
        EXPECT_EQ(dlg_item_int(d, ID_NUMBER), 0);
        EXPECT_FALSE(is_checked(d, ID_CHECK));
        dialog_set_check(d, ID_CHECK, 1);
        EXPECT_TRUE(is_checked(d, ID_CHECK));
        dialog_add_item(d, ID_COMBO, "x");
        dialog_add_item(d, ID_COMBO, "y");
        EXPECT_STREQ(control_value_text(d, ID_COMBO, true), "-1");
        dialog_set_selection(d, ID_COMBO, 1);
        EXPECT_STREQ(control_value_text(d, ID_COMBO, true), "1");
        EXPECT_STREQ(control_value_text(d, ID_NUMBER, false), "dB");
        window_text_printf(dialog_window(d), "Items of %d", 2);
        EXPECT_EQ(m.title(), "Items of 2");
        m.press(id_cancel);
    });
    dialog_run(items_spec, nullptr, nullptr, nullptr);
}

TEST_F(ChoosersTest, CenterWindowKeepsAWideWindowAtTheVirtualScreensLeftEdge)
{
    const UiRect screen = ui_virtual_screen_rect();
    ASSERT_GT(screen.width, 0);
    const ControlSpec none[] = {{id_cancel, ControlKind::button, "Close", 0, 0, 40, 14}};
    struct Sizes {
        int width;
        int height;
    };
    const Sizes sizes[] = {{100, 60}, {4000, 60}};
    for (const Sizes s : sizes) {
        ui_test_expect_modal([&](ModalUnderTest& m) {
            UiWindow* w = dialog_window(m.dialog());
            center_window(w, nullptr);
            UiRect r;
            ui_window_rect(w, &r);
            if (r.width > screen.width) {
                EXPECT_EQ(r.x, screen.x);
            } else {
                EXPECT_NEAR(r.x + r.width / 2, screen.width / 2, 1);
                EXPECT_NEAR(r.y + r.height / 2, screen.height / 2, 1);
            }
            m.press(id_cancel);
        });
        const DialogSpec spec = {"Wide", s.width, s.height, none, 1};
        dialog_run(spec, nullptr, nullptr, nullptr);
    }
}

}  // namespace
