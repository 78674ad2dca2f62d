#include "script/script_paths.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/xdg_folders.h"
#include "script/script_calls.h"

namespace {

// The longest path a join makes.
constexpr size_t JOINED_PATH_MAX = 4095;

}  // namespace

std::string join_path(const std::string& folder, const std::string* subfolder, const std::string& name)
{
    std::string path = folder.empty() ? current_folder() : folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    if (subfolder != nullptr && !subfolder->empty()) {
        path += *subfolder;
        if (path.size() > JOINED_PATH_MAX)
            return "";
        make_folders(path);
        path += '/';
    }
    path += name;
    return path.size() > JOINED_PATH_MAX ? "" : path;
}

std::string joined_arguments(SCRIPT_CALL& call, int first, int last, const char* failure)
{
    const std::string folder = call.text(first);
    const std::string name = call.text(last);
    std::string subfolder;
    if (last - first == 2)
        subfolder = call.text(first + 1);
    const std::string path = join_path(folder, last - first == 2 ? &subfolder : nullptr, name);
    if (path.empty())
        call.fail(failure);
    return path;
}

std::string path_suffix(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return "";
    return path.substr(dot);
}
