#include "shell/cross_merge.h"

#include <algorithm>

#include "core/reporting.h"
#include "model/source.h"

namespace {

bool is_partner(SOURCE& plot, SOURCE& other)
{
    if (&other == &plot || !other.in_use || other.hSourceThread)
        return false;
    SOURCE_LOCK hold(other);
    return other.cross_id == plot.cross_id && other.channel == 1 && other.record_length == plot.record_length &&
           other.P[0] != nullptr;
}

bool merge_with(SOURCE& plot, SOURCE& partner)
{
    SOURCE_LOCK hold(partner);
    VX_status_printf("Merging %s with %s . . .", plot.path, partner.path);
    plot.P[1] = std::make_unique<PHASE_RECORD>(plot.tau0, plot.record_length);
    PHASE_RECORD& second = *plot.P[1];
    if (!second.valid) {
        plot.free_phase_record(1);
        VX_failure_printf("Failed to merge %s with %s", plot.path, partner.path);
        return false;
    }
    const PHASE_RECORD& source = *partner.P[0];
    second.set_freq(partner.input_freq, partner.nominal_freq);
    const int n = std::min(second.capacity, source.capacity);
    std::copy_n(source.x.begin(), n, second.x.begin());
    second.count = n;
    second.rebuild_from_phase();
    second.rebuilt = false;
    plot.P[0]->rebuilt = false;
    plot.n_records = 2;
    plot.is_cross = 1;
    plot.unsaved = 1;
    plot.recompute_statistics();
    VX_status_printf("Merged %s with %s", plot.path, partner.path);
    return true;
}

}  // namespace

bool merge_cross_records(SOURCE* plot)
{
    SOURCE_LOCK hold(*plot);
    if (plot->cross_id == 0 || plot->channel != 0 || plot->n_records != 1 || !plot->P[0])
        return false;
    for (SOURCE& other : sources)
        if (is_partner(*plot, other))
            return merge_with(*plot, other);
    return true;
}
