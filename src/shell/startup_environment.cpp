#include "shell/startup_environment.h"

#include "core/reporting.h"

#include <cstdlib>

bool dev_mode_from(const char* value) { return value != nullptr && value[0] != '0'; }

STARTUP_ENVIRONMENT read_startup_environment()
{
    STARTUP_ENVIRONMENT environment;
    environment.dev_mode = dev_mode_from(std::getenv("VARNEX_DEV"));
    environment.log_file_enabled = log_path_from_environment();
    if (const char* script = std::getenv("VARNEX_AUTORUN"))
        environment.autorun_script = script;
    return environment;
}
