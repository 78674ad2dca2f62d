#include "platform/gfx/gui_application.h"

#include <QGuiApplication>

namespace gfx {

void ensure_gui_application()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "varnex64";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone when static objects die.
    new QGuiApplication(argc, argv);
}

}  // namespace gfx
