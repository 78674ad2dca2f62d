// The Ctrl+Tab snapshot follows the window's key events and clears when the window loses the
// keyboard, so a key released elsewhere never leaves it set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/virtual_keys.h"

namespace {

class CtrlTabSnapshot : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(ui::create_top_window("keys", {}));
    }
    void TearDown() override
    {
        ui::destroy_top_window();
        UiTest::TearDown();
    }
    // A key as the window system hands it to the window, Ctrl's state in the modifiers.
    static bool key(QEvent::Type type, int qt_key, bool ctrl)
    {
        QKeyEvent e(type, qt_key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(ui::top_window_widget(), &e);
        return ui::ctrl_tab_held().load();
    }
};

TEST_F(CtrlTabSnapshot, SetOnlyWhileBothKeysAreDown)
{
    EXPECT_FALSE(ui::ctrl_tab_held().load());
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Control, true));
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Tab, true));
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Tab, true)) << "auto-repeat";
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_Tab, true));
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Tab, true));
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_Control, true)) << "Ctrl let go first";
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_Tab, false));
    // Tab alone, then Ctrl joining it.
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Tab, false));
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Control, true));
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_A, false)) << "Ctrl no longer in the modifiers";
    key(QEvent::KeyRelease, Qt::Key_Tab, false);
}

TEST_F(CtrlTabSnapshot, ClearedWhenTheWindowLosesTheKeyboard)
{
    QWidget* window = ui::top_window_widget();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    key(QEvent::KeyPress, Qt::Key_Control, true);
    ASSERT_TRUE(key(QEvent::KeyPress, Qt::Key_Tab, true));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(window->isActiveWindow());
    EXPECT_FALSE(ui::ctrl_tab_held().load());
    EXPECT_FALSE(ui::key_held(vk::tab));
}

}  // namespace
