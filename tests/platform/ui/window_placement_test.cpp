// Placing the top window: a placement far beyond any screen, as a hand-edited settings file can
// give, is brought into the window system's range instead of wrapping around.
#include <gtest/gtest.h>

#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"

#include <QWidget>

#include <climits>

namespace {

class WindowPlacement : public TopWindowTest {};

TEST_F(WindowPlacement, ExtremeRectanglesGiveTheNearestSizeAndPosition)
{
    struct {
        ui::ScreenRect normal;
        int x, y, width, height;   // the client geometry expected without a frame
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, -QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, 1, 1},
        {{40, 60, 680, 540}, 40, 60, 640, 480},
    };
    QWidget* window = ui::top_window_widget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal.left);
        ui::WindowPlacement placement;
        placement.normal = c.normal;
        ASSERT_TRUE(ui::set_placement(placement));
        EXPECT_EQ(window->pos(), QPoint(c.x, c.y));
        EXPECT_EQ(window->size(), QSize(c.width, c.height));
    }
}

}  // namespace
