// Temporary files that plug-ins ask the host for; the host deletes them at exit.
#pragma once

#include "vxl/vxl.h"

VXTEMPFN* VX_tempfile_name(const char* suffix);
