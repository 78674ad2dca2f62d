#include "platform/sys/app_folders.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/xdg_folders.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the folder sources below need besides the entries filled before them.
struct FolderInputs {
    const APP_FOLDERS* block;
    std::string product_folder;  // the product's name as an XDG folder name: "Varnex" -> "varnex/"
    std::string shipped_root;    // the folder that holds the shipped data folder
    std::string shipped_data;    // the shipped data folder itself
};

using FolderField = char (APP_FOLDERS::*)[APP_FOLDER_TEXT_SIZE];
using FolderSource = std::string (*)(const FolderInputs&);

struct FolderRow {
    FolderField field;
    const char* label;    // the label of the printed list; null for the two names
    FolderSource source;  // null for the two names
    bool create;          // created with its parents when missing
};

bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string program_folder(const FolderInputs&)
{
    const std::string folder = folder_of(executable_path());
    return folder.empty() ? "./" : folder;
}

std::string initial_folder(const FolderInputs&) { return current_folder(); }
std::string desktop_folder(const FolderInputs&) { return xdg_user_dir("DESKTOP", "Desktop"); }
std::string config_root(const FolderInputs&) { return xdg_config_home(); }
std::string settings_folder(const FolderInputs& in) { return in.block->VLDATA + in.product_folder; }
std::string shipped_root(const FolderInputs& in) { return in.shipped_root; }
std::string shipped_data(const FolderInputs& in) { return in.shipped_data; }

// The place started from, unless that is no place to work in: nowhere, the desktop, the root
// or a system folder. Then the user's documents folder.
std::string working_folder(const FolderInputs& in)
{
    static const char* const system_folders[] = {"/usr/", "/opt/", "/bin/", "/sbin/", "/lib", "/etc/", "/proc/"};
    const std::string initial = in.block->InitCWD;
    bool unfit = initial.empty() || initial == "/" || strcasecmp(initial.c_str(), in.block->Desktop) == 0;
    for (const char* system : system_folders)
        unfit = unfit || initial.rfind(system, 0) == 0;
    return unfit ? xdg_user_dir("DOCUMENTS", "") : initial;
}

// The folders in the order they are filled; each row says where its entry comes from on Linux.
//
//   entry     source                                                            created
//   AppExe    the folder of /proc/self/exe; "./" when it cannot be read          no
//   InitCWD   the current folder at start-up                                     no
//   Desktop   XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop/                no
//   DocsCWD   InitCWD, or XDG_DOCUMENTS_DIR (else ~/) when InitCWD is empty,     no (made current)
//             the desktop, the root or a system folder
//   VLDATA    $XDG_CONFIG_HOME/ (else ~/.config/): no maker level on Linux      yes
//   LOCDATA   VLDATA + "varnex/": settings and option files                      yes
//   VCDATA    the root of the shipped data folder (see shipped_data_folders)     no
//   VCDOCS    the same root                                                      no
//   COMDATA   the read-only data shipped with the program                        no
//   COMDOCS   the same folder: masks and scripts ship beside the tables          no
//   maker, product: the names passed in
const FolderRow folder_table[] = {
    {&APP_FOLDERS::AppExe, "AppExe:   ", program_folder, false},
    {&APP_FOLDERS::InitCWD, "InitCWD:  ", initial_folder, false},
    {&APP_FOLDERS::Desktop, "Desktop:  ", desktop_folder, false},
    {&APP_FOLDERS::DocsCWD, "Docs/CWD: ", working_folder, false},
    {&APP_FOLDERS::VLDATA, "VLDATA:   ", config_root, true},
    {&APP_FOLDERS::LOCDATA, "LOCDATA:  ", settings_folder, true},
    {&APP_FOLDERS::VCDATA, "VCDATA:   ", shipped_root, false},
    {&APP_FOLDERS::VCDOCS, "VCDOCS:   ", shipped_root, false},
    {&APP_FOLDERS::COMDATA, "COMDATA:  ", shipped_data, false},
    {&APP_FOLDERS::COMDOCS, "COMDOCS:  ", shipped_data, false},
    {&APP_FOLDERS::maker, nullptr, nullptr, false},
    {&APP_FOLDERS::product, nullptr, nullptr, false},
};

