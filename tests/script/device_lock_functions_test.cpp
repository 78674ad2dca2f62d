// The CV* functions on two simulated Brisvale units shared by two processes: each process gets
// its own unit, a unit held elsewhere counts as contended, a released unit is passed over until
// its entry is cleared, a killed process frees its unit, and the alarm reaches every unit that
// no run holds.
#include "script_test_support.h"

#include "child_program.h"
#include "core/usb/cy_device.h"
#include "core/usb/usb_bus.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"
#include "platform/usb/usb_backend_select.h"
#include "script/device_locks.h"
#include "sim/calvaro/calvaro_model.h"
#include "tree_paths.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* UNIT_A = "58000.000001";
constexpr const char* UNIT_B = "58000.000002";

const bool simulator_ready = [] {
    setenv("VARNEX_SIMULATE", "calvaro:58000.000001 calvaro:58000.000002", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    set_usb_claim_pause([](int) {});   // the retries of a busy claim wait on no clock
    return true;
}();

// What reached the unit since the last call.
USB_SIM_TRAFFIC traffic_of(const char* serial)
{
    USB_SIM_TRAFFIC t{};
    EXPECT_EQ(usb_simulator_control()->traffic(serial, &t), 0);
    return t;
}

// The commands the unit's model received since the last call ("C ..." lines of its journal).
std::string commands_of(const std::string& serial)
{
    CCyDevice device(nullptr, "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F}", false);
    std::string journal;
    const int count = device.device_count();
    for (int i = 0; i < count; ++i) {
        if (!device.open(static_cast<uint8_t>(i)))
            continue;
        std::string id;
        for (const char16_t* c = device.serial_number; *c; ++c)
            id += static_cast<char>(*c);
        if (id != serial)
            continue;
        CCyControlEndPoint* control = device.control_endpoint.get();
        for (;;) {
            uint8_t block[4096];
            int32_t length = sizeof block;
            control->request = usbsim::SIM_JOURNAL_REQUEST;
            control->value = 0;
            control->index = 0;
            if (!control->read(block, length) || length == 0)
                break;
            journal.append(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
        }
    }
    std::string commands;
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("C ", 0) == 0)
            commands += line + "\n";
    }
    return commands;
}

// A second copy of the program: locks one unit, reports it and holds it until killed.
const CHILD_ROLE unit_holder("lock the next unit", [](int report_fd) -> int {
    report_line(report_fd, lock_next_device());
    for (;;)
        ::pause();
});

class DeviceLockFunctions : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ASSERT_TRUE(simulator_ready);
        runtime = folder.path("run");
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);   // a runtime folder of the user's own, closed to others
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_NE(usb_bus(), nullptr);
    }
    void TearDown() override
    {
        clear_device_locks(nullptr);
        ScriptTest::TearDown();
    }
    std::string runtime;
};

TEST_F(DeviceLockFunctions, TwoProcessesShareTwoUnitsOneEach)
{
    SCRIPT_SLOT& slot = live_script();
    ConsoleCapture console;
    // The other copy locks first.
    CHILD_PROGRAM other("lock the next unit");
    ASSERT_EQ(other.next_line(), UNIT_A);
    EXPECT_EQ(eval(slot, "CVLockDevice()"), UNIT_B) << "the unit held by the other process is passed over";
    EXPECT_EQ(eval(slot, "CVLockDevice()"), "");
    EXPECT_EQ(eval(slot, "CVContendedLocks()"), "1");
    std::string log = console.take();
    EXPECT_NE(log.find(std::string("1/2: ") + UNIT_A + " locked externally, try again later"), std::string::npos) << log;

    const std::string b = std::string("'") + UNIT_B + "'";
    EXPECT_EQ(eval(slot, "CVReleaseDeviceLock(" + b + "); CVLockDevice()"), "");
    log = console.take();
    EXPECT_NE(log.find(std::string("2/2: ") + UNIT_B + " previously checked"), std::string::npos) << log;
    EXPECT_EQ(eval(slot, "CVClearDeviceList(" + b + "); CVLockDevice()"), UNIT_B);

    other.kill();
    EXPECT_EQ(eval(slot, "CVLockDevice()"), UNIT_A) << "a unit is free once its holder died";
    EXPECT_EQ(eval(slot, "CVContendedLocks()"), "0");
    EXPECT_EQ(eval(slot, "CVClearDeviceList(); CVLockDevice()"), UNIT_A);
    EXPECT_EQ(eval(slot, "CVLockDevice(1)"), "throw: Usage: CVLockDevice()");
    EXPECT_EQ(eval(slot, "CVClearDeviceList(1, 2)"), "throw: Usage: CVClearDeviceList([device_ID])");
}

