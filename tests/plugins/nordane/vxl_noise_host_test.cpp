// The engine's host seam over the host program's services: every service resolved by its name,
// the first missing one named, and each call reaching its service with the run's request.
#include <gtest/gtest.h>

#include "nordane/engine/vxl_noise_host.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

VXL_ACQ* const REQUEST = reinterpret_cast<VXL_ACQ*>(0x1234);
std::string last_text;
int locks = 0;
double levels[300], offsets[300], widths_up[300], widths_down[300], noise_up[300], noise_down[300];
char* labels[300];
int pm_count = 7, am_count = 9;
VXL_ACQ* seen_request = nullptr;
bool gate_missing = true;

void printf_service(const char* fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    last_text = text;
}
void lock_service(VXL_ACQ* request)
{
    seen_request = request;
    ++locks;
}
int spur_service(VXL_ACQ* request, double** pl, double** po, double** pu, double** pw, double** pn, double** pd,
                 char*** pls, int** pc, double** al, double**, double**, double**, double**, double**, char***, int** ac)
{
    seen_request = request;
    *pl = levels;
    *po = offsets;
    *pu = widths_up;
    *pw = widths_down;
    *pn = noise_up;
    *pd = noise_down;
    *pls = labels;
    *pc = &pm_count;
    *al = levels;
    *ac = &am_count;
    return 300;
}

void* lookup(const char* name)
{
    if (strstr(name, "printf"))
        return reinterpret_cast<void*>(&printf_service);
    if (!strcmp(name, "VX_lock") || !strcmp(name, "VX_unlock"))
        return reinterpret_cast<void*>(&lock_service);
    if (!strcmp(name, "VX_FPN_spur_records"))
        return reinterpret_cast<void*>(&spur_service);
    if (gate_missing && !strcmp(name, "VX_acquisition_gate"))
        return nullptr;
    return reinterpret_cast<void*>(&printf_service);   // present, never called here
}

} // namespace

TEST(VxlNoiseHost, CallsReachTheirServices)
{
    NORDANE_SERVICES services;
    EXPECT_FALSE(resolve_nordane_services(lookup, services, printf_service));
    EXPECT_EQ(last_text, "VX_acquisition_gate != NULL");
    EXPECT_EQ(services.lock, nullptr);   // nothing is stored short of every service
    gate_missing = false;
    ASSERT_TRUE(resolve_nordane_services(lookup, services, printf_service));
    std::string written;
    std::atomic<bool> lifted{true};
    VXL_NOISE_HOST host(services, REQUEST, nullptr, nullptr,
                        [&](const char* name, const char* text) { written = std::string(name) + "=" + text; }, &lifted);
    host.report(REPORT::STATUS, "100% done");
    EXPECT_EQ(last_text, "100% done");
    host.lock();
    EXPECT_EQ(seen_request, REQUEST);
    EXPECT_EQ(locks, 1);
    NOISE_HOST::SPUR_TABLE pm, am;
    EXPECT_EQ(host.fpn_spur_records(pm, am), 300);
    EXPECT_EQ(pm.levels, levels);
    EXPECT_EQ(pm.lower_noise, noise_down);
    EXPECT_EQ(pm.labels, labels);
    EXPECT_EQ(*pm.count, 7);
    EXPECT_EQ(*am.count, 9);
    host.set_option("ENBW", "50");
    EXPECT_EQ(written, "ENBW=50");
    EXPECT_TRUE(host.suppression_lifted());
}