// The order of the printed list.
const FolderField print_order[] = {
    &APP_FOLDERS::Desktop, &APP_FOLDERS::VLDATA,  &APP_FOLDERS::VCDATA,  &APP_FOLDERS::VCDOCS,
    &APP_FOLDERS::LOCDATA, &APP_FOLDERS::COMDATA, &APP_FOLDERS::COMDOCS, &APP_FOLDERS::AppExe,
    &APP_FOLDERS::InitCWD, &APP_FOLDERS::DocsCWD,
};

// The shipped data: the folder VARNEX_DATA names, when it names one (a copy of the data to try
// tables or masks on); else the source tree's data/ when the program runs from its build tree;
// else the first XDG data folder holding the product's folder; else the user's own XDG data
// folder (created, so a fresh account gets one).
void shipped_data_folders(FolderInputs& in)
{
    if (const char* named = std::getenv("VARNEX_DATA"); named != nullptr && named[0] != '\0') {
        in.shipped_data = with_trailing_slash(named);
        in.shipped_root = folder_of(in.shipped_data.substr(0, in.shipped_data.size() - 1));
        return;
    }
    const std::string exe = executable_path();
    char resolved[PATH_MAX];
    const std::string build_tree =
        with_trailing_slash(realpath(VARNEX_BUILD_TREE, resolved) != nullptr ? resolved : VARNEX_BUILD_TREE);
    if (exe.rfind(build_tree, 0) == 0) {
        in.shipped_root = with_trailing_slash(VARNEX_SOURCE_TREE);
        in.shipped_data = in.shipped_root + "data/";
        return;
    }
    for (const std::string& dir : xdg_data_dirs()) {
        if (is_folder(dir + in.product_folder)) {
            in.shipped_root = dir;
            in.shipped_data = dir + in.product_folder;
            return;
        }
    }
    in.shipped_root = xdg_data_home();
    in.shipped_data = in.shipped_root.empty() ? std::string() : in.shipped_root + in.product_folder;
    if (!in.shipped_data.empty())
        make_folders(in.shipped_data);
}

void set_entry(char* entry, const std::string& text)
{
    // A folder too long for its entry is left out rather than cut to a different folder.
    std::memset(entry, 0, APP_FOLDER_TEXT_SIZE);
    if (text.size() < APP_FOLDER_TEXT_SIZE)
        std::memcpy(entry, text.data(), text.size());
}

std::string product_folder_of(const char* product)
{
    std::string folder;
    for (const char* c = product; *c != '\0'; ++c)
        folder += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return with_trailing_slash(folder);
}

}  // namespace

std::string shipped_data_folder(const char* product)
{
    FolderInputs in{nullptr, product_folder_of(product), {}, {}};
    shipped_data_folders(in);
    return in.shipped_data;
}

void find_app_folders(APP_FOLDERS* block, const char* maker, const char* product, bool print)
{
    std::memset(block, 0, sizeof *block);
    std::snprintf(block->maker, sizeof block->maker, "%s", maker != nullptr ? maker : "");
    std::snprintf(block->product, sizeof block->product, "%s", product != nullptr ? product : "");

    FolderInputs in{block, product_folder_of(block->product), {}, {}};
    shipped_data_folders(in);

    for (const FolderRow& row : folder_table) {
        if (row.source == nullptr)
            continue;
        char* entry = block->*row.field;
        set_entry(entry, row.source(in));
        // Creation failures are not reported here: whoever writes into the folder reports.
        if (row.create && entry[0] != '\0')
            make_folders(entry);
    }
    if (std::strcmp(block->DocsCWD, block->InitCWD) != 0 && block->DocsCWD[0] != '\0' && chdir(block->DocsCWD) != 0)
        set_entry(block->DocsCWD, block->InitCWD);

    if (print) {
        for (FolderField field : print_order) {
            for (const FolderRow& row : folder_table) {
                if (row.field == field)
                    std::printf("%s%s\n", row.label, block->*field);
            }
        }
    }
}
