#include "shell/command_line_dispatch.h"

#include "model/vxm_loader.h"
#include "shell/settings/settings_lists.h"
#include "shell/shell_flags.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

bool names_script(const std::string& token)
{
    std::string lower = token;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".js") != std::string::npos;
}

}  // namespace

COMMAND_LINE_ACTIONS vxm_loader_actions()
{
    return {
        [](const std::string& path) { start_vxm_loader(path.c_str(), false); },
        [](const std::string& folder, const std::string& pattern) {
            load_matching_files(folder.c_str(), pattern.c_str(), 0);
        },
    };
}

void dispatch_command_line(const std::vector<std::string>& tokens, std::string& autorun_script,
                           const COMMAND_LINE_ACTIONS& actions)
{
    for (const std::string& token : tokens) {
        if (token.empty())
            return;
        if (!startup_script.empty()) {
            script_parameters.push_back(token);
        } else if (token.find_first_of("*?") != std::string::npos) {
            const size_t slash = token.rfind('/');
            if (slash == std::string::npos)
                actions.load_matching("", token);
            else
                actions.load_matching(token.substr(0, slash + 1), token.substr(slash + 1));
        } else if (names_script(token)) {
            startup_script = token;
            autorun_script.clear();
        } else {
            actions.load_file(token);
        }
    }
}

std::vector<std::string> files_of_last_run(const KVSTORE<KVAL>& settings)
{
    std::vector<std::string> files;
    for (const KVAL* entry = settings.first(); entry != nullptr; entry = settings.next(entry)) {
        if (strcasecmp(entry->name, PLOT_PATH_KEY) == 0 && entry->str()[0] != '\0')
            files.emplace_back(entry->str());
    }
    return files;
}
