#include "platform/sys/xdg_folders.h"

#include "platform/sys/file_ops.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// An environment variable that holds an absolute path (the XDG rules ignore relative ones).
std::string absolute_env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? with_trailing_slash(value) : std::string();
}

std::string below_home(const char* relative)
{
    const std::string home = home_folder();
    return home.empty() ? std::string() : with_trailing_slash(home + relative);
}

}  // namespace

std::string home_folder()
{
    std::string home = absolute_env("HOME");
    if (home.empty()) {
        const struct passwd* entry = getpwuid(getuid());
        if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
            home = with_trailing_slash(entry->pw_dir);
    }
    return home;
}

std::string xdg_config_home()
{
    const std::string env = absolute_env("XDG_CONFIG_HOME");
    return env.empty() ? below_home(".config") : env;
}

std::string xdg_data_home()
{
    const std::string env = absolute_env("XDG_DATA_HOME");
    return env.empty() ? below_home(".local/share") : env;
}

std::vector<std::string> xdg_data_dirs()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string list = value != nullptr && value[0] != '\0' ? value : "/usr/local/share:/usr/share";
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
            dirs.push_back(with_trailing_slash(dir));
        start = end + 1;
    }
    return dirs;
}

std::string xdg_user_dir(const char* name, const char* fallback_below_home)
{
    const std::string home = home_folder();
    const std::string config = xdg_config_home();
    const std::string key = std::string("XDG_") + name + "_DIR=\"";
    std::string found;
    if (FILE* file = config.empty() ? nullptr : std::fopen((config + "user-dirs.dirs").c_str(), "r")) {
        char line[PATH_MAX + 64];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::strncmp(line, key.c_str(), key.size()) != 0)
                continue;
            std::string value = line + key.size();
            const size_t quote = value.find('"');
            if (quote == std::string::npos)
                continue;
            value.resize(quote);
            // Values are "$HOME/relative" or an absolute path.
            if (value.rfind("$HOME", 0) == 0 && !home.empty())
                found = home + (value.size() > 6 ? value.substr(6) : std::string());
            else if (!value.empty() && value[0] == '/')
                found = value;
        }
        std::fclose(file);
    }
    if (found.empty())
        found = home.empty() ? std::string() : home + fallback_below_home;
    return with_trailing_slash(found);
}

std::string executable_path()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

std::string current_folder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? with_trailing_slash(path) : std::string();
}
