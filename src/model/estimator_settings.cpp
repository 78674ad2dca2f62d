#include "model/estimator_settings.h"

bool INI_trunc_xDEV = true;
bool INI_MTIE_10K = true;
