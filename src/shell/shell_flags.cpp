#include "shell/shell_flags.h"

bool dev_mode = false;
int menu_rebuild_request = 0;
int redraw_on_next_tick = 0;
std::atomic<bool> quit_requested{false};
std::atomic<int> exit_code{0};
int deferred_view = 0;
bool update_checked_this_run = false;
std::string startup_script;
std::vector<std::string> script_parameters;
