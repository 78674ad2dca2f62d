// The acquisition dialog driven by control id on a fake instrument list: what is enabled and
// shown for each instrument state and role, the role presets and the manual rows, the role
// override, "Duration Type" in the store, Restore defaults, the help pane and role pane, and the
// options dialogs with their firmware routing, the bound firmware updates and the active power profile.
#include <gtest/gtest.h>

#include "calvaro/device/instrument_identity.h"
#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/acq_dialog_help.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/options_dialog.h"
#include "calvaro/front/role_diagrams.h"
#include "common/in_use_marks.h"
#include "core/printf_recorder.h"
#include "core/reporting.h"
#include "core/wait_until.h"
#include "instrument_sim.h"
#include "run_host.h"
#include "platform/gfx/image_surface.h"
#include "platform/gfx/surface.h"
#include "platform/power/power_profile.h"
#include "platform/sys/clocks.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/fake_opener.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/planted_locks.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/virtual_keys.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The units on the bus, each in use as listed or while a program holds its claim, as a scan of
// the bus finds them.
std::vector<FOUND_DEVICE> attached;
int scans = 0;
std::vector<FOUND_DEVICE> fake_scan()
{
    ++scans;
    std::vector<FOUND_DEVICE> found = attached;
    for (FOUND_DEVICE& unit : found)
        unit.in_use = unit.in_use || device_claimed(device_claim_name(unit.entry));
    return found;
}
// A scan of the bus that the test holds until it lets the scan land.
std::atomic<bool> scan_held{false};
std::vector<FOUND_DEVICE> held_scan()
{
    while (scan_held.load())
        std::this_thread::yield();
    return fake_scan();
}
int64_t fake_now = 0;
int64_t fake_ms() { return fake_now; }

constexpr const char* FREE_UNIT = "Brisvale 77300A (58526 447544)";
constexpr const char* MODULE_UNIT = "Brisvale 77300A (58526 447545 IR)";

// A unit's serial that no other process on the machine claims (claims are system-wide), and its
// list text.
std::string own_serial(int unit) { return std::to_string(getpid()) + "." + std::to_string(unit); }
std::string own_unit(int unit) { return "Brisvale 77300A (" + own_serial(unit) + ")"; }
std::string in_use(const std::string& text) { return text + " (In use)"; }

// A claim on a unit, as another program's run holds it.
std::unique_ptr<INSTANCE_LOCK> held_by_another_run(const std::string& serial)
{
    CLAIM_RESULT result;
    auto claim = claim_device(serial, result);
    EXPECT_EQ(result, CLAIM_RESULT::HELD);
    return claim;
}

// The option store as its file would hold it.
std::string store_text(KVBASE& store)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string name = "calvaro-options-" + std::to_string(getpid()) + ".ini";
    EXPECT_TRUE(store.save_file((folder.string() + "/").c_str(), name.c_str(), false));
    std::ifstream in(folder / name, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(folder / name);
    return text;
}

class AcqDialog : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        attached = {{FREE_UNIT, false}};
        calvaro_device_scan = fake_scan;
        prepare_acq_option_texts(false);
        fake_now = 1000;
        previous_clock = set_clock_sources({fake_ms, nullptr, nullptr});
        ui_test_manual_timers(monotonic_ms);
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
    }
    void TearDown() override
    {
        ui::set_key_state_source(nullptr);
        set_clock_sources(previous_clock);
        UiTest::TearDown();
    }

    // Runs the dialog; the body drives it and must end it. Returns the dialog's answer.
    int run(const std::function<void(UiDialog*, ModalUnderTest&)>& body)
    {
        ui_test_expect_modal([&](ModalUnderTest& m) { body(m.dialog(), m); });
        return show_acquisition_dialog(*context, nullptr);
    }
    static void tick()
    {
        fake_now += ACQ_DIALOG_TICK_MS;
        ui_test_fire_due_timers();
    }
    // Ticks for the milliseconds given, each tick's device scan (if it started one) done before
    // the next.
    void ticks_for(int64_t ms)
    {
        for (const int64_t end = fake_now + ms; fake_now < end;) {
            tick();
            ASSERT_TRUE(wait_until([&] { return context->live_thread_active.load() == 0; }));
        }
    }
    std::string option(const char* name) { return context->option_store.find(name)->str(); }

    std::unique_ptr<ACQ_CONTEXT> context;
    CLOCK_SOURCES previous_clock{};
};

bool enabled(UiDialog* d, int id) { return dialog_is_enabled(d, id); }

TEST_F(AcqDialog, InstrumentStatesDecideWhatCanBeUsed)
{
    struct ROW {
        const char* name;
        std::vector<FOUND_DEVICE> units;
        const char* shown;
        bool start, measure, module_button;
    };
    const ROW rows[] = {
        {"none", {}, "(Brisvale 77300A not detected)", false, false, false},
        {"free", {{FREE_UNIT, false}}, FREE_UNIT, true, true, false},
        {"in use", {{FREE_UNIT, true}}, "Brisvale 77300A (58526 447544) (In use)", false, false, false},
        {"with module", {{MODULE_UNIT, false}}, MODULE_UNIT, true, true, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        attached = row.units;
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
        run([&](UiDialog* d, ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Acquire data from Brisvale 77300A");
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), row.shown);
            EXPECT_EQ(enabled(d, id_ok), row.start);
            for (int id : {IDC_TRACE, IDC_MEASURE_STABILITY, IDC_ROLE, IDC_DURATION, IDC_SAVE_SCRIPT, IDC_CH_LABEL})
                EXPECT_EQ(enabled(d, id), row.measure) << id;
            EXPECT_EQ(enabled(d, IDC_INTREF), row.module_button);
            EXPECT_TRUE(enabled(d, IDC_DEVICE));
            EXPECT_FALSE(enabled(d, IDC_DEBUG_BUTTON));   // no debug flag
            m.press(id_cancel);
        });
    }
}

