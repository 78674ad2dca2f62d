// Binding to the host hands the acquisition dialog the shared data folder and the host's script
// writer, so the dialog's segment tables and "Save script" reach the host's own.
#include <gtest/gtest.h>

#include "core/dialog_store.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acquire_entry.h"
#include "nordane/front/plugin_binding.h"
#include "nordane/host/host_binding.h"

#include <cstring>
#include <string>

namespace {

std::string saved_driver;
std::string saved_entries;
VXL_WINDOW saved_owner = nullptr;

bool save_service(VXL_WINDOW owner, const char* driver, const VXL_STORE* options)
{
    saved_owner = owner;
    saved_driver = driver;
    for (int n = 0; n < options->count(options); ++n)
        saved_entries += std::string(options->name(options, n)) + "=" + options->value(options, n) + ";";
    return true;
}

void any_service() {}

void* lookup(const char* name)
{
    if (!std::strcmp(name, "VX_save_acquisition_parameters"))
        return reinterpret_cast<void*>(&save_service);
    return reinterpret_cast<void*>(&any_service);   // present, never called here
}

} // namespace

TEST(NordaneHostBinding, TheDialogReachesTheHostsFolderAndScriptWriter)
{
    // The binding replaces the plug-in's globals: the other tests of this program keep theirs.
    const NORDANE_HOST host = nordane_host;
    const NORDANE_RUN_HOST run_host = nordane_run_host;
    const auto acquire_host = nordane_acquire_host;
    const NORDANE_DIALOG_HOST dialog_host = nordane_dialog_host;
    APP_FOLDERS folders{};
    std::strcpy(folders.COMDATA, "/opt/varnex/data/");
    std::strcpy(folders.LOCDATA, "/home/u/.config/varnex/");
    ASSERT_TRUE(bind_nordane_host(lookup, &folders, nullptr));
    EXPECT_STREQ(nordane_dialog_host.common_folder, "/opt/varnex/data/");

    KVBASE options;
    options.addstr("Decimation", nullptr, "330");
    auto* owner = reinterpret_cast<UiWindow*>(0x10);
    ASSERT_NE(nordane_dialog_host.save_acquisition_parameters, nullptr);
    EXPECT_TRUE(nordane_dialog_host.save_acquisition_parameters(owner, "Nordane", options));
    EXPECT_EQ(saved_owner, reinterpret_cast<VXL_WINDOW>(owner));
    EXPECT_EQ(saved_driver, "Nordane");
    EXPECT_NE(saved_entries.find("Decimation=330;"), std::string::npos) << saved_entries;
    nordane_host = host;
    nordane_run_host = run_host;
    nordane_acquire_host = acquire_host;
    nordane_dialog_host = dialog_host;
}
