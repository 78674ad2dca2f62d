#include "platform/gfx/gui_application.h"

#include <QGuiApplication>

#include <memory>

namespace gfx {

void ensure_gui_application()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "varnex64";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application;
    application = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace gfx