TEST_F(AcqDialog, ModuleButtonOfAnInUseUnitAsksForTheRunningMeasurementsModule)
{
    attached = {{MODULE_UNIT, true}};
    EXPECT_EQ(run([](UiDialog* d, ModalUnderTest& m) {
                  EXPECT_FALSE(enabled(d, id_ok));
                  EXPECT_TRUE(m.press(IDC_INTREF));
              }),
              ACQ_DIALOG_MODULE_OF_RUN);
}

TEST_F(AcqDialog, AnArrivingInstrumentIsListedOnALaterTick)
{
    attached = {};
    ACQ_DIALOG acquisition(*context);
    ui_test_expect_modal([&](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), "(Brisvale 77300A not detected)");
        attached = {{FREE_UNIT, false}};
        ACQ_DIALOG other(*context);
        // Notices come from the USB layer's thread; only the open dialog's own count.
        std::thread usb_thread([&] {
            acq_dialog_device_notice(&other, 0x8000);
            acq_dialog_device_notice(&acquisition, 0x1234);
        });
        usb_thread.join();
        ui_run_pending_calls();
        tick();
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), "(Brisvale 77300A not detected)");
        std::thread arrival([&] { acq_dialog_device_notice(&acquisition, 0x8000); });
        arrival.join();
        ui_run_pending_calls();
        while (context->live_thread_active.load() > 0)
            std::this_thread::yield();
        tick();
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), FREE_UNIT);
        EXPECT_TRUE(enabled(d, id_ok));
        m.press(id_cancel);
    });
    EXPECT_EQ(acquisition.run(nullptr), ACQ_DIALOG_CANCELLED);
}

// A unit the bus finds held while no claim on it shows (a program of another account holds it):
// the dialog scans again every second, and offers the unit within a second of its release.
TEST_F(AcqDialog, AUnitHeldWithoutAVisibleClaimIsOfferedAgainSoonAfterItsRunLetsItGo)
{
    attached = {{FREE_UNIT, true}};
    run([&](UiDialog* d, ModalUnderTest& m) {
        const int scanned = scans;
        bool marked = true;
        for (int64_t shown = 0; marked && shown < 3 * IN_USE_REFRESH_MS; shown += ACQ_DIALOG_TICK_MS) {
            ticks_for(ACQ_DIALOG_TICK_MS);
            marked = dialog_text(d, IDC_DEVICE) == "Brisvale 77300A (58526 447544) (In use)" && !enabled(d, id_ok);
        }
        EXPECT_TRUE(marked);
        EXPECT_EQ(scans, scanned + 3);
        attached = {{FREE_UNIT, false}};
        ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), FREE_UNIT);
        EXPECT_TRUE(enabled(d, id_ok));
        m.press(id_cancel);
    });
}

// The in-use marks follow the programs' claims every second without a scan of the bus, whatever
// the list shows; a claim let go asks for one scan. A Start on a unit taken since the last look
// keeps the dialog open and says why.
TEST_F(AcqDialog, AUnitTakenWhileTheDialogIsOpenIsMarkedAndItsStartRefused)
{
    attached = {{own_unit(1), false}};
    run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), own_unit(1));
        EXPECT_TRUE(enabled(d, id_ok));
        const int scanned = scans;
        auto claim = held_by_another_run(own_serial(1));
        ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), in_use(own_unit(1)));
        EXPECT_FALSE(enabled(d, id_ok));
        ticks_for(30 * IN_USE_REFRESH_MS);
        EXPECT_EQ(scans, scanned);   // a held unit is never asked
        claim.reset();
        ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), own_unit(1));
        EXPECT_TRUE(enabled(d, id_ok));
        EXPECT_EQ(scans, scanned + 1);

        claim = held_by_another_run(own_serial(1));
        std::string refusal;
        ui_test_expect_modal([&](ModalUnderTest& box) {
            EXPECT_EQ(box.title(), "Error");
            refusal = box.text();
            box.press(id_ok);
        });
        EXPECT_TRUE(m.press(id_ok));
        EXPECT_EQ(refusal, "77300A " + own_serial(1) + " is already in use");
        tick();
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), in_use(own_unit(1)));
        EXPECT_FALSE(enabled(d, id_ok));
        m.press(id_cancel);
    });
}

// A unit listed while no claim can be made for it, for what stands in the lock folder's place or at
// its claim file: its Start keeps the dialog open, and a box says why, naming the folder or the file.
TEST_F(AcqDialog, AStartOnAUnitThatNoClaimCanBeMadeForSaysWhy)
{
    attached = {{own_unit(3), false}};
    // What the box said; a dialog that took the Start ends, and the next window is cancelled.
    std::string said;
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "varnex-claim-" + own_serial(3) + ".lock");
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
        said.clear();
        run([&](UiDialog* d, ModalUnderTest& m) {
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), own_unit(3));
            ui_test_expect_modal([&](ModalUnderTest& box) {
                said = box.title() == "Error" ? box.text() : "(a window: " + box.title() + ")";
                box.cancel();
            });
            EXPECT_TRUE(planted.returns_in_time([&] { EXPECT_TRUE(m.press(id_ok)); }));
            ASSERT_EQ(said, planted.refusal());
            m.press(id_cancel);
        });
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// A Start on a unit taken while a scan of the bus runs is refused, and leaves the list to the scan:
// the marks are taken from the claims only while no scan runs, as every tick takes them, so a scan
// that lands meanwhile is not undone by marks merged back after it.
TEST_F(AcqDialog, AUnitTakenDuringAScanIsRefusedWithoutUndoingTheScan)
{
    attached = {{own_unit(1), false}};
    ACQ_DIALOG acquisition(*context);
    struct SCAN_LET_GO {
        ~SCAN_LET_GO()
        {
            scan_held = false;
            in_use_marks_before_merge = nullptr;
        }
    } let_go;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), own_unit(1));
        // A second unit arrives; the scan for it runs until the test lets it land.
        attached = {{own_unit(1), false}, {own_unit(2), false}};
        scan_held = true;
        calvaro_device_scan = held_scan;
        std::thread([&] { acq_dialog_device_notice(&acquisition, 0x8000); }).join();
        ui_run_pending_calls();
        ASSERT_GT(context->live_thread_active.load(), 0);
        auto claim = held_by_another_run(own_serial(1));
        // Marks copied from the list before the scan lands are merged back only after it.
        in_use_marks_before_merge = [&] {
            scan_held = false;
            EXPECT_TRUE(wait_until([&] { return context->live_thread_active.load() == 0; }));
        };
        std::string refusal;
        ui_test_expect_modal([&](ModalUnderTest& box) {
            refusal = box.text();
            box.press(id_ok);
        });
        EXPECT_TRUE(m.press(id_ok));
        EXPECT_EQ(refusal, "77300A " + own_serial(1) + " is already in use");
        scan_held = false;
        ASSERT_TRUE(wait_until([&] { return context->live_thread_active.load() == 0; }));
        ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
        std::vector<std::string> listed;
        for (const DEVICE_LIST_ENTRY& entry : context->device_list_copy())
            if (entry.name[0] != '\0')
                listed.push_back(device_list_text(entry));
        EXPECT_EQ(listed, (std::vector<std::string>{in_use(own_unit(1)), own_unit(2)}));
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), in_use(own_unit(1)));   // the pick stays, marked
        EXPECT_FALSE(enabled(d, id_ok));
        m.press(id_cancel);
    });
    EXPECT_EQ(acquisition.run(nullptr), ACQ_DIALOG_CANCELLED);
}

