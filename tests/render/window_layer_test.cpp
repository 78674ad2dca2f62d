// The window layer under the offscreen platform: the pump never waits, timers fire in the pump
// and inside modal dialogs, events reach the hook, presenting, placement, the quit sequence and
// the single-instance rule.
#include "render/pane_drawing.h"
#include "render/window_layer.h"

#include "core/console_capture.h"
#include "core/wait_until.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/planted_locks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/virtual_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int exit_calls = 0;
void count_exit() { ++exit_calls; }

class WindowLayer : public testing::Test {
protected:
    void SetUp() override
    {
        exit_calls = 0;
        ASSERT_EQ(kwl_startup("VarnexWindowTest", true, count_exit), 1);
        ASSERT_TRUE(kwl_create_main_window());
        kwl_set_app_window_proc([this](const KWL_MESSAGE& m) {
            received.push_back(m);
            return hook_result;
        });
    }
    void TearDown() override
    {
        kwl_set_app_window_proc(nullptr);
        kwl_shutdown();
        kwl_pump_messages();
    }

    int count(KWL_MESSAGE_KIND kind, int timer_id = 0) const
    {
        int n = 0;
        for (const auto& m : received)
            n += m.kind == kind && m.timer_id == timer_id;
        return n;
    }

    // Pumps until the condition holds.
    template <typename Condition>
    bool pump_until(Condition condition)
    {
        return wait_until([&] {
            kwl_pump_messages();
            return condition();
        });
    }

    std::vector<KWL_MESSAGE> received;
    int hook_result = 0;
};

}  // namespace

TEST_F(WindowLayer, PumpReturnsAtOnceWithNothingPending)
{
    ui::show_top_window();
    kwl_pump_messages();
    // A pump that waited for something to come, even 5 ms each time, would take far longer.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i)
        kwl_pump_messages();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    kwl_pump_messages();
    EXPECT_TRUE(ran) << "one pump handles what is pending";
}

TEST_F(WindowLayer, TimersOneAndFourFireInThePumpAndInsideModalDialogs)
{
    kwl_start_timer(1, 2);
    kwl_start_timer(4, 3);
    EXPECT_TRUE(pump_until([&] { return count(KWL_MESSAGE_KIND::timer, 1) >= 2 && count(KWL_MESSAGE_KIND::timer, 4) >= 2; }));

    received.clear();
    QDialog dialog(ui::top_window_widget());
    dialog.setModal(true);
    kwl_set_app_window_proc([&](const KWL_MESSAGE& m) {
        received.push_back(m);
        if (count(KWL_MESSAGE_KIND::timer, 1) >= 3 && count(KWL_MESSAGE_KIND::timer, 4) >= 3)
            dialog.accept();
        return 0;
    });
    QTimer::singleShot(std::chrono::milliseconds(WAIT_LIMIT), &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << "timers stopped while the dialog ran";

    kwl_stop_timer(1);
    kwl_stop_timer(4);
    received.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kwl_pump_messages();
    EXPECT_EQ(count(KWL_MESSAGE_KIND::timer, 1) + count(KWL_MESSAGE_KIND::timer, 4), 0);
}

TEST_F(WindowLayer, KeysArriveAsVirtualKeysAndCharacters)
{
    QWidget* window = ui::top_window_widget();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    QKeyEvent pad(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, "7");
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (QKeyEvent* e : {&a, &up, &pad, &alt})
        QCoreApplication::sendEvent(window, e);
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[0].kind, KWL_MESSAGE_KIND::key_down);
    EXPECT_EQ(received[0].key, 'A');
    EXPECT_EQ(received[0].modifiers, ui::MOD_SHIFT);
    EXPECT_EQ(received[1].kind, KWL_MESSAGE_KIND::character);
    EXPECT_EQ(received[1].character, U'A');
    EXPECT_EQ(received[2].key, vk::up);
    EXPECT_EQ(received[2].modifiers, ui::MOD_CONTROL);
    EXPECT_EQ(received[3].key, vk::numpad0 + 7);
    EXPECT_EQ(received[4].character, U'7');
    EXPECT_EQ(received[5].kind, KWL_MESSAGE_KIND::sys_key_down);
    EXPECT_EQ(received[5].key, 0) << "Alt is swallowed";

    received.clear();
    kwl_set_option(KWL_OPT_SWALLOW_ALT, 0);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::sys_key_up, .key = vk::alt});
    EXPECT_EQ(received.at(0).key, vk::alt);
}

