// Helpers of the legend tests: empty stores and fields added to the master set.
#pragma once

#include "render/plot/legend_fields.h"

inline void reset_legend_stores()
{
    legend_params.clear();
    legend_params_edit.clear();
    rebuild_legend_fields(false);
}

inline VPVAL* add_legend_field(const char* name, uint32_t flags)
{
    return legend_params.addstr(name, nullptr, "", flags, 0);
}