// The unit the user picked stays picked while another program takes it or lets it go, and Start
// follows its mark; the configured unit wins only over a first fill.
TEST_F(AcqDialog, ThePickedUnitStaysPickedWhileItIsTakenAndLetGo)
{
    for (const bool held_at_open : {true, false}) {
        SCOPED_TRACE(held_at_open ? "picked while held" : "taken after the pick");
        attached = {{own_unit(1), false}, {own_unit(2), false}};
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
        context->option_store.put("Device ID", own_serial(1).c_str());
        auto claim = held_at_open ? held_by_another_run(own_serial(1)) : nullptr;
        const std::string picked = own_unit(held_at_open ? 1 : 2);
        run([&](UiDialog* d, ModalUnderTest& m) {
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), held_at_open ? own_unit(2) : own_unit(1));
            const int index = dialog_selection(d, IDC_DEVICE) == 0 ? 1 : 0;
            ASSERT_TRUE(ui_test_choose(d, IDC_DEVICE, index));
            tick();
            EXPECT_EQ(option("Device ID"), held_at_open ? own_serial(1) : own_serial(2));
            if (!held_at_open)
                claim = held_by_another_run(own_serial(2));
            ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), in_use(picked));
            EXPECT_FALSE(enabled(d, id_ok));
            claim.reset();
            ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), picked);
            EXPECT_TRUE(enabled(d, id_ok));
            m.press(id_cancel);
        });
    }
}

// With the configured unit held, the dialog chooses a free one and keeps it when the held one is
// let go; Cancel leaves the options as they were, whether the configured unit was held or free
// and whatever the user changed.
TEST_F(AcqDialog, CancelLeavesTheOptionsAsTheyWere)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "configured unit held" : "configured unit free");
        attached = {{own_unit(1), false}, {own_unit(2), false}};
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
        context->option_store.put("Device ID", own_serial(1).c_str());
        context->option_store.put("Options", "");
        context->option_store.put("Trace", "as stored");
        const std::string before = store_text(context->option_store);
        auto claim = held ? held_by_another_run(own_serial(1)) : nullptr;
        run([&](UiDialog* d, ModalUnderTest& m) {
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), held ? own_unit(2) : own_unit(1));
            EXPECT_EQ(option("Device ID"), held ? own_serial(2) : own_serial(1));
            claim.reset();
            ticks_for(IN_USE_REFRESH_MS + ACQ_DIALOG_TICK_MS);
            EXPECT_EQ(dialog_text(d, IDC_DEVICE), held ? own_unit(2) : own_unit(1));
            dialog_set_text(d, IDC_TRACE, "edited");
            m.press(IDC_SAVE_SCRIPT);
            m.press(IDC_RESTORE_DEFAULTS);
            m.press(id_cancel);
        });
        EXPECT_EQ(store_text(context->option_store), before);
        EXPECT_EQ(option("Device ID"), own_serial(1));
    }
}