TEST_F(WindowLayer, MouseButtonsWheelAndModifiers)
{
    QWidget* window = ui::top_window_widget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(11, 21), QPointF(11, 21), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(QPointF(5, 6), QPointF(5, 6), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &move);
    QCoreApplication::sendEvent(window, &wheel);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].kind, KWL_MESSAGE_KIND::right_button_down);
    EXPECT_EQ(received[0].x, 10);
    EXPECT_EQ(received[0].y, 20);
    EXPECT_EQ(received[0].modifiers, ui::MOD_SHIFT | ui::MOD_RIGHT_BUTTON);
    EXPECT_EQ(received[1].kind, KWL_MESSAGE_KIND::mouse_move);
    EXPECT_EQ(received[1].modifiers, ui::MOD_LEFT_BUTTON);
    EXPECT_EQ(received[2].kind, KWL_MESSAGE_KIND::mouse_wheel);
    EXPECT_EQ(received[2].wheel_delta, -120);
    EXPECT_EQ(received[2].modifiers, ui::MOD_CONTROL);
}

TEST_F(WindowLayer, HitTestUsesTheLastMousePositionWithEdgesIncluded)
{
    const auto pane = pane_create(nullptr, 10, 20, 49, 59);
    int x = 0, y = 0;
    EXPECT_FALSE(pane_hit_test(*pane, &x, &y)) << "no mouse event yet";
    struct Case {
        KWL_MESSAGE_KIND kind;
        int mouse_x, mouse_y;
        bool inside;
        int x, y;
    };
    const Case cases[] = {
        {KWL_MESSAGE_KIND::mouse_move, 10, 20, true, 0, 0},
        {KWL_MESSAGE_KIND::left_button_down, 49, 59, true, 39, 39},
        {KWL_MESSAGE_KIND::mouse_wheel, 30, 60, false, 20, 40},
        {KWL_MESSAGE_KIND::right_button_up, 9, 30, false, -1, 10},
    };
    for (const Case& c : cases) {
        kwl_window_proc({.kind = c.kind, .x = c.mouse_x, .y = c.mouse_y});
        EXPECT_EQ(pane_hit_test(*pane, &x, &y), c.inside) << c.mouse_x << "," << c.mouse_y;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::key_down, .key = 'A', .x = 20, .y = 30});
    EXPECT_FALSE(pane_hit_test(*pane, &x, &y)) << "only mouse events move the position";
}

TEST_F(WindowLayer, EncoderIsFoundByItsExactMimeType)
{
    KWL_ENCODER png;
    const int index = kwl_find_encoder("image/png", &png);
    ASSERT_GE(index, 0);
    EXPECT_EQ(png.mime_type, "image/png");
    EXPECT_EQ(png.format, "png");
    KWL_ENCODER untouched{"none", "none"};
    EXPECT_EQ(kwl_find_encoder("IMAGE/PNG", &untouched), -1);
    EXPECT_EQ(kwl_find_encoder("image/png ", &untouched), -1);
    EXPECT_EQ(kwl_find_encoder(nullptr, &untouched), -1);
    EXPECT_EQ(untouched.format, "none");
}

TEST_F(WindowLayer, KeyStateCanBeSetByATest)
{
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    EXPECT_TRUE(kwl_key_held(vk::shift));
    EXPECT_FALSE(kwl_key_held(vk::control));
    ui::set_key_state_source(nullptr);
    EXPECT_FALSE(kwl_key_held('Q'));
}

TEST_F(WindowLayer, LayerFlagsFollowActivationAndWindowState)
{
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::activate_app, .active = false});
    EXPECT_EQ(kwl_is_active(), 0);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::activate_app, .active = true});
    EXPECT_EQ(kwl_is_active(), 1);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::minimize});
    EXPECT_EQ(kwl_minimized, 1);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::restore});
    EXPECT_EQ(kwl_minimized, 0);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::maximize});
    EXPECT_EQ(kwl_maximized, 1);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::minimize});
    EXPECT_EQ(kwl_maximized, 0);
    kwl_window_proc({.kind = KWL_MESSAGE_KIND::restore});
    EXPECT_EQ(count(KWL_MESSAGE_KIND::activate_app), 2) << "the hook sees every event";
}

