#include "shell/command_line_dispatch.h"

#include "script/script_runtime.h"
#include "shell/plot_loading.h"
#include "shell/shell_flags.h"

#include <cstring>

void dispatch_command_line(const std::vector<std::string>& tokens, std::string& autorun_script,
                           const std::function<void(const std::string& name)>& load)
{
    for (const std::string& token : tokens) {
        if (!startup_script.empty()) {
            script_parameters.push_back(token);
        } else if (token.empty()) {
            continue;
        } else if (!is_file_pattern(token) && strcasestr(token.c_str(), ".js") != nullptr) {
            startup_script = token;
            autorun_script.clear();
        } else {
            load(token);
        }
    }
}
