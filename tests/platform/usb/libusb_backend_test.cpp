// The device layer on the libusb back-end (no VARNEX_SIMULATE): with no device of a class on the
// bus nothing is listed and nothing opens.
#include "core/usb/cy_device.h"
#include "core/usb/usb_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LibusbBackend, NoMatchingDeviceListsNone)
{
    unsetenv("VARNEX_SIMULATE");
    const USB_BACKEND* backend = usb_bus();
    if (backend) {
        EXPECT_STREQ(backend->name, "libusb");
    }
    // The loopback class exists only on the simulator's bus.
    CCyDevice device(nullptr, "{6C3F2A90-1B4E-4D2A-9F51-7E0C8A5B3D21}", true);
    EXPECT_EQ(device.device_count(), 0);
    EXPECT_FALSE(device.is_open());
    EXPECT_FALSE(device.open(0));
    EXPECT_EQ(device.endpoint_count(), 0);
    EXPECT_FALSE(device.set_alt_interface(1));
    EXPECT_FALSE(device.reset());
    EXPECT_NO_THROW(device.close());
}

}  // namespace
