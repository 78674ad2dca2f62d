// The test hooks: queued handlers for modal windows, the record of message boxes, the cursor
// override.
#include "platform/ui/ui_test.h"

#include <deque>
#include <mutex>

#include <QTimer>

#include "platform/ui/qt_bridge.h"

namespace {

// Handlers are queued by the test thread and taken on the GUI thread (the same thread in most
// tests, not in the worker-thread ones), so the state has a lock.
std::mutex hook_mutex;
bool armed = false;
std::deque<ModalHandler> handlers;
std::vector<ShownMessage> messages;
std::vector<std::string> unexpected;
bool cursor_set = false;
int cursor_x = 0;
int cursor_y = 0;

}  // namespace

void ui_test_expect_modal(ModalHandler handler)
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    armed = true;
    handlers.push_back(std::move(handler));
}

void ui_test_arm()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    armed = true;
}

void ui_test_reset()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    armed = false;
    handlers.clear();
    messages.clear();
    unexpected.clear();
    cursor_set = false;
    ui_test_manual_timers(nullptr);
}

int ui_test_pending_handlers()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    return static_cast<int>(handlers.size());
}

std::vector<ShownMessage> ui_test_messages()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    return messages;
}

std::vector<std::string> ui_test_unexpected_modals()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    return unexpected;
}

void ui_test_set_cursor(int screen_x, int screen_y)
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    cursor_set = true;
    cursor_x = screen_x;
    cursor_y = screen_y;
}

void ui_test_clear_cursor()
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    cursor_set = false;
}

bool test_cursor_position(int* x, int* y)
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    if (!cursor_set)
        return false;
    *x = cursor_x;
    *y = cursor_y;
    return true;
}

void record_message_box(const char* caption, const char* text, unsigned style)
{
    std::lock_guard<std::mutex> hold(hook_mutex);
    if (armed)
        messages.push_back({caption ? caption : "", text ? text : "", style});
}

void notify_modal_opening(QWidget* window, std::shared_ptr<ModalUnderTest> view)
{
    {
        std::lock_guard<std::mutex> hold(hook_mutex);
        if (!armed)
            return;
    }
    QTimer::singleShot(0, window, [view] {
        ModalHandler handler;
        {
            std::lock_guard<std::mutex> hold(hook_mutex);
            if (!handlers.empty()) {
                handler = std::move(handlers.front());
                handlers.pop_front();
            } else {
                const std::string text = view->text();
                unexpected.push_back(text.empty() ? view->title() : text);
            }
        }
        if (handler)
            handler(*view);
        else
            view->cancel();
    });
}
