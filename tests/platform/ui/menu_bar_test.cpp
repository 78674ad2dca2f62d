// The menu bar shown from a model in the top window: commands delivered once, hints that are no
// shortcuts, marks refreshed in place, a rebuild held back while a popup is open, the client area
// below the bar, and the title that holds the keys shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <vector>

#include "core/wait_until.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"

namespace {

using namespace ui;

std::shared_ptr<Menu> sample_bar(const char* first_text)
{
    auto bar = std::make_shared<Menu>();
    Menu file;
    file.append(1, first_text);
    file.append_separator();
    file.append(2, "&Copy image \t Ctrl-c").checked = true;
    Menu colors;
    colors.append(400, "Trace 1");
    file.append_popup("&Edit colors", std::move(colors));
    bar->append_popup("&File", std::move(file));
    Menu masks;
    masks.append(910, "&Clear");
    bar->append_popup("&Masks", std::move(masks));
    return bar;
}

class MenuBarWindow : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(create_top_window("menus", {}));
        set_window_event_sink([this](const WindowEvent& e) {
            events.push_back(e);
            return 0;
        });
        top_window_widget()->resize(600, 400);
    }
    void TearDown() override
    {
        remove_menu_bar();
        set_window_event_sink(nullptr);
        destroy_top_window();
        UiTest::TearDown();
    }
    static QMenuBar* bar() { return top_window_widget()->findChild<QMenuBar*>(); }
    static QAction* action(const char* text)
    {
        for (QAction* a : bar()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int typed(char32_t c) const
    {
        int n = 0;
        for (const WindowEvent& e : events)
            n += e.kind == WindowEventKind::character && e.character == c;
        return n;
    }
    int commands(int id) const
    {
        int n = 0;
        for (const WindowEvent& e : events)
            n += e.kind == WindowEventKind::command && e.command_id == id;
        return n;
    }
    std::vector<WindowEvent> events;
};

TEST_F(MenuBarWindow, ChosenEntryArrivesOnceAsACommandAndNoEntryHasAShortcut)
{
    show_menu_bar(sample_bar("&Load \t l"));
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(has_menu_bar());
    for (QAction* a : bar()->findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    ASSERT_NE(action("&Load \t l"), nullptr);
    action("&Load \t l")->trigger();
    EXPECT_EQ(commands(1), 0) << "delivered from the queue, after the menu closed";
    pump_events();
    EXPECT_EQ(commands(1), 1);
    pump_events();
    EXPECT_EQ(commands(1), 1);
    action("Trace 1")->trigger();
    pump_events();
    EXPECT_EQ(commands(400), 1);
}

TEST_F(MenuBarWindow, MarksFollowTheModel)
{
    auto model = sample_bar("&Load");
    show_menu_bar(model);
    EXPECT_TRUE(action("&Copy image \t Ctrl-c")->isChecked());
    set_menu_check(*model, 2, false);
    set_menu_enabled(*model, 1, false);
    refresh_menu_bar_marks();
    EXPECT_FALSE(action("&Copy image \t Ctrl-c")->isChecked());
    EXPECT_FALSE(action("&Load")->isEnabled());
}

TEST_F(MenuBarWindow, ARebuildWaitsForAnOpenPopupToClose)
{
    show_top_window();
    show_menu_bar(sample_bar("&Old"));
    QMenu* file = bar()->findChild<QMenu*>();
    file->popup(QPoint(10, 10));
    pump_events();
    ASSERT_TRUE(menu_popup_open());
    show_menu_bar(sample_bar("&New"));
    EXPECT_TRUE(menu_bar_pending());
    EXPECT_NE(action("&Old"), nullptr) << "the open bar stays";
    file->hide();
    EXPECT_TRUE(wait_until([] {
        pump_events();
        return !menu_bar_pending();
    }));
    pump_events();
    EXPECT_NE(action("&New"), nullptr);
    EXPECT_EQ(action("&Old"), nullptr);
}

TEST_F(MenuBarWindow, TheClientAreaStartsBelowTheBar)
{
    const ScreenRect before = client_screen_rect();
    show_menu_bar(sample_bar("&Load"));
    const int band = bar()->height();
    ASSERT_GT(band, 0);
    const ScreenRect after = client_screen_rect();
    EXPECT_EQ(after.top, before.top + band);
    EXPECT_EQ(after.bottom, before.bottom);
    ASSERT_FALSE(events.empty());
    const WindowEvent& size = events.back();
    EXPECT_EQ(size.kind, WindowEventKind::size);
    EXPECT_EQ(size.y, 400 - band);
    remove_menu_bar();
    pump_events();
    EXPECT_FALSE(has_menu_bar());
    EXPECT_EQ(events.back().y, 400);
}

// A key as the window system hands it on: to the open popup, else to the widget with the keyboard.
void key(int qt_key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* to = QApplication::activePopupWidget();
    if (to == nullptr)
        to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : top_window_widget();
    QKeyEvent press(QEvent::KeyPress, qt_key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, qt_key, modifiers, text);
    QApplication::sendEvent(QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget() : to,
                          &release);
    pump_events();
}

// Whether the title is drawn in the highlight colour, as it is while its menu is open.
bool drawn_highlighted(QMenuBar* bar, QAction* title)
{
    const QImage image = bar->grab().toImage();
    const QRect rect = bar->actionGeometry(title).intersected(image.rect());
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    for (int y = rect.top(); y <= rect.bottom(); y++)
        for (int x = rect.left(); x <= rect.right(); x++)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (highlight & 0xFFFFFFu))
                return true;
    return false;
}

// After Alt and a title's letter, Escape closes the menu and leaves the keys with the bar, as
// plain letters open menus then: the title that holds them is drawn highlighted until a second
// Escape gives the keys back to the window.
TEST_F(MenuBarWindow, TheTitleThatHoldsTheKeysIsShown)
{
    show_top_window();
    QWidget* window = top_window_widget();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    show_menu_bar(sample_bar("&Load"));
    pump_events();
    QAction* file = bar()->actions().at(0);
    QAction* masks = bar()->actions().at(1);
    EXPECT_FALSE(drawn_highlighted(bar(), file));

    key(Qt::Key_F, Qt::AltModifier, "f");
    ASSERT_TRUE(menu_popup_open());
    key(Qt::Key_Escape);
    ASSERT_FALSE(menu_popup_open());
    EXPECT_TRUE(drawn_highlighted(bar(), file));
    EXPECT_FALSE(drawn_highlighted(bar(), masks));

    events.clear();
    key(Qt::Key_M, Qt::NoModifier, "m");
    EXPECT_TRUE(menu_popup_open()) << "a plain letter opens the menu while the bar holds the keys";
    key(Qt::Key_Escape);
    EXPECT_TRUE(drawn_highlighted(bar(), masks));
    EXPECT_FALSE(drawn_highlighted(bar(), file));
    EXPECT_EQ(typed(U'm'), 0);

    key(Qt::Key_Escape);
    EXPECT_FALSE(drawn_highlighted(bar(), masks));
    key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(menu_popup_open());
    EXPECT_EQ(typed(U'a'), 1) << "the window has the keys again";
}

TEST(MenuModel, ListingAndMarks)
{
    auto bar = sample_bar("&Load \t l");
    EXPECT_TRUE(set_menu_check(*bar, 400, true));
    EXPECT_FALSE(set_menu_check(*bar, 999, true));
    EXPECT_EQ(menu_listing(*bar), "&File\n"
                                  "  1 &Load \\t l\n"
                                  "  -\n"
                                  "  2 &Copy image \\t Ctrl-c [checked]\n"
                                  "  &Edit colors\n"
                                  "    400 Trace 1 [checked]\n"
                                  "&Masks\n"
                                  "  910 &Clear\n");
}

}  // namespace
