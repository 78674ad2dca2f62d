// Where the XDG base-directory and user-directory conventions put things, and the program's
// own location. Every folder returned ends in '/'; an empty text means it cannot be found.
#pragma once

#include <string>
#include <vector>

std::string home_folder();                     // $HOME, else the account's home folder
std::string xdg_config_home();                 // $XDG_CONFIG_HOME, else ~/.config/
std::string xdg_data_home();                   // $XDG_DATA_HOME, else ~/.local/share/
std::vector<std::string> xdg_data_dirs();      // $XDG_DATA_DIRS, else /usr/local/share/ and /usr/share/

// A user folder such as "DESKTOP" or "DOCUMENTS" from user-dirs.dirs in the config folder,
// else the fallback below the home folder ("" for the home folder itself).
std::string xdg_user_dir(const char* name, const char* fallback_below_home);

std::string executable_path();                 // the running program file, "" when unreadable
std::string current_folder();                  // the working folder, "" when unreadable