TEST_F(AcqDialog, RolePresetsSetTheRowsAndManualRowsComeBack)
{
    // Stability and noise reference combos, and enabled rows, typed from the role table.
    struct PRESET {
        int role;
        std::vector<int> stability, noise;
        std::vector<int> enabled;
    };
    const PRESET presets[] = {
        {1, {0, 1, 0, 3}, {0, 1, 0, 1}, {1, 1, 1, 1}}, {2, {0, 1, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}},
        {3, {0, 1, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}}, {4, {0, 1, 0, 0}, {0, 1, 2, 3}, {1, 0, 1, 1}},
        {5, {0, 0, 0, 0}, {0, 1, 2, 3}, {1, 1, 1, 1}}, {6, {1, 2, 0, 3}, {0, 1, 0, 1}, {1, 1, 1, 1}},
        {7, {0, 1, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}},
    };
    context->option_store.put("$role_override", "1");
    context->option_store.put("Role", "0");
    run([&](UiDialog* d, ModalUnderTest& m) {
        // The manual role: every row field is the user's.
        EXPECT_TRUE(enabled(d, IDC_CH_ENABLE));
        EXPECT_TRUE(enabled(d, IDC_CH_SREF + 1));
        dialog_set_check(d, IDC_CH_ENABLE + 3, 0);
        dialog_set_selection(d, IDC_CH_SREF + 2, 3);
        dialog_set_selection(d, IDC_CH_MODE + 1, 2);
        dialog_set_text(d, IDC_CH_FSPEC + 1, "12.5");
        for (const PRESET& p : presets) {
            SCOPED_TRACE(p.role);
            dialog_set_selection(d, IDC_ROLE, p.role);
            tick();
            for (int n = 0; n < 4; ++n) {
                EXPECT_EQ(dialog_selection(d, IDC_CH_SREF + n), p.stability[static_cast<size_t>(n)]) << n;
                EXPECT_EQ(dialog_selection(d, IDC_CH_NREF + n), p.noise[static_cast<size_t>(n)]) << n;
                EXPECT_EQ(dialog_check(d, IDC_CH_ENABLE + n), p.enabled[static_cast<size_t>(n)]) << n;
                EXPECT_EQ(dialog_selection(d, IDC_CH_MODE + n), 0);
                EXPECT_EQ(dialog_text(d, IDC_CH_ROUNDING + n), "0.1");
                EXPECT_FALSE(enabled(d, IDC_CH_ENABLE + n));   // presets grey the rows out
            }
            // Roles 4 and 5 make no noise measurement.
            EXPECT_EQ(enabled(d, IDC_MEASURE_PM), p.role != 4 && p.role != 5);
        }
        dialog_set_selection(d, IDC_ROLE, 0);
        tick();
        EXPECT_EQ(dialog_check(d, IDC_CH_ENABLE + 3), 0);
        EXPECT_EQ(dialog_selection(d, IDC_CH_SREF + 2), 3);
        EXPECT_EQ(dialog_selection(d, IDC_CH_MODE + 1), 2);
        EXPECT_EQ(dialog_text(d, IDC_CH_FSPEC + 1), "12.5");
        // "Specify" shows the frequency field, hides the rounding field.
        EXPECT_TRUE(dialog_is_visible(d, IDC_CH_FSPEC + 1));
        EXPECT_FALSE(dialog_is_visible(d, IDC_CH_ROUNDING + 1));
        EXPECT_TRUE(dialog_is_visible(d, IDC_CH_MHZ + 1));
        dialog_set_selection(d, IDC_CH_MODE + 1, 1);   // "Equal to reference": both hidden
        tick();
        EXPECT_FALSE(dialog_is_visible(d, IDC_CH_FSPEC + 1));
        EXPECT_FALSE(dialog_is_visible(d, IDC_CH_ROUNDING + 1));
        EXPECT_FALSE(dialog_is_visible(d, IDC_CH_MHZ + 1));
        // Leaving the manual role kept its rows in the options.
        EXPECT_EQ(option("$CH3_SREF"), "3");
        EXPECT_EQ(option("$CH4_EN"), "False");
        m.press(id_cancel);
    });
}

TEST_F(AcqDialog, RoleOverrideSwitchesRoleOneToTwoOnceUntilRestoreDefaults)
{
    context->option_store.put("Overlapped", "True");
    context->option_store.put("Power plan", "2");
    context->option_store.put("Trace", "kept?");
    run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_EQ(dialog_selection(d, IDC_ROLE), 2);
        EXPECT_EQ(option("$role_override"), "1");
        dialog_set_selection(d, IDC_ROLE, 1);
        tick();
        tick();
        EXPECT_EQ(dialog_selection(d, IDC_ROLE), 1);
        EXPECT_TRUE(m.press(IDC_RESTORE_DEFAULTS));
        EXPECT_EQ(dialog_selection(d, IDC_ROLE), 2);   // the default role 1, overridden again
        EXPECT_EQ(option("$role_override"), "1");
        EXPECT_EQ(dialog_text(d, IDC_TRACE), "");
        EXPECT_EQ(option("Overlapped"), "True");
        EXPECT_EQ(option("Power plan"), "2");
        EXPECT_EQ(dialog_text(d, IDC_DEVICE), FREE_UNIT);
        EXPECT_EQ(option("Device ID"), "58526");
        m.press(id_cancel);
    });
}

TEST_F(AcqDialog, RunUntilWithoutStabilityAndConvertersSwitchTheirFields)
{
    run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_TRUE(enabled(d, IDC_RATE));
        m.press(IDC_MEASURE_STABILITY);   // off
        dialog_set_selection(d, IDC_STOP_CONDITION, 1);
        tick();
        EXPECT_FALSE(enabled(d, IDC_RATE));
        EXPECT_FALSE(enabled(d, IDC_DURATION));
        EXPECT_FALSE(enabled(d, IDC_DURATION_TYPE));
        EXPECT_TRUE(enabled(d, IDC_STOP_CONDITION));
        const std::pair<int, std::pair<bool, bool>> converters[] = {
            {0, {false, false}}, {1, {true, false}}, {2, {true, false}}, {3, {false, true}}};
        for (const auto& [index, fields] : converters) {
            dialog_set_selection(d, IDC_EXT_CONVERTER, index);
            tick();
            EXPECT_EQ(enabled(d, IDC_EXT_LO), fields.first) << index;
            EXPECT_EQ(enabled(d, IDC_EXT_LO_LABEL), fields.first) << index;
            EXPECT_EQ(enabled(d, IDC_EXT_N), fields.second) << index;
        }
        // Neither stability nor noise: nothing to start.
        m.press(IDC_MEASURE_PM);
        m.press(IDC_MEASURE_AM);
        tick();
        EXPECT_FALSE(enabled(d, id_ok));
        EXPECT_FALSE(enabled(d, IDC_EXT_CONVERTER));
        m.press(id_cancel);
    });
}

TEST_F(AcqDialog, DurationTypeStaysOneBasedInTheStore)
{
    context->option_store.put("Duration Type", "4");
    context->option_store.put("Measure PM Noise", "False");
    context->option_store.put("Measure AM Noise", "False");
    context->option_store.put("Duration", "1");
    const int answer = run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_EQ(dialog_text(d, IDC_DURATION_TYPE), "Days");
        EXPECT_EQ(option("Duration Type"), "4");   // the dialog's shift never reaches the store
        dialog_set_selection(d, IDC_DURATION_TYPE, 2);   // "Hours"
        m.press(IDC_SAVE_SCRIPT);
        EXPECT_EQ(option("Duration Type"), "3");
        // The options dialog validates the store as it is, and leaves it 1-based.
        ui_test_expect_modal([](ModalUnderTest& options) {
            EXPECT_EQ(options.title(), "Options and preferences");
            EXPECT_TRUE(options.press(id_ok));
        });
        m.press(IDC_MORE_OPTIONS);
        EXPECT_EQ(option("Duration Type"), "3");
        dialog_set_selection(d, IDC_DURATION_TYPE, 0);   // "Seconds"
        EXPECT_TRUE(m.press(id_ok));
    });
    EXPECT_EQ(answer, ACQ_DIALOG_START);
    EXPECT_EQ(option("Duration Type"), "1");
}

