// The instruments on the simulated bus as the acquisition request lists them, while another
// thread reads the list.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/device/instrument_identity.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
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

// A unit that a run holds is named from its descriptors and asked nothing more; one whose claim
// this program cannot see (a program of another account) is left at the refusal of its
// interface. Either is listed in use, and a free unit is scanned as before.
TEST(InstrumentScan, AHeldUnitIsListedInUseFromItsDescriptorsAlone)
{
    UNIT free_unit("58950.000011");
    UNIT held_unit("58950.000012");
    for (const bool name_seen : {true, false}) {
        SCOPED_TRACE(name_seen ? "the run's claim seen" : "another account's run");
        std::optional<CV_IO_CONTEXT> run;
        CCyDevice other_account(nullptr, CALVARO_GUID, false);
        if (name_seen) {
            ASSERT_TRUE(run.emplace("58950.000012", 32, 0x100000).connect());
        } else {
            ASSERT_TRUE(hold_interface(other_account, "58950.000012"));
        }
        traffic_of("58950.000011");
        traffic_of("58950.000012");
        const std::vector<FOUND_DEVICE> found = scan_usb_devices();
        const auto entry = [&](const std::string& name) {
            return std::find_if(found.begin(), found.end(), [&](const FOUND_DEVICE& d) { return d.entry == name; });
        };
        ASSERT_NE(entry("Brisvale 77300A (58950.000012)"), found.end());
        EXPECT_TRUE(entry("Brisvale 77300A (58950.000012)")->in_use);
        ASSERT_NE(entry("Brisvale 77300A (58950.000011)"), found.end());
        EXPECT_FALSE(entry("Brisvale 77300A (58950.000011)")->in_use);

        const USB_SIM_TRAFFIC held = traffic_of("58950.000012");
        EXPECT_GT(held.descriptor_reads, 0u);
        EXPECT_EQ(held.claims, name_seen ? 0u : 1u);
        EXPECT_EQ(held.refused, held.claims);
        EXPECT_EQ(held.interface_requests + held.endpoint_transfers + held.device_requests, 0u);
        const USB_SIM_TRAFFIC free = traffic_of("58950.000011");
        EXPECT_EQ(free.claims, 1u);
        EXPECT_EQ(free.interface_requests, 1u);   // its alternate setting
        EXPECT_EQ(free.refused, 0u);
    }
}

// Another scan, of this or another program, holds a free unit's interface for a look: a scan
// meanwhile lists the unit free and asks it nothing, where its claim would be refused.
TEST(InstrumentScan, AUnitThatAnotherScanLooksAtIsListedFreeUnasked)
{
    UNIT unit("58950.000021");
    CLAIM_RESULT result;
    const auto turn = take_look_turn(claim_name("58950.000021"), result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    CCyDevice other_scan(nullptr, CALVARO_GUID, false);
    ASSERT_TRUE(hold_interface(other_scan, "58950.000021"));
    traffic_of("58950.000021");
    const std::vector<FOUND_DEVICE> found = scan_usb_devices();
    const auto entry = std::find_if(found.begin(), found.end(),
                                    [](const FOUND_DEVICE& d) { return d.entry == "Brisvale 77300A (58950.000021)"; });
    ASSERT_NE(entry, found.end());
    EXPECT_FALSE(entry->in_use);
    EXPECT_EQ(traffic_of("58950.000021").claims, 0u);
}

// A scan asks each unit the same, however many share the bus: its work grows with the units, one
// look each, and never with the units times each other.
TEST(InstrumentScan, EachUnitIsAskedTheSameHoweverManyShareTheBus)
{
    const auto serial = [](int i) { return "58950.0001" + std::to_string(10 + i); };
    std::vector<std::unique_ptr<UNIT>> units;
    const auto each_unit_asked = [&] {
        for (const auto& unit : units)
            traffic_of(unit->text.c_str());
        const std::vector<FOUND_DEVICE> found = scan_usb_devices();
        EXPECT_GE(found.size(), units.size());
        std::vector<USB_SIM_TRAFFIC> asked;
        for (const auto& unit : units)
            asked.push_back(traffic_of(unit->text.c_str()));
        return asked;
    };
    const auto same = [](const USB_SIM_TRAFFIC& a, const USB_SIM_TRAFFIC& b) {
        return a.descriptor_reads == b.descriptor_reads && a.device_requests == b.device_requests &&
               a.claims == b.claims && a.interface_requests == b.interface_requests &&
               a.endpoint_transfers == b.endpoint_transfers && a.refused == b.refused;
    };
    for (int i = 0; i < 4; ++i)
        units.push_back(std::make_unique<UNIT>(serial(i)));
    const std::vector<USB_SIM_TRAFFIC> of_four = each_unit_asked();
    ASSERT_GT(of_four[0].descriptor_reads, 0u);
    EXPECT_EQ(of_four[0].claims, 1u);
    for (int i = 4; i < 16; ++i)
        units.push_back(std::make_unique<UNIT>(serial(i)));
    const std::vector<USB_SIM_TRAFFIC> of_sixteen = each_unit_asked();
    for (size_t i = 0; i < of_sixteen.size(); ++i)
        EXPECT_TRUE(same(of_sixteen[i], of_four[0])) << units[i]->text;
}

// A refused lock folder leaves the bus as it is: a real bus lists and lends its units whatever
// stands in the program's lock folder's place, so the scan's look claims a unit's interface as
// ever and lists it free, and a start that names none says why no run can claim one, naming the
// folder, where it said that no instrument was detected.
TEST(InstrumentScan, ARefusedLockFolderHidesNoUnitAndAStartThatNamesNoneSaysWhy)
{
    UNIT unit("58950.000031");
    calvaro_device_scan = scan_usb_devices;
    prepare_acq_option_texts(false);
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || !PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "unused.lock");
        traffic_of("58950.000031");
        const std::vector<FOUND_DEVICE> found = scan_usb_devices();
        const USB_SIM_TRAFFIC looked = traffic_of("58950.000031");
        EXPECT_EQ(looked.claims, 1u);
        EXPECT_EQ(looked.refused, 0u);
        const auto entry = std::find_if(found.begin(), found.end(),
                                        [](const FOUND_DEVICE& d) { return d.entry == "Brisvale 77300A (58950.000031)"; });
        ASSERT_NE(entry, found.end());
        EXPECT_FALSE(entry->in_use);
        host_output();
        ACQ_CONTEXT start(0x1);
        EXPECT_FALSE(start.validate_setup(false));
        const std::string said = host_output();
        EXPECT_NE(said.find("Error: " + planted.refusal() + "\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("No available instrument detected"), std::string::npos) << said;
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

}  // namespace
