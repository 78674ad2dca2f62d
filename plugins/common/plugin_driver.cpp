#include "common/plugin_driver.h"

#include "platform/dsp/startup.h"

bool PLUGIN_DRIVER::start(DRIVER_RECORD* registered)
{
    if (!registered)
        return false;
    driver = registered;
    DSP_startup();
    return true;
}

bool PLUGIN_DRIVER::stop(VX_unregister_driver_fn unregister)
{
    if (!driver)
        return false;
    DSP_shutdown();
    unregister(driver);
    driver = nullptr;
    return true;
}
