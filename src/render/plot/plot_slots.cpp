#include "render/plot/plot_slots.h"

bool dev_mode = false;
