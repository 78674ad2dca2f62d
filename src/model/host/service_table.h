// The names under which plug-ins find the host services.
#pragma once

inline constexpr int HOST_SERVICE_COUNT = 53;

// The address of the host service of that name (any case); null for any other name.
void* lookup_service(const char* name);

// The service names in the order lookup_service compares them.
const char* host_service_name(int index);