TEST_F(AcqDialog, ShiftOpensTheDebugOptions)
{
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([](ModalUnderTest& options) {
            EXPECT_EQ(options.title(), "Debug/development options");
            UiDialog* o = options.dialog();
            EXPECT_TRUE(dialog_has_control(o, 1293));
            EXPECT_FALSE(dialog_has_control(o, IDC_HELP_TITLE));
            acq_options_dialog_help(nullptr, o, id_ok);   // no help pane: nothing happens
            options.press(id_cancel);
        });
        m.press(IDC_MORE_OPTIONS);
        m.press(id_cancel);
    });
}

TEST_F(AcqDialog, HelpTitlesAndTheRolePane)
{
    const std::pair<int, const char*> titles[] = {
        {id_ok, "Start Measurement"},      {id_cancel, "Cancel"},
        {IDC_TRACE, "Caption"},            {IDC_DURATION_TYPE, "Duration"},
        {IDC_CH_LABEL + 2, "Source Labels"}, {IDC_NOTES, "Notes"},
        {IDC_EXT_N, "External Frequency Conversion"}, {IDC_EXT_CONVERTER, "External Frequency Conversion"},
        {IDC_RESTORE_DEFAULTS, "Restore Defaults"}, {IDC_SAVE_SCRIPT, "Save Script"},
        {IDC_MORE_OPTIONS, "Additional Options"}, {IDC_STOP_CONDITION, "Run Until"},
        {IDC_RATE, "Measurement Bandwidth and Rate"}, {IDC_MEASURE_STABILITY, "Stability Measurements"},
        {IDC_MEASURE_PM, "Phase Noise Measurement"}, {IDC_MEASURE_AM, "AM Noise Measurement"},
        {IDC_DEVICE, "Available Devices"}, {IDC_CH_ENABLE + 3, "Channel Enabled"},
        {IDC_CH_MODE, "Frequency Measurement"}, {IDC_CH_ROUNDING + 1, "Frequency Measurement"},
        {IDC_CH_FSPEC + 3, "Frequency Measurement"}, {IDC_CH_SREF + 1, "Stability Reference"},
        {IDC_CH_NREF + 2, "Noise Reference"}, {IDC_INTREF, "Internal Reference"},
    };
    run([&](UiDialog* d, ModalUnderTest& m) {
        for (const auto& [id, title] : titles) {
            acq_dialog_help(nullptr, d, id);
            EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), title) << id;
        }
        acq_dialog_help(nullptr, d, IDC_NOTES);
        const std::string notes = dialog_text(d, IDC_HELP_TEXT);
        EXPECT_TRUE(notes.ends_with("Up to 1023 characters may be entered in this field.")) << notes;
        acq_dialog_help(nullptr, d, IDC_HEAD_LABEL);   // unlisted: the pane stays
        EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), "Notes");

        // The role list dropped down turns any report into the role pane.
        dialog_set_selection(d, IDC_ROLE, 7);
        dialog_drop_down(d, IDC_ROLE, true);
        acq_dialog_help(nullptr, d, IDC_TRACE);
        EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), "Measure single DUT with cross ADEV statistics");
        EXPECT_FALSE(dialog_is_visible(d, IDC_HELP_TEXT));
        EXPECT_TRUE(dialog_is_visible(d, IDC_ROLE_TEXT_1));
        for (int diagram = IDC_DIAGRAM_FIRST; diagram <= IDC_DIAGRAM_LAST; ++diagram)
            EXPECT_EQ(dialog_is_visible(d, diagram), diagram == 201) << diagram;
        // The picture shows the role's diagram at the control's size.
        const auto shown = ui_test_grab(d, 201);
        ControlRect rect;
        if (shown && dialog_control_rect(d, 201, &rect)) {
            auto expected = gfx::make_image_surface(rect.width, rect.height);
            paint_role_diagram(201, *expected);
            EXPECT_EQ(shown->width(), rect.width);
            EXPECT_EQ(shown->pixel(rect.width / 2, rect.height / 2), expected->pixel(rect.width / 2, rect.height / 2));
        } else {
            ADD_FAILURE() << "diagram 201 not grabbed";
        }
        dialog_drop_down(d, IDC_ROLE, false);
        for (int role = 0; role < 8; ++role) {
            dialog_set_selection(d, IDC_ROLE, role);
            acq_dialog_help(nullptr, d, IDC_ROLE);
            EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), dialog_item_text(d, IDC_ROLE, role));
            EXPECT_TRUE(dialog_is_visible(d, role_help(role)->diagram));
        }
        // Back on another control: general help, every diagram hidden again.
        acq_dialog_help(nullptr, d, IDC_TRACE);
        EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), "Caption");
        EXPECT_TRUE(dialog_is_visible(d, IDC_HELP_TEXT));
        EXPECT_FALSE(dialog_is_visible(d, IDC_ROLE_TEXT_2));
        for (int diagram = IDC_DIAGRAM_FIRST; diagram <= IDC_DIAGRAM_LAST; ++diagram)
            EXPECT_FALSE(dialog_is_visible(d, diagram)) << diagram;
        m.press(id_cancel);
    });
    EXPECT_EQ(role_help(8), nullptr);
}

TEST_F(AcqDialog, HoverHelpFollowsTheFocusOnTheDialogsTimer)
{
    run([&](UiDialog* d, ModalUnderTest& m) {
        ui_test_activate(d);
        dialog_set_focus(d, IDC_RATE);
        tick();
        EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), "Measurement Bandwidth and Rate");
        dialog_set_focus(d, IDC_ROLE);
        tick();
        EXPECT_TRUE(dialog_is_visible(d, IDC_ROLE_TEXT_1));
        m.press(id_cancel);
    });
}

