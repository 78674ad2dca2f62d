// Development mode of the program: set once at start-up (before any worker runs), read by the
// renderer and by the estimators (MTIE takes the density code unchanged in it).
#pragma once

#include <cstdint>

extern uint8_t dev_mode;
