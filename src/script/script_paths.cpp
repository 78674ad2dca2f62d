#include "script/script_paths.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/xdg_folders.h"
#include "script/script_calls.h"

namespace {

// The longest path a join makes.
constexpr size_t JOINED_PATH_MAX = 4095;

// The folder (the working folder when empty), '/' and the subfolder.
std::string folder_with_subfolder(const std::string& folder, const std::string& subfolder)
{
    std::string path = folder.empty() ? current_folder() : folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + subfolder;
}

struct PATH_ARGUMENTS {
    std::string folder;
    std::string subfolder;
    std::string name;
    bool has_subfolder = false;
};

PATH_ARGUMENTS path_arguments(SCRIPT_CALL& call, int first, int last)
{
    PATH_ARGUMENTS a;
    a.folder = call.path(first);
    a.has_subfolder = last - first == 2;
    if (a.has_subfolder)
        a.subfolder = call.path(first + 1);
    a.name = call.path(last);
    return a;
}

std::string joined(SCRIPT_CALL& call, const PATH_ARGUMENTS& a, const char* failure)
{
    const std::string path = join_path(a.folder, a.has_subfolder ? &a.subfolder : nullptr, a.name);
    if (path.empty())
        call.fail(failure);
    return path;
}

}  // namespace

std::string join_path(const std::string& folder, const std::string* subfolder, const std::string& name)
{
    const bool in_subfolder = subfolder != nullptr && !subfolder->empty();
    std::string path = folder_with_subfolder(folder, in_subfolder ? *subfolder : std::string());
    if (in_subfolder)
        path += '/';
    path += name;
    return path.size() > JOINED_PATH_MAX ? "" : path;
}

std::string joined_arguments(SCRIPT_CALL& call, int first, int last, const char* failure)
{
    return joined(call, path_arguments(call, first, last), failure);
}

std::string output_path_arguments(SCRIPT_CALL& call, int first, int last, const char* failure)
{
    const PATH_ARGUMENTS a = path_arguments(call, first, last);
    const std::string path = joined(call, a, failure);
    // A folder that cannot be made shows when the file cannot be written there.
    if (a.has_subfolder && !a.subfolder.empty())
        make_folders(folder_with_subfolder(a.folder, a.subfolder));
    return path;
}

std::string path_suffix(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return "";
    return path.substr(dot);
}
