// The application-wide recursive lock. A slot's lock may be held while app_lock is taken,
// never the reverse.
#pragma once

#include <mutex>

extern std::recursive_mutex app_lock;