TEST_F(WindowLayer, ActivationFollowsTheApplicationNotTheMainWindowAlone)
{
    QWidget* main_window = ui::top_window_widget();
    ui::show_top_window();
    main_window->activateWindow();
    ASSERT_TRUE(pump_until([&] { return QApplication::activeWindow() == main_window; }));
    ASSERT_EQ(kwl_is_active(), 1);

    // Another window of the program taking the focus leaves the application active.
    received.clear();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(pump_until([&] { return QApplication::activeWindow() == &other; }));
    EXPECT_EQ(kwl_is_active(), 1);
    EXPECT_EQ(count(KWL_MESSAGE_KIND::activate_app), 0);

    // The desktop giving the focus to another program deactivates it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(kwl_is_active(), 0);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(kwl_is_active(), 1);
    EXPECT_EQ(count(KWL_MESSAGE_KIND::activate_app), 2);
}

TEST_F(WindowLayer, PresentedSurfaceIsWhatTheWindowShows)
{
    QWidget* window = ui::top_window_widget();
    window->resize(64, 48);
    ui::show_top_window();
    kwl_pump_messages();
    auto frame = kwl_window_new(64, 48);
    kwl_window_alloc_bitmap(*frame);
    auto pane = pane_create(frame.get(), 0, 0, 63, 47);
    pane_clear(*pane, 0xFF2040FF);
    pane_fill_rect(*pane, 10, 10, 20, 20, 0xFFFF0000);
    pane_set_pixel(*pane, 0, 0, 0x00FFFFFF);
    pane_blit(*pane);   // outside a paint event

    kwl_set_app_window_proc([&](const KWL_MESSAGE& m) {
        if (m.kind == KWL_MESSAGE_KIND::paint)
            pane_blit(*pane);
        return 0;
    });
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixel(30, 30), 0xFF2040FFu);
    EXPECT_EQ(shown.pixel(15, 15), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(0, 0), 0xFF000000u) << "transparent pixels show black";
}

TEST_F(WindowLayer, PlacementLineRoundTrips)
{
    kwl_set_option(KWL_OPT_MENU_SPACE, 0);
    ui::show_top_window();
    kwl_pump_messages();
    EXPECT_EQ(kwl_set_window_placement_text("0x0, 1, (0,0), (0,0), (40,60,680,540)", 0, 0, -100000, -100000), 1);
    kwl_pump_messages();
    char line[256];
    ASSERT_EQ(kwl_get_window_placement_text(line, sizeof line), 1);
    EXPECT_STREQ(line, "0x0, 1, (0,0), (0,0), (40,60,680,540)");
    int x, y, width, height;
    kwl_get_window_area(&x, &y, &width, &height);
    EXPECT_EQ(width, 641) << "one more than the outer width";
    EXPECT_EQ(height, 481);

    // A client size wins over the line's rectangle; x and y replace its corner.
    EXPECT_EQ(kwl_set_window_placement_text("0x0, 1, (0,0), (0,0), (40,60,680,540)", 300, 200, 10, 20), 1);
    kwl_pump_messages();
    kwl_get_client_area(&x, &y, &width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);

    // An empty line re-applies the current placement; a short one holds no rectangle and leaves
    // the window as it is, with a warning.
    ASSERT_EQ(kwl_get_window_placement_text(line, sizeof line), 1);
    EXPECT_EQ(kwl_set_window_placement_text("", 0, 0, -100000, -100000), 1);
    char again[256];
    kwl_get_window_placement_text(again, sizeof again);
    EXPECT_STREQ(again, line);
    ConsoleCapture console;
    EXPECT_EQ(kwl_set_window_placement_text("0x0, 1", 0, 0, -100000, -100000), 1);
    kwl_pump_messages();
    EXPECT_EQ(kwl_get_client_size(nullptr, nullptr), 200);
    EXPECT_NE(std::string(last_warning_text).find("holds no window's rectangle"), std::string::npos);
    EXPECT_EQ(kwl_set_window_placement_text(nullptr, 0, 0, -100000, -100000), 0);
}

