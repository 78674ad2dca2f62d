// A cursor handed over by long work goes when an event loop waits for the user again: the work
// may have run from a dialog, whose own loop then takes over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/ui/top_window.h"
#include "platform/ui/ui_fixture.h"

namespace {

using HeldCursorTest = UiTest;

TEST_F(HeldCursorTest, GoesWhenADialogsLoopWaitsAgain)
{
    ui::hold_cursor(ui::wait_cursor());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(ui::held_cursor(), ui::wait_cursor()) << "events served during the work keep it";

    QEventLoop dialog_loop;
    const ui::Cursor* seen = ui::wait_cursor();
    QTimer::singleShot(5, &dialog_loop, [&] {
        seen = ui::held_cursor();
        dialog_loop.quit();
    });
    dialog_loop.exec();
    EXPECT_EQ(seen, nullptr);
}

}  // namespace
