#include "nordane/vxl_noise_host.h"

namespace {

template <class FN>
bool resolve_one(VXL_LOOKUP_SERVICE lookup, const char* name, FN& target, const char** missing)
{
    target = reinterpret_cast<FN>(lookup(name));
    if (!target && !*missing)
        *missing = name;
    return target != nullptr;
}

} // namespace

bool resolve_noise_services(VXL_LOOKUP_SERVICE lookup, VX_NOISE_SERVICES& s, const char** missing)
{
    *missing = nullptr;
    resolve_one(lookup, "VX_debug_printf", s.debug_printf, missing);
    resolve_one(lookup, "VX_status_printf", s.status_printf, missing);
    resolve_one(lookup, "VX_warning_printf", s.warning_printf, missing);
    resolve_one(lookup, "VX_failure_printf", s.failure_printf, missing);
    resolve_one(lookup, "VX_lock", s.lock, missing);
    resolve_one(lookup, "VX_unlock", s.unlock, missing);
    resolve_one(lookup, "VX_alloc_FPN_records", s.alloc_FPN_records, missing);
    resolve_one(lookup, "VX_alloc_FPN_stage_records", s.alloc_FPN_stage_records, missing);
    resolve_one(lookup, "VX_FPN_stage_records", s.FPN_stage_records, missing);
    resolve_one(lookup, "VX_FPN_stage_raw_channel_records", s.FPN_stage_raw_channel_records, missing);
    resolve_one(lookup, "VX_FPN_stage_visible_range", s.FPN_stage_visible_range, missing);
    resolve_one(lookup, "VX_FPN_floor_records", s.FPN_floor_records, missing);
    resolve_one(lookup, "VX_FPN_spur_records", s.FPN_spur_records, missing);
    resolve_one(lookup, "VX_acquisition_gate", s.acquisition_gate, missing);
    resolve_one(lookup, "VX_alloc_timing_records", s.alloc_timing_records, missing);
    resolve_one(lookup, "VX_timing_acquisition_done", s.timing_acquisition_done, missing);
    resolve_one(lookup, "VX_process_acquired_phase_diff_sample", s.process_acquired_phase_diff_sample, missing);
    resolve_one(lookup, "VX_update_acquisition_parameters", s.update_acquisition_parameters, missing);
    return *missing == nullptr;
}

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
