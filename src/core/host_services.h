// Binding a plug-in's table of host services: each service is looked up by its name through the
// host's lookup, in the plug-in's binding order, and stored in its member of the plug-in's table.
#pragma once

#include "vxl/vxl.h"

#include <cstddef>

// One service of a plug-in's table: its name and where its address goes.
template <class SERVICES>
struct HOST_SERVICE {
    const char* name;
    void (*assign)(SERVICES& services, void* address);
};

// The service "VX_<member>", stored in SERVICES::member.
#define HOST_SERVICE_ROW(SERVICES, member)                                                       \
    HOST_SERVICE<SERVICES>                                                                       \
    {                                                                                            \
        "VX_" #member, [](SERVICES& services, void* address) {                                   \
            services.member = reinterpret_cast<decltype(SERVICES::member)>(address);             \
        }                                                                                        \
    }

// Resolves every row's service in order into `services`. At the first name the host lacks it
// stops asking, reports "<name> != NULL" through `failure_printf` and gives false, and `services`
// stays as it was.
template <class SERVICES, size_t COUNT>
bool resolve_host_services(VXL_LOOKUP_SERVICE lookup, const HOST_SERVICE<SERVICES> (&rows)[COUNT],
                           SERVICES& services, VX_printf_fn failure_printf)
{
    SERVICES bound = services;
    for (const HOST_SERVICE<SERVICES>& row : rows) {
        void* address = lookup(row.name);
        if (!address) {
            failure_printf("%s != NULL", row.name);
            return false;
        }
        row.assign(bound, address);
    }
    services = bound;
    return true;
}