TEST_F(AcqDialog, OptionsDialogHelpAndEnables)
{
    const std::pair<int, const char*> titles[] = {
        {id_ok, "Accept changes"},       {id_cancel, "Discard changes"},      {IDC_FFT_WINDOW, "FFT Window"},
        {IDC_ADC_CLOCK, "ADC Clock Frequency"}, {IDC_AUTO_CLOCK, "ADC Clock Frequency"},
        {1012, "Decimation"},            {1033, "Noise Graph Properties"}, {1063, "Noise Graph Properties"},
        {IDC_EDIT_SEGMENTS, "Edit Segment Table"}, {IDC_SELECT_TABLE, "Select Segment Table"},
        {1037, "Additional PN Gain"},    {1038, "Additional AM Gain"},   {IDC_UPDATE_FIRMWARE, "Update Firmware"},
        {1042, "Bin Density"},           {1043, "Bin Threshold"},        {1044, "Trace History"},
        {1052, "Dither Level"},          {1058, "Overlapped Acquisition"}, {1060, "Cancel Common-Mode Drift"},
        {1061, "Attenuate Instrument Spurs"}, {1062, "Minimum Spur Offset"}, {1066, "Output Decimation"},
        {1081, "Cross Spectrum Estimator"}, {1086, "REF Splitter"},      {1087, "DUT Splitter"},
        {1280, "Stability Graph Properties"}, {IDC_SYSTEM_POWER, "System Power Plan"},
        {1290, "Perform Cross ADEV Measurements when Possible"},
        {1292, "Secondary Plots for Cross ADEV Measurements"},
    };
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& options) {
            UiDialog* o = options.dialog();
            for (const auto& [id, title] : titles) {
                acq_options_dialog_help(nullptr, o, id);
                EXPECT_EQ(dialog_text(o, IDC_HELP_TITLE), title) << id;
            }
            acq_options_dialog_help(nullptr, o, IDC_SPUR_THRESHOLD);
            const std::string spur = dialog_text(o, IDC_HELP_TEXT);
            EXPECT_TRUE(spur.ends_with("The default spur-detection threshold is 6.0 dB.")) << spur;
            acq_options_dialog_help(nullptr, o, IDC_WARNINGS_AS_ERRORS);
            EXPECT_NE(dialog_text(o, IDC_HELP_TEXT).find("more than 5000 Hz"), std::string::npos);
            EXPECT_NE(dialog_text(o, IDC_HELP_TEXT).find("+/- 3.0 dB"), std::string::npos);

            EXPECT_EQ(dialog_text(o, IDC_SYSTEM_POWER), "Default");
            EXPECT_EQ(dialog_item_count(o, IDC_SYSTEM_POWER), 4);
            // "Auto clock" on: the clock field off; limits follow automatic expansion.
            EXPECT_EQ(dialog_check(o, IDC_AUTO_CLOCK), 1);
            EXPECT_FALSE(dialog_is_enabled(o, IDC_ADC_CLOCK));
            EXPECT_FALSE(dialog_is_enabled(o, IDC_MIN_SIGMA));
            EXPECT_FALSE(dialog_is_enabled(o, IDC_LIMIT_LABEL_LAST));
            options.press(IDC_AUTO_CLOCK);
            options.press(IDC_AUTOSCALE_DEVIATION);
            fake_now += 100;
            ui_test_fire_due_timers();
            EXPECT_TRUE(dialog_is_enabled(o, IDC_ADC_CLOCK));
            EXPECT_TRUE(dialog_is_enabled(o, IDC_ADC_CLOCK_UNIT));
            EXPECT_TRUE(dialog_is_enabled(o, IDC_MAX_TAU));
            EXPECT_TRUE(dialog_is_enabled(o, IDC_LIMIT_LABEL_FIRST));
            options.press(id_cancel);
        });
        m.press(IDC_MORE_OPTIONS);
        m.press(id_cancel);
    });
    EXPECT_EQ(option("Auto Clock"), "True");   // cancelled: nothing stored
}

std::vector<std::string> updates;
bool record_instrument(ACQ_CONTEXT&, UiDialog*, const char* path)
{
    updates.push_back(std::string("instrument ") + path);
    return true;
}
bool record_module(ACQ_CONTEXT&, UiDialog*, const char* path)
{
    updates.push_back(std::string("module ") + path);
    return true;
}

TEST_F(AcqDialog, FirmwareFilesAreRoutedByName)
{
    const CALVARO_FIRMWARE_UPDATE bound_instrument = calvaro_update_instrument_firmware;
    const CALVARO_FIRMWARE_UPDATE bound_module = calvaro_update_intref_firmware;
    calvaro_update_instrument_firmware = record_instrument;
    calvaro_update_intref_firmware = record_module;
    updates.clear();
    run([&](UiDialog* d, ModalUnderTest& m) {
        for (const char* path : {"/f/77300a_OPTION_ir_2.hex", "/f/77300A.bit", "/f/x77300a.fx2"})
            EXPECT_TRUE(route_firmware_file(*context, d, path));
        ui_test_expect_modal([](ModalUnderTest& box) {
            EXPECT_EQ(box.title(), "Error");
            EXPECT_EQ(box.text(), "File '/f/other.bit' does not appear to contain 77300A-compatible firmware");
            box.press(id_ok);
        });
        EXPECT_TRUE(route_firmware_file(*context, d, "/f/other.bit"));
        m.press(id_cancel);
    });
    calvaro_update_instrument_firmware = bound_instrument;
    calvaro_update_intref_firmware = bound_module;
    const std::vector<std::string> expected = {"module /f/77300a_OPTION_ir_2.hex", "instrument /f/77300A.bit",
                                               "instrument /f/x77300a.fx2"};
    EXPECT_EQ(updates, expected);
}