// A placement line from a hand-edited file that would put the window's top edge where no screen
// shows it, or that spans more than any int can, leaves the window where it was created.
TEST_F(WindowLayer, APlacementOffEveryScreenKeepsTheDefaultPlacement)
{
    ui::show_top_window();
    kwl_pump_messages();
    char placed[256];
    ASSERT_EQ(kwl_get_window_placement_text(placed, sizeof placed), 1);
    const char* lines[] = {
        "0x0, 1, (0,0), (0,0), (2147483547,2147483547,2147483647,2147483647)",
        "0x0, 1, (0,0), (0,0), (-2147483648,-2147483648,2147483647,2147483647)",
        "0x0, 1, (0,0), (0,0), (-2147483648,-2147483648,-2147483548,-2147483548)",
        "0x0, 1, (0,0), (0,0), (99999999999999999999,0,99999999999999999999,400)",
        "0x0, 1, (0,0), (0,0), (5000,40,5640,520)",
        "0x0, 1, (0,0), (0,0), (40,-5000,680,-4520)",
    };
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    // Overlapping the screen's free area by a column or two leaves no title bar to take hold of.
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const int right_edge = free_area.x() + free_area.width();
    for (const int overlap : {1, 2})
        all.push_back("0x0, 1, (0,0), (0,0), (" + std::to_string(right_edge - overlap) + "," +
                      std::to_string(free_area.y() + 10) + "," + std::to_string(right_edge + 1400) + "," +
                      std::to_string(free_area.y() + 700) + ")");
    for (const std::string& text : all) {
        const char* line = text.c_str();
        ConsoleCapture console;
        EXPECT_EQ(kwl_set_window_placement_text(line, 0, 0, -100000, -100000), 1) << line;
        kwl_pump_messages();
        char now[256];
        ASSERT_EQ(kwl_get_window_placement_text(now, sizeof now), 1);
        EXPECT_STREQ(now, placed) << line;
        EXPECT_NE(std::string(last_warning_text).find("; the default placement is used"), std::string::npos) << line;
    }
}

// A window size no screen can show, from a hand-edited file, gives the screen's free area; what
// the program saves then goes back without a word.
TEST_F(WindowLayer, APlacementLargerThanItsScreenIsReducedToTheScreen)
{
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string reduced = "0x0, 1, (0,0), (0,0), (" + std::to_string(free_area.x()) + "," +
                                std::to_string(free_area.y()) + "," + std::to_string(free_area.x() + free_area.width()) +
                                "," + std::to_string(free_area.y() + free_area.height()) + ")";
    kwl_set_option(KWL_OPT_MENU_SPACE, 0);
    ui::show_top_window();
    kwl_pump_messages();
    for (const char* line : {"0x0, 1, (0,0), (0,0), (0,0,100000,100000)", "0x0, 1, (0,0), (0,0), (0,0,16777215,16777215)",
                             "0x0, 1, (0,0), (0,0), (0,0,2147483647,2147483647)"}) {
        ConsoleCapture console;
        EXPECT_EQ(kwl_set_window_placement_text(line, 0, 0, -100000, -100000), 1) << line;
        kwl_pump_messages();
        EXPECT_NE(std::string(last_warning_text).find("is larger than its screen"), std::string::npos) << line;
        char saved[256];
        ASSERT_EQ(kwl_get_window_placement_text(saved, sizeof saved), 1);
        EXPECT_EQ(saved, reduced) << line;
        int width = 0, height = 0;
        kwl_get_client_size(&width, &height);
        EXPECT_LE(width, free_area.width()) << line;
        EXPECT_LE(height, free_area.height()) << line;

        last_warning_text[0] = 0;
        last_warning_ms = 0;
        EXPECT_EQ(kwl_set_window_placement_text(saved, 0, 0, -100000, -100000), 1);
        EXPECT_STREQ(last_warning_text, "") << "the saved placement fits";
    }
}

TEST_F(WindowLayer, MenuSpaceShortensTheClientAreaWithoutAMenu)
{
    QWidget* window = ui::top_window_widget();
    window->resize(320, 240);
    EXPECT_EQ(kwl_get_client_size(nullptr, nullptr), 240 - ui::menu_bar_height());
    kwl_set_option(KWL_OPT_MENU_SPACE, 0);
    EXPECT_EQ(kwl_get_client_size(nullptr, nullptr), 240);
}

