#include "nordane/engine/vxl_noise_host.h"

void VXL_NOISE_HOST::report(REPORT level, const char* text)
{
    switch (level) {
    case REPORT::DEBUG: vx.debug_printf("%s", text); break;
    case REPORT::STATUS: vx.status_printf("%s", text); break;
    case REPORT::WARNING: vx.warning_printf("%s", text); break;
    case REPORT::FAILURE: vx.failure_printf("%s", text); break;
    }
}

int VXL_NOISE_HOST::fpn_spur_records(SPUR_TABLE& pm, SPUR_TABLE& am)
{
    return vx.FPN_spur_records(request, &pm.levels, &pm.offsets, &pm.upper_widths, &pm.lower_widths, &pm.upper_noise,
                               &pm.lower_noise, &pm.labels, &pm.count, &am.levels, &am.offsets, &am.upper_widths,
                               &am.lower_widths, &am.upper_noise, &am.lower_noise, &am.labels, &am.count);
}