// The bound updates ask first; a No leaves the dialog going on untouched, a Yes runs the update
// flow, whose refusal shows and (for an unreachable unit or module) closes the dialog.
TEST_F(AcqDialog, BoundFirmwareUpdatesAskThenRunTheirFlow)
{
    context->option_store.put("Device ID", "58526");
    struct ROW {
        const char* path;
        const char* duration;
        std::string refusal;
    };
    const ROW rows[] = {
        {"/f/77300A.bit", "three to five minutes", "Couldn't connect to Brisvale 77300A 58526 -- check USB connection"},
        {"/f/77300A_option_IR.hex", "30-60 seconds", "Unable to connect to 58526 internal reference module"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.path);
        for (const int choice : {id_no, id_yes}) {
            bool result = false;
            std::string refusal;
            run([&](UiDialog* d, ModalUnderTest& m) {
                ui_test_expect_modal([&](ModalUnderTest& box) {
                    EXPECT_EQ(box.title(), "Warning");
                    EXPECT_NE(box.text().find(std::string("This operation may take ") + row.duration), std::string::npos);
                    box.press(choice);
                });
                if (choice == id_yes)
                    ui_test_expect_modal([&](ModalUnderTest& box) {
                        EXPECT_EQ(box.title(), "Error");
                        refusal = box.text();
                        box.press(id_ok);
                    });
                result = route_firmware_file(*context, d, row.path);
                m.press(id_cancel);
            });
            EXPECT_EQ(result, choice == id_no);
            EXPECT_EQ(refusal, choice == id_yes ? row.refusal : "");
        }
    }
}

// "Update firmware..." offers the files by kind; an update that fails shows the failing step's
// box, then its own.
TEST_F(AcqDialog, TheFirmwareChooserAndAFailedUpdatesBoxes)
{
    int filters = 0;
    std::string title;
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& options) {
            ui_test_expect_modal([&](ModalUnderTest& chooser) {
                title = chooser.title();
                while (chooser.select_filter(filters))
                    ++filters;
                chooser.cancel();
            });
            options.press(IDC_UPDATE_FIRMWARE);
            options.press(id_cancel);
        });
        m.press(IDC_MORE_OPTIONS);
        m.press(id_cancel);
    });
    EXPECT_EQ(title, "Update Brisvale 77300A device or option firmware");
    EXPECT_EQ(filters, 4);   // all files, FPGA, USB and option firmware

    UNIT unit("58710.400021");
    attached = {{"Brisvale 77300A (58710.400021)", false}};
    const std::string empty_image =
        (std::filesystem::temp_directory_path() / ("77300A-" + std::to_string(getpid()) + ".bit")).string();
    std::ofstream{empty_image};
    std::vector<std::string> boxes;
    run([&](UiDialog* d, ModalUnderTest& m) {
        for (int i = 0; i < 3; ++i)
            ui_test_expect_modal([&boxes, i](ModalUnderTest& box) {
                boxes.push_back(box.title() + "|" + box.text().substr(0, 40));
                box.press(i == 0 ? id_yes : id_ok);
            });
        route_firmware_file(*context, d, empty_image.c_str());
        m.press(id_cancel);
    });
    std::filesystem::remove(empty_image);
    const std::vector<std::string> expected = {"Warning|This operation may take three to five mi",
                                               "Error|FLASH_program_file() failed", "Error|FPGA firmware update failed!"};
    EXPECT_EQ(boxes, expected);
}

// "System power" names the profile the system has active as its first entry.
TEST_F(AcqDialog, SystemPowerShowsTheActiveProfile)
{
    FAKE_POWER_BUS bus;
    set_power_profile_bus(&bus);
    const std::pair<bool, const char*> cases[] = {{false, "Default"},
                                                  {true, "Default (Power saver)"}};
    for (const auto& [daemon, entry] : cases) {
        bus.daemon = daemon;
        bus.active_profile = "power-saver";
        run([&](UiDialog*, ModalUnderTest& m) {
            ui_test_expect_modal([&](ModalUnderTest& options) {
                EXPECT_EQ(dialog_item_text(options.dialog(), IDC_SYSTEM_POWER, 0), entry);
                options.press(id_cancel);
            });
            m.press(IDC_MORE_OPTIONS);
            m.press(id_cancel);
        });
    }
    set_power_profile_bus(nullptr);
}

}  // namespace

namespace {

// Many openings and closings, with the options dialog and device notices in between, leave
// nothing behind (run under AddressSanitizer by the test script).
TEST_F(AcqDialog, DialogCyclesLeaveNothingBehind)
{
    for (int cycle = 0; cycle < 100; ++cycle) {
        ACQ_DIALOG acquisition(*context);
        ui_test_expect_modal([&](ModalUnderTest& m) {
            tick();
            acq_dialog_device_notice(&acquisition, 0x8004);
            ui_test_expect_modal([](ModalUnderTest& options) { options.press(id_cancel); });
            EXPECT_EQ(dialog_text(m.dialog(), IDC_DEVICE), FREE_UNIT);   // listed again by every dialog
            EXPECT_TRUE(m.press(IDC_MORE_OPTIONS)) << cycle;
            m.press(cycle % 2 ? id_cancel : IDC_RESTORE_DEFAULTS);
            if (cycle % 2 == 0)
                m.press(id_cancel);
        });
        EXPECT_EQ(acquisition.run(nullptr), ACQ_DIALOG_CANCELLED);
        ui_run_pending_calls();   // a notice posted for a dialog that has gone does nothing
    }
}

}  // namespace

