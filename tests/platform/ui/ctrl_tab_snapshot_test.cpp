// The Ctrl+Tab and Shift+Ctrl snapshots follow the window's key events and clear when the window
// loses the keyboard, so a key released elsewhere never leaves them set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/virtual_keys.h"

namespace {

class CtrlTabSnapshot : public TopWindowTest {
protected:
    // A key as the window system hands it to the window, Ctrl's state in the modifiers.
    static bool key(QEvent::Type type, int qt_key, bool ctrl)
    {
        send(type, qt_key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        return ui::ctrl_tab_held().load();
    }
    static void send(QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent e(type, qt_key, modifiers);
        QApplication::sendEvent(ui::top_window_widget(), &e);
    }
    // Shift and Ctrl as the window system reports them: a key's own press carries its modifier.
    static bool shift_ctrl(QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers)
    {
        send(type, qt_key, modifiers);
        return ui::shift_ctrl_held().load();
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

TEST_F(CtrlTabSnapshot, ShiftAndCtrlSetOnlyWhileBothAreDown)
{
    const auto press = QEvent::KeyPress, release = QEvent::KeyRelease;
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    EXPECT_FALSE(ui::shift_ctrl_held().load());
    EXPECT_FALSE(shift_ctrl(press, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_TRUE(shift_ctrl(press, Qt::Key_Control, both));
    EXPECT_TRUE(shift_ctrl(press, Qt::Key_Control, both)) << "auto-repeat";
    EXPECT_FALSE(shift_ctrl(release, Qt::Key_Shift, Qt::ControlModifier)) << "Shift let go first";
    EXPECT_TRUE(shift_ctrl(press, Qt::Key_Shift, both));
    EXPECT_FALSE(shift_ctrl(release, Qt::Key_Control, Qt::ShiftModifier));
    EXPECT_FALSE(shift_ctrl(release, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_FALSE(ui::ctrl_tab_held().load());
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
    ASSERT_TRUE(shift_ctrl(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(window->isActiveWindow());
    EXPECT_FALSE(ui::ctrl_tab_held().load());
    EXPECT_FALSE(ui::shift_ctrl_held().load());
    EXPECT_FALSE(ui::key_held(vk::tab));
}

}  // namespace
