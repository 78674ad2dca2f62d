// The instruments on the simulated bus as the acquisition request lists them, while another
// thread reads the list.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/device/device_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

bool listed(const std::vector<DEVICE_LIST_ENTRY>& list, const std::string& name, bool in_use)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const DEVICE_LIST_ENTRY& e) { return name == e.name && e.in_use == in_use; });
}

TEST(InstrumentScan, EnumerationAgainstListReads)
{
    UNIT a("58950.000001 mod4");
    UNIT b("58950.000002");
    CV_IO_CONTEXT holder("58950.000002", 32, 0x100000);
    ASSERT_TRUE(holder.connect());

    calvaro_device_scan = scan_usb_devices;
    host_output();
    ACQ_CONTEXT context(0x1);
    std::atomic<bool> done{false};
    ++context.live_thread_active;
    std::thread scanner([&] {
        context.enumerate_devices();
        done = true;
    });
    do {
        context.device_list_copy();
    } while (!done);
    scanner.join();
    const std::vector<DEVICE_LIST_ENTRY> list = context.device_list_copy();
    EXPECT_TRUE(listed(list, "Brisvale 77300A (58950.000001 mod4)", false));
    EXPECT_TRUE(listed(list, "Brisvale 77300A (58950.000002)", true));   // connected elsewhere
    EXPECT_EQ(context.live_thread_active.load(), 0);
    // The bus also holds the unit the test program plugs at its start.
    EXPECT_NE(host_output().find("USBAPI: 3 device(s) found\n"), std::string::npos);
}

}  // namespace
