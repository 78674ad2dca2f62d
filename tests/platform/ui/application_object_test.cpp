// The process's application object holds widgets whichever layer makes it first. Each case runs
// in a process of its own, which has no application object yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include "platform/gfx/gui_application.h"
#include "platform/ui/ui_app.h"

namespace {

// Drawing makes the application object, then the user interface starts and opens a window.
[[noreturn]] void drawing_first()
{
    gfx::ensure_gui_application();
    if (!ui_startup() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        std::exit(1);
    QWidget window;
    std::exit(0);
}

// Other code makes an application object without widgets; the user interface cannot start.
[[noreturn]] void plain_application_first()
{
    static int argc = 1;
    static char name[] = "other";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    std::exit(ui_startup() ? 1 : 0);
}

TEST(ApplicationObjectDeathTest, WindowsOpenAfterDrawingMadeTheApplication)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawing_first(), testing::ExitedWithCode(0), "");
}

TEST(ApplicationObjectDeathTest, OneWithoutWidgetsMadeElsewhereIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(plain_application_first(), testing::ExitedWithCode(0), "");
}

}  // namespace
