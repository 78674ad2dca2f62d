// Hover help polled on a real dialog with a hand-driven clock and cursor.
#include <gtest/gtest.h>

#include <vector>

#include "core/fake_clocks.h"
#include "core/hover_help.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/window_geometry.h"

namespace {

enum { ID_FIRST = 201, ID_SECOND, ID_MODE };

const ControlSpec controls[] = {
    {ID_FIRST, ControlKind::edit, "", 10, 10, 60, 12},
    {ID_SECOND, ControlKind::edit, "", 10, 40, 60, 12},
    {ID_MODE, ControlKind::combo_box, nullptr, 10, 70, 60, 40},
    {id_cancel, ControlKind::button, "Close", 100, 100, 40, 14},
};
const DialogSpec spec = {"Options", 150, 120, controls, std::size(controls)};

std::vector<int> reports;

void record(void*, UiDialog*, int id)
{
    reports.push_back(id);
}

// Screen position of a point inside a control: found by scanning the dialog, as the layout is
// in dialog units.
bool point_on(UiDialog* d, int id, int* x, int* y)
{
    UiRect r;
    ui_window_rect(dialog_window(d), &r);
    for (int py = r.y; py < r.y + r.height; py += 2)
        for (int px = r.x; px < r.x + r.width; px += 2)
            if (dialog_control_at(d, px, py) == id) {
                *x = px;
                *y = py;
                return true;
            }
    return false;
}

TEST(HoverHelp, ReportsFocusAtOnceAndAHoveredControlAfterTheDelay)
{
    ASSERT_TRUE(ui_startup());
    ui_test_reset();
    reset_hover_help();
    reports.clear();
    FakeClocks clocks;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        dialog_add_item(d, ID_MODE, "A");
        dialog_add_item(d, ID_MODE, "B");
        int fx, fy, sx, sy;
        ASSERT_TRUE(point_on(d, ID_FIRST, &fx, &fy));
        ASSERT_TRUE(point_on(d, ID_SECOND, &sx, &sy));
        const auto poll = [d] { poll_hover_help(d, record, 500, nullptr, 0, nullptr, ID_MODE); };

        ui_test_set_cursor(fx, fy);
        dialog_set_focus(d, ID_FIRST);
        poll();
        EXPECT_TRUE(reports.empty()) << "polled while the dialog was not active";

        ui_test_activate(d);
        poll();
        EXPECT_EQ(reports, std::vector<int>{ID_FIRST});   // the focus, at once

        ui_test_set_cursor(sx, sy);
        clocks.advance_ms(100);
        poll();   // the second edit becomes the candidate
        clocks.advance_ms(499);
        poll();
        EXPECT_EQ(reports.size(), 1u);
        clocks.advance_ms(1);
        poll();
        EXPECT_EQ(reports, (std::vector<int>{ID_FIRST, ID_SECOND}));
        clocks.advance_ms(1000);
        poll();   // reported once only
        EXPECT_EQ(reports.size(), 2u);

        // A new selection in the focused combo box counts as a change of focus.
        dialog_set_focus(d, ID_MODE);
        poll();
        EXPECT_EQ(reports.back(), ID_MODE);
        poll();
        EXPECT_EQ(reports.size(), 3u);
        dialog_set_selection(d, ID_MODE, 1);
        poll();
        EXPECT_EQ(reports.size(), 4u);
        EXPECT_EQ(reports.back(), ID_MODE);
        m.press(id_cancel);
    });
    dialog_run(spec, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
    ui_test_reset();
}

}  // namespace
