// What a user does to the whole program from a test's own thread: clicks on the menu bar and
// answers to the modal windows they open.
#pragma once

#include "platform/ui/menu_bar.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

// The first command entry of the menu the predicate picks; null when there is none.
inline const ui::MenuEntry* find_entry(const ui::Menu& menu, const std::function<bool(const ui::MenuEntry&)>& pick)
{
    for (const ui::MenuEntry& entry : menu.entries) {
        if (entry.kind == ui::MenuEntry::Kind::popup) {
            if (const ui::MenuEntry* inner = find_entry(*entry.popup, pick))
                return inner;
        } else if (entry.kind == ui::MenuEntry::Kind::command && pick(entry)) {
            return &entry;
        }
    }
    return nullptr;
}

// The shown menu bar's action of that entry; null when the bar does not show it (yet).
inline QAction* menu_action(const std::function<bool(const ui::MenuEntry&)>& pick)
{
    const std::shared_ptr<const ui::Menu> model = ui::shown_menu_model();
    const ui::MenuEntry* entry = model ? find_entry(*model, pick) : nullptr;
    if (entry == nullptr)
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QString::fromStdString(entry->text) && action->isEnabled())
                return action;
        }
    }
    return nullptr;
}

// Clicks the menu entry from the GUI thread's queue, as the user's click arrives; false when the
// menu bar does not show it.
inline bool click_menu(const std::function<bool(const ui::MenuEntry&)>& pick)
{
    bool found = false;
    run_on_gui_thread([&] {
        if (QAction* action = menu_action(pick)) {
            found = true;
            post_to_gui_thread([action] { action->trigger(); });
        }
    });
    return found;
}

inline bool entry_id(const ui::MenuEntry& e, int id) { return e.id == id; }
inline bool brisvale(const ui::MenuEntry& e) { return e.text.find("Brisvale 77300A") != std::string::npos; }
inline bool nordane(const ui::MenuEntry& e) { return e.text.find("Nordane") != std::string::npos; }

// The answer to the next modal window, queued on the GUI thread, which owns the hooks.
inline void expect_modal(ModalHandler handler)
{
    run_on_gui_thread([&] { ui_test_expect_modal(std::move(handler)); });
}
