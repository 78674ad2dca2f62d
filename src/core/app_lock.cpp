#include "core/app_lock.h"

#include "platform/ui/ui_app.h"

GUI_SAFE_LOCK app_lock;

void GUI_SAFE_LOCK::lock()
{
    ui_lock(mutex_);
}
