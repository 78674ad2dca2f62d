#include "core/app_lock.h"

std::recursive_mutex app_lock;
