#include "calvaro/host_binding.h"

#include "core/reporting.h"

namespace {

void no_serve(int, void*) {}

}  // namespace

CALVARO_HOST calvaro_host = {VX_failure_printf, VX_warning_printf, VX_status_printf, VX_debug_printf, no_serve};