namespace {

// "Select table..." copies the chosen table over the current one after asking, refuses the
// current table itself (by canonical path), and "Edit segments" opens the current table.
TEST_F(AcqDialog, SegmentTableIsChosenAndCopiedSafely)
{
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("calvaro-docs-" + std::to_string(getpid()));
    std::filesystem::create_directories(docs / "Segment tables");
    std::ofstream(docs / "Segment tables" / "CURRENT_77300A_PN.TXT") << "current\n";
    std::ofstream(docs / "Segment tables" / "DEFAULT_77300A_PN.TXT") << "default\n";
    set_documents_folder((docs.string() + "/").c_str());
    const std::string current = current_segment_table_path();
    EXPECT_EQ(current, (docs / "Segment tables" / "CURRENT_77300A_PN.TXT").string());
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& options) {
            // The current table named another way is still the current table.
            ui_test_expect_modal([&](ModalUnderTest& chooser) {
                EXPECT_EQ(chooser.title(), "Select segment table");
                chooser.choose((docs / "Segment tables" / ".." / "Segment tables" / "CURRENT_77300A_PN.TXT").string());
            });
            std::string text;
            ui_test_expect_modal([&](ModalUnderTest& box) {
                text = box.text();
                box.press(id_ok);
            });
            options.press(IDC_SELECT_TABLE);
            EXPECT_NE(text.find("is the current segment table"), std::string::npos) << text;
            // Another table: asked, then copied.
            ui_test_expect_modal([&](ModalUnderTest& chooser) {
                chooser.choose((docs / "Segment tables" / "DEFAULT_77300A_PN.TXT").string());
            });
            ui_test_expect_modal([&](ModalUnderTest& box) {
                EXPECT_EQ(box.title(), "Confirm");
                EXPECT_EQ(box.text(), "Overwrite " + current + "?");
                box.press(id_no);
            });
            options.press(IDC_SELECT_TABLE);
            EXPECT_EQ(read(current), "current\n");
            ui_test_expect_modal([&](ModalUnderTest& chooser) {
                chooser.choose((docs / "Segment tables" / "DEFAULT_77300A_PN.TXT").string());
            });
            ui_test_expect_modal([&](ModalUnderTest& box) { box.press(id_yes); });
            options.press(IDC_SELECT_TABLE);
            EXPECT_EQ(read(current), "default\n");
            options.press(id_cancel);
        });
        m.press(IDC_MORE_OPTIONS);
        m.press(id_cancel);
    });
    set_documents_folder("");
    std::filesystem::remove_all(docs);
}

// "Edit segments" hands the current table to the desktop's opener as one argument; an opener that
// is missing, or that fails once it started, is a warning through the host that says so.
TEST_F(AcqDialog, EditSegmentsOpensTheCurrentTableOrSaysWhyTheOpenerDidNot)
{
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("calvaro docs \"" + std::to_string(getpid()) + "\"");
    std::filesystem::create_directories(docs / "Segment tables");
    std::ofstream(docs / "Segment tables" / "CURRENT_77300A_PN.TXT") << "current\n";
    set_documents_folder((docs.string() + "/").c_str());
    const std::string current = current_segment_table_path();
    const std::filesystem::path bin = docs / "bin";
    const std::filesystem::path seen = docs / "seen";
    const auto host_warning = calvaro_host.warning_printf;
    calvaro_host.warning_printf = record_printf;
    enum class OPENER { WORKS, FAILS, MISSING };
    for (const OPENER opener : {OPENER::WORKS, OPENER::FAILS, OPENER::MISSING}) {
        SCOPED_TRACE(static_cast<int>(opener));
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        if (opener != OPENER::MISSING)
            write_fake_opener(bin, "printf '%s' \"$1\" > '" + seen.string() + ".part' && mv '" + seen.string() +
                                       ".part' '" + seen.string() + "'" + (opener == OPENER::FAILS ? "\nexit 4" : ""));
        std::filesystem::remove(seen);
        const std::string rest = opener != OPENER::MISSING ? ":" + std::string(std::getenv("PATH")) : "";
        ScopedEnv search_path("PATH", (bin.string() + rest).c_str());
        recorded_printf.clear();
        run([&](UiDialog*, ModalUnderTest& m) {
            ui_test_expect_modal([&](ModalUnderTest& options) {
                testing::internal::CaptureStdout();
                options.press(IDC_EDIT_SEGMENTS);
                const std::string echoed = testing::internal::GetCapturedStdout();
                EXPECT_EQ(echoed.rfind("Win32Exec(\"" + current + "\")\n", 0), 0u) << echoed;
                options.press(id_cancel);
            });
            m.press(IDC_MORE_OPTIONS);
            m.press(id_cancel);
        });
        switch (opener) {
        case OPENER::WORKS: {
            ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(seen); }));
            std::ifstream in(seen);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), current);
            EXPECT_TRUE(recorded_printf.empty());
            break;
        }
        case OPENER::FAILS:
            EXPECT_TRUE(wait_until([] {
                ui_run_pending_calls();
                return !recorded_printf.empty();
            }));
            EXPECT_EQ(recorded_printf, std::vector<std::string>{"Cannot open " + current +
                                                              ": the desktop's opener xdg-open failed (exit status 4)"});
            break;
        case OPENER::MISSING:
            EXPECT_EQ(recorded_printf, std::vector<std::string>{"Cannot open " + current +
                                                              ": the desktop's opener xdg-open is not installed"});
            break;
        }
    }
    calvaro_host.warning_printf = host_warning;
    set_documents_folder("");
    std::filesystem::remove_all(docs);
}

// A chosen FIFO or folder is refused unread, named, and the current table stays as it was.
TEST_F(AcqDialog, AChosenFifoOrFolderIsNoSegmentTable)
{
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("calvaro-docs-" + std::to_string(getpid()));
    std::filesystem::create_directories(docs / "Segment tables");
    std::ofstream(docs / "Segment tables" / "CURRENT_77300A_PN.TXT") << "current\n";
    set_documents_folder((docs.string() + "/").c_str());
    const std::string current = current_segment_table_path();
    FifoGuard fifo("NARROW.TXT");
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& options) {
            for (const auto& [path, what] : fifo.refused_paths()) {
                ui_test_expect_modal([&](ModalUnderTest& chooser) { chooser.choose(path); });
                ui_test_expect_modal([&](ModalUnderTest& box) { box.press(id_yes); });
                std::string text;
                ui_test_expect_modal([&](ModalUnderTest& box) {
                    text = box.text();
                    box.press(id_ok);
                });
                EXPECT_TRUE(fifo.returns_in_time([&] { options.press(IDC_SELECT_TABLE); })) << path;
                EXPECT_EQ(text, "CopyFile() failed: " + path + ": " + what);
                std::ifstream in(current);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "current\n");
                ASSERT_EQ(ui_test_pending_handlers(), 0) << path << ": no error box";
            }
            options.press(id_cancel);
        });
        m.press(IDC_MORE_OPTIONS);
        m.press(id_cancel);
    });
    set_documents_folder("");
    std::filesystem::remove_all(docs);
}

}  // namespace
