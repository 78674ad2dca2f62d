#include "platform/ui/menu_bar.h"

#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <map>

namespace ui {

namespace {

struct MenuBarState {
    std::shared_ptr<const Menu> shown;
    std::shared_ptr<const Menu> pending;
    bool has_pending = false;
    QPointer<QMenuBar> bar;
    std::map<const MenuEntry*, QAction*> actions;
    QTimer* wait = nullptr;
};

// After Alt and a title's letter, Escape closes the menu and leaves the keyboard with the bar,
// where a plain letter opens a menu; a second Escape or a click gives it back. The title that holds
// the keys meanwhile is drawn as it is while its menu is open, so the user sees where they go.
class KeyboardMenuBar final : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenuBar::initStyleOption(option, action);
        if (hasFocus() && (option->state & QStyle::State_Selected))
            option->state |= QStyle::State_Sunken;
    }
};

MenuBarState& state()
{
    static MenuBarState s;
    return s;
}

QIcon icon_of(const MenuIcon& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; y++)
        for (int x = 0; x < icon.width; x++)
            image.setPixel(x, y, icon.pixels[static_cast<size_t>(y * icon.width + x)]);
    return QIcon(QPixmap::fromImage(image));
}

void show_marks(QAction* action, const MenuEntry& entry)
{
    action->setCheckable(entry.checked || action->isCheckable());
    action->setChecked(entry.checked);
    action->setEnabled(entry.enabled);
}

void fill(QMenu* menu, const Menu& model)
{
    for (const MenuEntry& entry : model.entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::popup:
            fill(menu->addMenu(QString::fromStdString(entry.text)), *entry.popup);
            break;
        case MenuEntry::Kind::command: {
            QAction* action = menu->addAction(QString::fromStdString(entry.text));
            const int id = entry.id;
            QObject::connect(action, &QAction::triggered, action, [id] {
                // Delivered from the event queue once the menu has closed, as a posted command.
                QTimer::singleShot(0, qApp, [id] {
                    deliver_window_event({.kind = WindowEventKind::command, .command_id = id});
                });
            });
            if (entry.icon)
                action->setIcon(icon_of(*entry.icon));
            show_marks(action, entry);
            state().actions[&entry] = action;
            break;
        }
        }
    }
}

void collect_marks(const Menu& model)
{
    for (const MenuEntry& entry : model.entries) {
        if (entry.kind == MenuEntry::Kind::popup)
            collect_marks(*entry.popup);
        const auto found = state().actions.find(&entry);
        if (found != state().actions.end())
            show_marks(found->second, entry);
    }
}

void replace_bar(std::shared_ptr<const Menu> model)
{
    MenuBarState& s = state();
    if (s.bar) {
        s.bar->hide();
        s.bar->setParent(nullptr);
        s.bar->deleteLater();
        s.bar = nullptr;
    }
    s.actions.clear();
    s.shown = std::move(model);
    QWidget* window = top_window_widget();
    if (s.shown && window) {
        s.bar = new KeyboardMenuBar(window);
        for (const MenuEntry& entry : s.shown->entries)
            if (entry.kind == MenuEntry::Kind::popup)
                fill(s.bar->addMenu(QString::fromStdString(entry.text)), *entry.popup);
        s.bar->show();
    }
    relayout_top_window();
}

void apply_when_closed()
{
    MenuBarState& s = state();
    if (!s.has_pending)
        return;
    if (menu_popup_open()) {
        s.wait->start(50);
        return;
    }
    s.has_pending = false;
    replace_bar(std::move(s.pending));
}

}  // namespace

void show_menu_bar(std::shared_ptr<const Menu> model)
{
    MenuBarState& s = state();
    if (menu_popup_open()) {
        s.pending = std::move(model);
        s.has_pending = true;
        if (!s.wait) {
            s.wait = new QTimer(qApp);
            s.wait->setSingleShot(true);
            QObject::connect(s.wait, &QTimer::timeout, [] { apply_when_closed(); });
        }
        s.wait->start(50);
        return;
    }
    s.has_pending = false;
    s.pending.reset();
    replace_bar(std::move(model));
}

void refresh_menu_bar_marks()
{
    if (state().shown && state().bar)
        collect_marks(*state().shown);
}

void remove_menu_bar() { show_menu_bar(nullptr); }

std::shared_ptr<const Menu> shown_menu_model()
{
    return state().has_pending ? state().pending : state().shown;
}

bool menu_popup_open()
{
    const QWidget* popup = QApplication::activePopupWidget();
    return popup != nullptr && state().bar != nullptr && qobject_cast<const QMenu*>(popup) != nullptr;
}

bool menu_bar_pending() { return state().has_pending; }

std::shared_ptr<const MenuIcon> load_menu_icon(const std::string& path, bool transparent_corner)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent_corner) {
        const QRgb corner = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                if (image.pixel(x, y) == corner)
                    image.setPixel(x, y, 0u);
    }
    image = image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto icon = std::make_shared<MenuIcon>();
    icon->width = image.width();
    icon->height = image.height();
    for (int y = 0; y < icon->height; y++)
        for (int x = 0; x < icon->width; x++)
            icon->pixels.push_back(image.pixel(x, y));
    return icon;
}

}  // namespace ui
