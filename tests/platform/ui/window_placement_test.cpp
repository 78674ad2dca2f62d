// Placing the top window: a placement far beyond any screen, as a hand-edited settings file can
// give, is brought into the window system's range instead of wrapping around; a rectangle is
// judged by the piece of its title band that a screen's free area shows, one reaching past that
// area is moved onto it, and one larger than that area is reduced to it.
#include <gtest/gtest.h>

#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>

namespace {

class WindowPlacement : public TopWindowTest {};

TEST_F(WindowPlacement, ExtremeRectanglesGiveTheNearestSizeAndPosition)
{
    QWidget* window = ui::top_window_widget();
    window->winId();
    const QSize frame = window->frameGeometry().size() - window->size();
    struct {
        ui::ScreenRect normal;
        int x, y, width, height;   // the frame's corner and the client size expected
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, -QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, 1, 1},
        {{40, 60, 680, 540}, 40, 60, 640 - frame.width(), 480 - frame.height()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal.left);
        ui::WindowPlacement placement;
        placement.normal = c.normal;
        ASSERT_TRUE(ui::set_placement(placement));
        EXPECT_EQ(window->pos(), QPoint(c.x, c.y));
        EXPECT_EQ(window->size(), QSize(c.width, c.height));
    }
}

// The cases stand on the edges of the one screen of the offscreen platform (800 x 600 by default).
TEST_F(WindowPlacement, TheTitleBandMustOfferAGripOnAScreensFreeArea)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(free_area.width(), 400);
    ASSERT_GE(free_area.height(), 300);
    const int x0 = free_area.x(), y0 = free_area.y();
    const int x1 = x0 + free_area.width(), y1 = y0 + free_area.height();   // exclusive
    using enum ui::ScreenFit;
    struct {
        const char* what;
        ui::ScreenRect rect;
        ui::ScreenFit fit;
        int dx = 0, dy = 0;   // how far a window reaching past the free area is moved onto it
    } cases[] = {
        {"inside", {x0 + 40, y0 + 60, x0 + 380, y0 + 280}, fits},
        {"the whole free area", {x0, y0, x1, y1}, fits},
        {"one column over the right edge", {x1 - 1, y0 + 10, x1 + 1400, y0 + 700}, unreachable},
        {"two columns over the right edge", {x1 - 2, y0 + 10, x1 + 1400, y0 + 700}, unreachable},
        {"a grip's width over the right edge", {x1 - ui::GRAB_WIDTH_PX, y0 + 10, x1 + 300, y0 + 300}, moved, -300},
        {"a column short of a grip's width", {x1 - ui::GRAB_WIDTH_PX + 1, y0 + 10, x1 + 300, y0 + 300}, unreachable},
        {"one column over the left edge", {x0 - 600, y0 + 10, x0 + 1, y0 + 300}, unreachable},
        {"a grip's width over the left edge", {x0 - 600, y0 + 10, x0 + ui::GRAB_WIDTH_PX, y0 + 300}, moved, 600},
        {"a grip's height over the bottom", {x0 + 10, y1 - ui::GRAB_HEIGHT_PX, x0 + 300, y1 + 300}, moved, 0, -300},
        {"a row short of a grip's height", {x0 + 10, y1 - ui::GRAB_HEIGHT_PX + 1, x0 + 300, y1 + 300}, unreachable},
        {"title band above the top but a grip",
         {x0 + 10, y0 - ui::TITLE_BAND_PX + ui::GRAB_HEIGHT_PX, x0 + 300, y0 + 300}, moved, 0,
         ui::TITLE_BAND_PX - ui::GRAB_HEIGHT_PX},
        {"title band above the top but a row",
         {x0 + 10, y0 - ui::TITLE_BAND_PX + 1, x0 + 300, y0 + 300}, unreachable},
        {"a narrow window wholly shown", {x1 - 20, y0 + 10, x1, y0 + 200}, fits},
        {"a narrow window half shown", {x1 - 10, y0 + 10, x1 + 10, y0 + 200}, unreachable},
        {"far off", {INT_MAX - 100, INT_MAX - 100, INT_MAX, INT_MAX}, unreachable},
        {"the whole int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ScreenRect rect = c.rect;
        EXPECT_EQ(ui::fit_on_screens(rect), c.fit);
        EXPECT_EQ(rect.left, c.rect.left + c.dx);
        EXPECT_EQ(rect.top, c.rect.top + c.dy);
        EXPECT_EQ(rect.right, c.rect.right + c.dx);
        EXPECT_EQ(rect.bottom, c.rect.bottom + c.dy);
    }
}

TEST_F(WindowPlacement, ARectangleLargerThanItsScreenIsReducedToTheFreeArea)
{
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const int x0 = free_area.x(), y0 = free_area.y();
    const int x1 = x0 + free_area.width(), y1 = y0 + free_area.height();
    struct {
        ui::ScreenRect rect;
        ui::ScreenRect reduced;
    } cases[] = {
        {{0, 0, 100000, 100000}, {x0, y0, x1, y1}},
        {{0, 0, 16777215, 16777215}, {x0, y0, x1, y1}},
        {{0, 0, INT_MAX, INT_MAX}, {x0, y0, x1, y1}},
        {{INT_MIN, y0 + 20, INT_MAX, y0 + 220}, {x0, y0 + 20, x1, y0 + 220}},
        {{x0 + 100, y0 + 20, x1 + 101, y0 + 220}, {x0, y0 + 20, x1, y0 + 220}},
        {{x0 + 30, y0 + 50, x0 + 130, y1 + 51}, {x0 + 30, y0, x0 + 130, y1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << ", " << c.rect.top << ", " << c.rect.right << ", "
                                        << c.rect.bottom);
        ui::ScreenRect rect = c.rect;
        EXPECT_EQ(ui::fit_on_screens(rect), ui::ScreenFit::reduced);
        EXPECT_EQ(rect.left, c.reduced.left);
        EXPECT_EQ(rect.top, c.reduced.top);
        EXPECT_EQ(rect.right, c.reduced.right);
        EXPECT_EQ(rect.bottom, c.reduced.bottom);
    }
}

}  // namespace
