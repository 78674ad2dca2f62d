#include "model/development_mode.h"

uint8_t dev_mode;
