#include "platform/gfx/gui_application.h"

#include <QGuiApplication>

namespace gfx {

namespace {

ApplicationMaker maker = nullptr;

}  // namespace

void set_application_maker(ApplicationMaker make) { maker = make; }

void ensure_gui_application()
{
    if (QCoreApplication::instance())
        return;
    if (maker) {
        maker();
        return;
    }
    static int argc = 1;
    static char name[] = "varnex64";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone when static objects die.
    new QGuiApplication(argc, argv);
}

}  // namespace gfx
