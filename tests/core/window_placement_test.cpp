// Window geometry helpers on real widgets: positions in the parent, moves by an offset, outer
// sizes, the client area on the screen, and bringing a window to the front.
#include "core/window_placement.h"

#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

namespace {

class WindowPlacementTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        owner = std::make_unique<QWidget>();
        owner->setGeometry(40, 30, 300, 200);
        child = new QWidget(owner.get());
        child->setGeometry(10, 20, 50, 60);
    }

    std::unique_ptr<QWidget> owner;
    QWidget* child = nullptr;
};

TEST_F(WindowPlacementTest, ChildMovesByTheOffsetInItsParentAndKeepsItsSize)
{
    UiWindow* w = to_window(child);
    move_window_by(w, 5, -3);
    int x = 0, y = 0;
    ASSERT_TRUE(window_pos_in_parent(w, &x, &y));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 17);
    EXPECT_EQ(window_width(w), 50);
    EXPECT_EQ(window_height(w), 60);

    ui::ScreenRect client;
    ASSERT_TRUE(client_rect_on_screen(w, &client));
    const QPoint origin = owner->mapToGlobal(QPoint(15, 17));
    EXPECT_EQ(client.left, origin.x());
    EXPECT_EQ(client.top, origin.y());
    EXPECT_EQ(client.right, origin.x() + 49) << "right and bottom are inclusive";
    EXPECT_EQ(client.bottom, origin.y() + 59);
}

TEST_F(WindowPlacementTest, TopLevelWindowIsPlacedOnTheScreen)
{
    UiWindow* w = to_window(owner.get());
    move_window_by(w, -10, 25);
    int x = 0, y = 0;
    ASSERT_TRUE(window_pos_in_parent(w, &x, &y));
    EXPECT_EQ(x, owner->frameGeometry().x());
    EXPECT_EQ(y, owner->frameGeometry().y());
    EXPECT_EQ(owner->pos(), QPoint(30, 55));
    EXPECT_EQ(window_width(w), owner->frameGeometry().width());
}

TEST_F(WindowPlacementTest, NullWindowLeavesTheOutputsAlone)
{
    int x = 7, y = 8;
    ui::ScreenRect client{1, 2, 3, 4};
    EXPECT_FALSE(window_pos_in_parent(nullptr, &x, &y));
    EXPECT_FALSE(client_rect_on_screen(nullptr, &client));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(client.right, 3);
    EXPECT_EQ(window_width(nullptr), 0);
    EXPECT_EQ(window_height(nullptr), 0);
    move_window_by(nullptr, 1, 1);
    force_foreground(nullptr);
}

TEST_F(WindowPlacementTest, ForceForegroundActivatesTheWindow)
{
    QWidget other;
    other.show();
    owner->show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    force_foreground(to_window(owner.get()));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), owner.get());
}

}  // namespace
