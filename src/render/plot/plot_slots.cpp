#include "render/plot/plot_slots.h"

uint8_t dev_mode;