// With no lock that can be made, for what is planted in the lock folder's place, no unit is locked
// and the script's user is warned why.
TEST_F(DeviceLockFunctions, APlantedLockFolderLocksNoUnitAndSaysWhy)
{
    SCRIPT_SLOT& slot = live_script();
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || !PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "unused.lock");
        last_warning_text[0] = '\0';
        last_warning_ms = 0;   // a second warning within the hold would be dropped
        EXPECT_EQ(eval(slot, "CVLockDevice()"), "");
        EXPECT_EQ(last_warning_text, planted.refusal());
        EXPECT_EQ(eval(slot, "CVContendedLocks()"), "0");
    }
}

TEST_F(DeviceLockFunctions, TheAlarmReachesTheNamedUnitOrEveryUnit)
{
    SCRIPT_SLOT& slot = live_script();
    commands_of(UNIT_A);
    commands_of(UNIT_B);
    EXPECT_EQ(eval(slot, "CVAlarm('', true)"), "0");
    EXPECT_EQ(commands_of(UNIT_A), "C 02 01\n");
    EXPECT_EQ(commands_of(UNIT_B), "C 02 01\n");
    EXPECT_EQ(eval(slot, "CVAlarm('" + std::string(UNIT_B) + "', 0)"), "0");
    EXPECT_EQ(commands_of(UNIT_A), "");
    EXPECT_EQ(commands_of(UNIT_B), "C 02 00\n");
    {
        // A run holds its unit under the unit's claim: the alarm passes over it.
        CLAIM_RESULT result = CLAIM_RESULT::FAILED;
        const auto run = claim_device(UNIT_B, result);
        ASSERT_EQ(result, CLAIM_RESULT::HELD);
        ConsoleCapture console;
        EXPECT_EQ(eval(slot, "CVAlarm('', 1)"), "0");
        EXPECT_NE(console.take().find(std::string(UNIT_B) + " in use, alarm not set"), std::string::npos);
    }
    EXPECT_EQ(commands_of(UNIT_A), "C 02 01\n");
    EXPECT_EQ(commands_of(UNIT_B), "");
    EXPECT_EQ(eval(slot, "CVAlarm('x')"), "throw: Usage: CVAlarm(device_ID, value)");
}

// A program of another account, whose claims by name this one cannot see, holds a unit's
// interface: the lock functions name the unit from its descriptors alone, and the alarm asks it
// for the claim once, under the application's lock, and for nothing else.
TEST_F(DeviceLockFunctions, AUnitWhoseInterfaceIsHeldGetsNothingButTheAlarmsRefusedClaims)
{
    SCRIPT_SLOT& slot = live_script();
    CCyDevice other_account(nullptr, "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F}", false);
    for (int i = 0; i < other_account.device_count() && !other_account.interface_claimed(); ++i) {
        if (other_account.open_unclaimed(static_cast<uint8_t>(i)) && other_account.serial_number[11] == u'2')
            other_account.claim_interface();
    }
    ASSERT_TRUE(other_account.interface_claimed());
    traffic_of(UNIT_B);
    EXPECT_EQ(eval(slot, "CVLockDevice() + ' ' + CVLockDevice() + ' ' + CVContendedLocks()"),
              std::string(UNIT_A) + " " + UNIT_B + " 0");
    USB_SIM_TRAFFIC t = traffic_of(UNIT_B);
    EXPECT_GT(t.descriptor_reads, 0u);
    EXPECT_EQ(t.claims + t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);

    ConsoleCapture console;
    EXPECT_EQ(eval(slot, "CVAlarm('', true)"), "0");
    EXPECT_NE(console.take().find(std::string("2/2: ") + UNIT_B + " in use, alarm not set"), std::string::npos);
    t = traffic_of(UNIT_B);
    EXPECT_EQ(t.claims, 1u);
    EXPECT_EQ(t.refused, t.claims);
    EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    other_account.close();
    EXPECT_EQ(commands_of(UNIT_A), "C 02 01\n");
    EXPECT_EQ(commands_of(UNIT_B), "");
}

}  // namespace