TEST_F(WindowLayer, ErrorBoxFormatsOrReportsAMissingText)
{
    ConsoleCapture console;
    ui_test_reset();
    for (int i = 0; i < 3; ++i)
        ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
    EXPECT_EQ(kwl_error_box(nullptr, "File has %d bits per pixel", 12), id_ok);
    EXPECT_EQ(console.take(), "File has 12 bits per pixel\n");
    const std::string long_format(4097, 'x');
    kwl_error_box("Error", "%s", long_format.c_str());
    kwl_error_box("Error", long_format.c_str(), 0);
    const auto shown = ui_test_messages();
    ui_test_reset();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "KWL Error");
    EXPECT_EQ(shown[0].text, "File has 12 bits per pixel");
    EXPECT_EQ(shown[1].text.size(), 4097u) << "a long text from a short format is kept";
    EXPECT_EQ(shown[2].caption, "Error");
    EXPECT_EQ(shown[2].text, "(String missing or too large)");
}

TEST_F(WindowLayer, DestroyLeadsToOneExitCallbackAndThenThePumpStops)
{
    kwl_start_timer(1, 1);
    kwl_destroy_main_window();
    EXPECT_EQ(count(KWL_MESSAGE_KIND::destroy), 1);
    EXPECT_EQ(kwl_quitting, 1);
    EXPECT_EQ(exit_calls, 0);
    kwl_pump_messages();
    EXPECT_EQ(exit_calls, 1) << "the quit request reaches the pump after the destruction";
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    kwl_pump_messages();
    EXPECT_FALSE(ran) << "after the quit request the pump dispatches nothing";
    EXPECT_EQ(exit_calls, 1);
    QCoreApplication::processEvents();
}

TEST_F(WindowLayer, CloseWithoutHookDestroysTheWindow)
{
    kwl_set_app_window_proc(nullptr);
    ui::top_window_widget()->close();
    EXPECT_FALSE(ui::top_window_exists());
}

TEST(WindowIcon, TakenFromAnImageFileWhenTheWindowIsCreated)
{
    const std::string image = testing::TempDir() + "window_icon.png";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));
    const std::string missing = testing::TempDir() + "no_such_icon.png";
    struct Case {
        std::function<void()> set;
        bool has_icon;
        std::string console;
    };
    const Case cases[] = {
        {[&] { kwl_set_icon(image.c_str()); }, true, ""},
        {[&] {
             kwl_set_icon(image.c_str());
             kwl_set_icon(52);
         },
         false, ""},
        {[&] { kwl_set_icon(missing.c_str()); }, false, "Icon '" + missing + "' could not be read\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        ASSERT_EQ(kwl_startup("VarnexIconTest", true, count_exit), 1);
        c.set();
        ASSERT_TRUE(kwl_create_main_window());
        EXPECT_EQ(!ui::top_window_widget()->windowIcon().isNull(), c.has_icon);
        EXPECT_EQ(console.take(), c.console);
        kwl_shutdown();
        kwl_pump_messages();
    }
}

TEST(SingleInstance, SecondStartIsRefusedAndACrashedHolderLeavesNoLock)
{
    char folder[] = "/tmp/varnex-lock-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string name = "Varnex single " + std::to_string(getpid());

    auto held = INSTANCE_LOCK::acquire(name);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(INSTANCE_LOCK::path_of(name).rfind(folder, 0), 0u);
    EXPECT_EQ(kwl_startup(name.c_str(), false, count_exit), -1);

    // Another process is refused while the lock is held.
    pid_t child = fork();
    if (child == 0)
        _exit(INSTANCE_LOCK::acquire(name) ? 0 : 3);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    held.reset();

    // A holder that dies without releasing leaves the name free.
    child = fork();
    if (child == 0) {
        auto lock = INSTANCE_LOCK::acquire(name);
        std::abort();
    }
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(kwl_startup(name.c_str(), false, count_exit), 1);
    kwl_shutdown();
    unlink(INSTANCE_LOCK::path_of(name).c_str());
    rmdir(folder);
    unsetenv("XDG_RUNTIME_DIR");
}

// A start that allows one instance only, with no lock that can be made for what is planted in the
// lock folder's place, is refused and says why rather than blame another instance.
TEST(SingleInstance, APlantedLockFolderRefusesTheStartAndSaysWhy)
{
    const PlantedLocks::CASE& link = PlantedLocks::CASES[0];
    ASSERT_EQ(link.kind, PlantedLocks::FOLDER_LINK);
    const PlantedLocks planted(link, "unused.lock");
    ConsoleCapture console;
    EXPECT_EQ(kwl_startup("Varnex planted", false, count_exit), -1);
    EXPECT_EQ(console.take(), planted.refusal() + "\n");
    EXPECT_TRUE(planted.nothing_made_through_a_link());
}
