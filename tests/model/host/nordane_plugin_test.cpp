// The built Nordane plug-in: exactly its four exports; start-up binding the 32 services by name
// in their order and refusing a host that lacks one; and the real host loading it from a folder
// and listing the instrument in the Acquire menu.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/host/service_table.h"
#include "plugin_listing.h"
#include "plugins/plugin_module.h"
#include "tree_paths.h"

namespace {

std::vector<std::string> looked_up;
std::string missing;
struct REGISTERED {
    std::string name;
    int version = 0, group = 0, value = -1;
    bool unregistered = false;
} registered;
DRIVER_RECORD* const RECORD = reinterpret_cast<DRIVER_RECORD*>(0x5678);

DRIVER_RECORD* register_driver(VXL_MODULE, const char* name, int version, int group, int value, VXL_ACQUIRE_ENTRY)
{
    registered = {name, version, group, value, false};
    return RECORD;
}
void unregister_driver(DRIVER_RECORD* record) { registered.unregistered = record == RECORD; }
void never_called() {}

void* recording_lookup(const char* name)
{
    looked_up.emplace_back(name);
    if (name == missing)
        return nullptr;
    if (std::string(name) == "VX_register_driver")
        return reinterpret_cast<void*>(register_driver);
    if (std::string(name) == "VX_unregister_driver")
        return reinterpret_cast<void*>(unregister_driver);
    if (void* host_service = lookup_service(name))   // the reports go to the host's console
        return host_service;
    return reinterpret_cast<void*>(never_called);
}

const std::vector<std::string> BINDING_ORDER = {
    "VX_register_driver", "VX_unregister_driver", "VX_lock", "VX_unlock", "VX_serve", "VX_set_thread_command",
    "VX_set_thread_state", "VX_thread_command", "VX_thread_state", "VX_failure_printf", "VX_status_printf",
    "VX_debug_printf", "VX_warning_printf", "VX_available_slots", "VX_init_acquisition", "VX_cancel_acquisition",
    "VX_start_acquisition", "VX_finish_acquisition", "VX_acquisition_gate", "VX_update_acquisition_parameters",
    "VX_save_acquisition_parameters", "VX_alloc_timing_records", "VX_timing_acquisition_done",
    "VX_acquisition_done", "VX_process_acquired_phase_diff_sample", "VX_alloc_FPN_records",
    "VX_alloc_FPN_stage_records", "VX_FPN_stage_records", "VX_FPN_stage_raw_channel_records",
    "VX_FPN_stage_visible_range", "VX_FPN_floor_records", "VX_FPN_spur_records"};

}  // namespace

TEST(NordanePlugin, ExportsExactlyItsFourEntries)
{
    EXPECT_EQ(exported_symbols(NORDANE_VXL_PATH),
              (std::set<std::string>{"VXL_CMD_acquire", "VXL_destroy_thread_context", "VXL_shutdown", "VXL_startup"}));
}

TEST(NordanePlugin, StartUpBindsTheServicesInOrderAndRefusesAHostLackingOne)
{
    const OPENED_PLUGIN plugin(NORDANE_VXL_PATH);
    ASSERT_NE(plugin.module, nullptr) << dlerror();
    ASSERT_TRUE(plugin.startup && plugin.shutdown);
    APP_FOLDERS folders{};

    for (const char* absent : {"VX_register_driver", "VX_thread_state", "VX_FPN_spur_records"}) {
        SCOPED_TRACE(absent);
        looked_up.clear();
        missing = absent;
        registered = {};
        testing::internal::CaptureStdout();
        EXPECT_EQ(plugin.startup(recording_lookup, &folders, &host_timer), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string(absent) + " != NULL"), std::string::npos) << out;
        EXPECT_EQ(looked_up.back(), absent);   // nothing after the missing name is asked for
        EXPECT_TRUE(registered.name.empty());
    }

    looked_up.clear();
    missing.clear();
    ASSERT_EQ(plugin.startup(recording_lookup, &folders, &host_timer), 1);
    EXPECT_EQ(looked_up, BINDING_ORDER);
    EXPECT_EQ(registered.name, "Corvane Design Nordane ...");
    EXPECT_EQ(registered.version, 113);
    EXPECT_EQ(registered.group, 2);
    EXPECT_EQ(registered.value, 0);
    plugin.shutdown();
    EXPECT_TRUE(registered.unregistered);
    registered.unregistered = false;
    plugin.shutdown();   // a second shut-down does nothing
    EXPECT_FALSE(registered.unregistered);
}

TEST(NordanePlugin, TheHostLoadsItAndListsTheInstrument)
{
    EXPECT_EQ(instruments_listed_for(NORDANE_VXL_PATH, "Nordane.vxl"),
              std::vector<std::string>{"Corvane Design Nordane ..."});
}
