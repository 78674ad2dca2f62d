// Tab pages, picture controls, control moves and calls posted to the GUI thread, driven by
// control ID under the offscreen platform.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/gfx/surface.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/window_geometry.h"

namespace {

enum { ID_TABS = 300, ID_PICTURE, ID_NEXT, ID_FIELD = 400, ID_APPLY };

const ControlSpec main_controls[] = {
    {ID_TABS, ControlKind::tab_control, nullptr, 5, 5, 200, 100},
    {ID_PICTURE, ControlKind::picture, nullptr, 210, 5, 40, 30},
    {ID_NEXT, ControlKind::check_box, "Next", 210, 40, 40, 10},
    {id_ok, ControlKind::button, "OK", 150, 110, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 205, 110, 50, 14},
};
const DialogSpec main_dialog = {"Pages", 260, 130, main_controls, std::size(main_controls)};

const ControlSpec page_controls[] = {
    {ID_FIELD, ControlKind::edit, "", 5, 5, 60, 12},
    {ID_APPLY, ControlKind::button, "Apply", 5, 25, 50, 14},
};
const DialogSpec page_dialog = {"", 100, 50, page_controls, std::size(page_controls)};

struct Log {
    std::vector<std::string> events;
    UiDialog* pages[2] = {};
};

bool page_proc(UiDialog* page, DialogEvent event, int id, int code, void* user)
{
    auto* log = static_cast<Log*>(user);
    const std::string name = page == log->pages[1] ? "page 1" : "page";
    if (event == DialogEvent::init)
        log->events.push_back(name + " init");
    else if (event == DialogEvent::command && code == notify_clicked)
        log->events.push_back(name + " " + std::to_string(id));
    return true;
}

bool main_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* log = static_cast<Log*>(user);
    if (event == DialogEvent::init) {
        dialog_add_item(d, ID_TABS, "First");
        dialog_add_item(d, ID_TABS, "Second");
        for (UiDialog*& page : log->pages)
            page = dialog_create_page(d, ID_TABS, page_dialog, page_proc, log);
        dialog_show_page(log->pages[0], true);
        return true;
    }
    if (event == DialogEvent::command && id == ID_TABS && code == notify_selection_changed) {
        const int shown = dialog_selection(d, ID_TABS);
        log->events.push_back("tab " + std::to_string(shown));
        for (int i = 0; i < 2; ++i) {
            dialog_show_page(log->pages[i], i == shown);
            dialog_enable_page(log->pages[i], i == shown);
        }
        return true;
    }
    if (event == DialogEvent::command && id == id_cancel) {
        log->events.push_back("cancel");
        return false;
    }
    return false;
}

using DialogPagesTest = UiTest;

TEST_F(DialogPagesTest, PagesAreChildTablesWithTheirOwnProcedureShownByTheTabs)
{
    Log log;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        ASSERT_NE(log.pages[0], nullptr);
        ASSERT_NE(log.pages[1], nullptr);
        EXPECT_EQ(dialog_parent(log.pages[0]), d);
        EXPECT_EQ(dialog_parent(d), nullptr);
        EXPECT_EQ(dialog_item_count(d, ID_TABS), 2);
        EXPECT_EQ(dialog_item_text(d, ID_TABS, 1), "Second");
        EXPECT_EQ(dialog_selection(d, ID_TABS), 0);
        EXPECT_TRUE(dialog_page_is_visible(log.pages[0]));
        EXPECT_FALSE(dialog_page_is_visible(log.pages[1]));

        // Each page holds its own controls under the same IDs.
        dialog_set_text(log.pages[1], ID_FIELD, "second");
        EXPECT_EQ(dialog_text(log.pages[0], ID_FIELD), "");
        EXPECT_FALSE(dialog_has_control(d, ID_FIELD));

        // A page's commands go to its own procedure; a click on a tab to the dialog's.
        EXPECT_TRUE(ui_test_press(log.pages[0], ID_APPLY));
        EXPECT_TRUE(ui_test_choose(d, ID_TABS, 1));
        EXPECT_TRUE(dialog_page_is_visible(log.pages[1]));
        EXPECT_FALSE(dialog_page_is_visible(log.pages[0]));
        EXPECT_TRUE(ui_test_press(log.pages[1], ID_APPLY));
        // A disabled page leaves its controls' own states alone, but takes no clicks.
        EXPECT_TRUE(dialog_is_enabled(log.pages[0], ID_APPLY));
        EXPECT_FALSE(ui_test_press(log.pages[0], ID_APPLY));
        // Setting the selection by code sends nothing.
        dialog_set_selection(d, ID_TABS, 0);

        // The page lies over the tab control: its field is found there on screen.
        ControlRect tabs;
        ASSERT_TRUE(dialog_control_rect(d, ID_TABS, &tabs));
        UiRect client{};
        ASSERT_TRUE(ui_client_screen_rect(dialog_window(d), &client));
        bool found = false;
        for (int y = tabs.y; y < tabs.y + tabs.height && !found; ++y)
            for (int x = tabs.x; x < tabs.x + tabs.width && !found; ++x)
                if (dialog_control_at(log.pages[0], client.x + x, client.y + y) == ID_FIELD) {
                    found = true;
                    EXPECT_EQ(dialog_control_at(d, client.x + x, client.y + y), ID_TABS);
                }
        EXPECT_TRUE(found);
        auto grabbed = ui_test_grab(log.pages[0], 0);
        ASSERT_NE(grabbed, nullptr);
        EXPECT_LT(grabbed->width(), tabs.width);
        EXPECT_LT(grabbed->height(), tabs.height);

        dialog_destroy_page(log.pages[1]);
        log.pages[1] = nullptr;
        m.cancel();
    });
    EXPECT_EQ(dialog_run(main_dialog, nullptr, main_proc, &log), id_cancel);
    const std::vector<std::string> expected = {"page init", "page init", "page 401", "tab 1", "page 1 401", "cancel"};
    EXPECT_EQ(log.events, expected);
}

