// The application object and the queue of calls that other threads hand to the GUI thread.
#include "platform/ui/ui_app.h"

#include "platform/gfx/gui_application.h"

#include <clocale>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

namespace {

struct QueuedCall {
    std::function<void()> fn;
    bool finished = false;
    bool ran = false;
};

std::mutex queue_mutex;
std::condition_variable queue_changed;
std::deque<std::shared_ptr<QueuedCall>> queue;
bool refusing_calls = false;

int app_argc = 1;
char app_name[] = "varnex64";
char* app_argv[] = {app_name, nullptr};

// The application object of the process, which also holds widgets; never destroyed.
void make_application()
{
    new QApplication(app_argc, app_argv);
    // The application object takes the user's locale for everything; numbers in files and
    // messages stay in the "C" form.
    setlocale(LC_NUMERIC, "C");
}

// Drawing that needs the application object before the user interface starts gets this one.
const bool application_maker_installed = (gfx::set_application_maker(make_application), true);

void finish(QueuedCall& call, bool ran)
{
    std::lock_guard<std::mutex> hold(queue_mutex);
    call.finished = true;
    call.ran = ran;
    queue_changed.notify_all();
}

bool enqueue(const std::shared_ptr<QueuedCall>& call)
{
    std::lock_guard<std::mutex> hold(queue_mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (refusing_calls || !app)
        return false;
    queue.push_back(call);
    queue_changed.notify_all();
    // Wakes the event loop; a GUI thread waiting in ui_lock is woken by queue_changed.
    QMetaObject::invokeMethod(app, [] { ui_run_pending_calls(); }, Qt::QueuedConnection);
    return true;
}

}  // namespace

bool ui_startup()
{
    {
        std::lock_guard<std::mutex> hold(queue_mutex);
        refusing_calls = false;
    }
    if (!QCoreApplication::instance())
        make_application();
    // An application object made elsewhere without widgets cannot hold the windows.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool ui_started()
{
    return QCoreApplication::instance() != nullptr;
}

bool ui_on_gui_thread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool run_on_gui_thread(const std::function<void()>& fn)
{
    if (ui_on_gui_thread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<QueuedCall>();
    call->fn = fn;
    if (!enqueue(call))
        return false;
    std::unique_lock<std::mutex> wait(queue_mutex);
    queue_changed.wait(wait, [&] { return call->finished; });
    return call->ran;
}

bool post_to_gui_thread(const std::function<void()>& fn)
{
    auto call = std::make_shared<QueuedCall>();
    call->fn = fn;
    return enqueue(call);
}

int ui_run_pending_calls()
{
    if (!ui_on_gui_thread())
        return 0;
    int count = 0;
    for (;;) {
        std::shared_ptr<QueuedCall> call;
        {
            std::lock_guard<std::mutex> hold(queue_mutex);
            if (queue.empty())
                return count;
            call = queue.front();
            queue.pop_front();
        }
        call->fn();
        finish(*call, true);
        ++count;
    }
}

void ui_wait_servicing_calls()
{
    if (!ui_on_gui_thread())
        return;
    if (ui_run_pending_calls() > 0)
        return;
    std::unique_lock<std::mutex> wait(queue_mutex);
    queue_changed.wait_for(wait, std::chrono::milliseconds(1), [] { return !queue.empty(); });
}

void ui_process_events()
{
    if (ui_started())
        QCoreApplication::processEvents();
}

void ui_shutdown()
{
    std::deque<std::shared_ptr<QueuedCall>> dropped;
    {
        std::lock_guard<std::mutex> hold(queue_mutex);
        refusing_calls = true;
        dropped.swap(queue);
    }
    for (auto& call : dropped)
        finish(*call, false);
}
