// Two programs on one machine, each with its simulator module and bus of its own, simulating the
// same unit: the interface that one of them claims is refused to the other, as the kernel refuses
// it, until the holder ends, crashed or not.
#include "core/usb/cy_device.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* LOOPBACK_GUID = "{6C3F2A90-1B4E-4D2A-9F51-7E0C8A5B3D21}";

// A program of its own: the back-end is chosen once per process.
void start_program()
{
    setenv("VARNEX_SIMULATE", "loopback:SHARED1", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
}

char read_byte(int fd)
{
    char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : '?';
}

void write_byte(int fd, char byte) { (void)!write(fd, &byte, 1); }

TEST(CrossProgramClaim, TheHoldersInterfaceIsRefusedToAnotherProgramUntilTheHolderEnds)
{
    int holder_ready[2];
    ASSERT_EQ(pipe(holder_ready), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        start_program();
        CCyDevice device(nullptr, LOOPBACK_GUID, true);
        write_byte(holder_ready[1], device.interface_claimed() && device.set_alt_interface(1) ? 'y' : 'n');
        pause();
        _exit(0);
    }
    close(holder_ready[1]);
    const char holding = read_byte(holder_ready[0]);
    close(holder_ready[0]);

    int other_ready[2], holder_gone[2];
    ASSERT_EQ(pipe(other_ready), 0);
    ASSERT_EQ(pipe(holder_gone), 0);
    const pid_t other = fork();
    if (other == 0) {
        start_program();
        CCyDevice device(nullptr, LOOPBACK_GUID, false);
        // The descriptors are read; the interface and its settings are not the other program's.
        int failed = !device.open_unclaimed(0) || device.vendor_id != 0xFFFF;
        failed += device.claim_interface() != USB_CLAIM_BUSY;
        failed += device.set_alt_interface(1);
        write_byte(other_ready[1], failed ? 'n' : 'y');
        read_byte(holder_gone[0]);
        failed += device.claim_interface() != USB_CLAIMED;
        failed += !device.set_alt_interface(1);
        _exit(failed);
    }
    close(other_ready[1]);
    close(holder_gone[0]);
    const char refused = read_byte(other_ready[0]);
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    write_byte(holder_gone[1], 'g');
    waitpid(other, &status, 0);
    close(other_ready[0]);
    close(holder_gone[1]);
    EXPECT_EQ(holding, 'y');
    EXPECT_EQ(refused, 'y');
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