TEST_F(DialogPagesTest, EscapeInAPageCancelsItsDialog)
{
    Log log;
    ui_test_expect_modal([&](ModalUnderTest&) { ui_test_escape(log.pages[0]); });
    EXPECT_EQ(dialog_run(main_dialog, nullptr, main_proc, &log), id_cancel);
    EXPECT_EQ(log.events.back(), "cancel");
}

void paint_diagonal(UiDialog*, int id, gfx::Surface& surface, void* user)
{
    ++*static_cast<int*>(user);
    surface.clear(id == ID_PICTURE ? 0xFF2040C0u : 0xFF000000u);
    surface.draw_line(0, 0, surface.width() - 1, surface.height() - 1, gfx::Pen{0xFFFFFFFFu});
}

TEST_F(DialogPagesTest, APictureIsPaintedByItsCallbackAtItsSize)
{
    int paints = 0;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        auto blank = ui_test_grab(d, ID_PICTURE);
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(paints, 0);
        EXPECT_TRUE(dialog_set_picture(d, ID_PICTURE, paint_diagonal, &paints));
        EXPECT_FALSE(dialog_set_picture(d, ID_NEXT, paint_diagonal, &paints));
        EXPECT_TRUE(dialog_redraw(d, ID_PICTURE));
        auto image = ui_test_grab(d, ID_PICTURE);
        ASSERT_NE(image, nullptr);
        EXPECT_GE(paints, 1);
        ControlRect rect;
        ASSERT_TRUE(dialog_control_rect(d, ID_PICTURE, &rect));
        EXPECT_EQ(image->width(), rect.width);
        EXPECT_EQ(image->height(), rect.height);
        EXPECT_EQ(image->pixel(rect.width - 1, 0), 0xFF2040C0u);
        EXPECT_EQ(image->pixel(0, 0), 0xFFFFFFFFu);
        m.cancel();
    });
    Log log;
    EXPECT_EQ(dialog_run(main_dialog, nullptr, main_proc, &log), id_cancel);
}

TEST_F(DialogPagesTest, ControlsMoveAndResizeByID)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        ControlRect before;
        ASSERT_TRUE(dialog_control_rect(d, ID_NEXT, &before));
        EXPECT_GT(before.width, 0);
        const ControlRect moved = {before.x - 7, before.y + 3, before.width + 10, before.height};
        EXPECT_TRUE(dialog_move_control(d, ID_NEXT, moved));
        ControlRect after;
        ASSERT_TRUE(dialog_control_rect(d, ID_NEXT, &after));
        EXPECT_EQ(after.x, moved.x);
        EXPECT_EQ(after.y, moved.y);
        EXPECT_EQ(after.width, moved.width);
        EXPECT_EQ(after.height, moved.height);
        EXPECT_FALSE(dialog_move_control(d, 999, moved));
        EXPECT_FALSE(dialog_control_rect(d, 999, &after));
        m.cancel();
    });
    Log log;
    dialog_run(main_dialog, nullptr, main_proc, &log);
}

TEST_F(DialogPagesTest, APostedCallReturnsAtOnceAndRunsOnTheGuiThread)
{
    std::atomic<bool> posted{false};
    bool ran_on_gui = false;
    std::thread worker([&] {
        posted = post_to_gui_thread([&] { ran_on_gui = ui_on_gui_thread(); });
    });
    worker.join();   // returned without the GUI thread running anything
    EXPECT_TRUE(posted);
    EXPECT_FALSE(ran_on_gui);
    EXPECT_EQ(ui_run_pending_calls(), 1);
    EXPECT_TRUE(ran_on_gui);
}

// The program and its plug-ins share one user-interface library, hence one GUI state and one
// set of test hooks.
TEST(DialogLibrary, IsOneSharedLibraryPerProcess)
{
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dialog_run), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libvarnex_ui.so"), std::string::npos) << info.dli_fname;
}

}  // namespace
