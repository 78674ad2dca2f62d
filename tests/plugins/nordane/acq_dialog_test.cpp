// The acquisition dialog and its tab pages driven by control ID: which controls the chosen
// measurements enable, the device list, Restore Defaults, "Duration Type", the hover help, the
// segment tables, the firmware update and the measurement script.
#include "nordane_sim_support.h"

#include "common/in_use_marks.h"
#include "core/printf_recorder.h"
#include "core/wait_until.h"
#include "nordane/front/acq_context.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acq_dialog_controls.h"
#include "nordane/front/acquire_entry.h"
#include "nordane/front/firmware_action.h"
#include "nordane/device/usb_device.h"
#include "nordane/host/host_binding.h"
#include "platform/gfx/surface.h"
#include "platform/sys/clocks.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/fake_opener.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/planted_locks.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/window_geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

constexpr uint32_t DEBUG_MODE = 0x80000000;
constexpr uint32_t DEVELOPMENT_MODE = 0x20000000;

// The main dialog or the page that holds the control.
UiDialog* holder(ACQ_DIALOG& s, int id)
{
    if (dialog_has_control(s.dialog, id))
        return s.dialog;
    for (UiDialog* page : s.pages)
        if (page && dialog_has_control(page, id))
            return page;
    ADD_FAILURE() << "no control " << id;
    return s.dialog;
}

bool enabled(ACQ_DIALOG& s, int id) { return dialog_is_enabled(holder(s, id), id); }

// The device list after any enumeration under way.
void settle(ACQ_DIALOG& s)
{
    s.context.wait_for_enumeration();
    s.update_controls();
}

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

// The program's millisecond clock stands at fake_ms, and the dialogs' timers run on it only when
// tick_for moves it on.
struct TIMERS_ON_FAKE_CLOCK {
    TIMERS_ON_FAKE_CLOCK() : saved(set_clock_sources({fake_clock, nullptr, nullptr}))
    {
        fake_ms = 1000;
        ui_test_manual_timers(monotonic_ms);
    }
    ~TIMERS_ON_FAKE_CLOCK()
    {
        ui_test_manual_timers(nullptr);
        set_clock_sources(saved);
    }
    TIMERS_ON_FAKE_CLOCK(const TIMERS_ON_FAKE_CLOCK&) = delete;
    TIMERS_ON_FAKE_CLOCK& operator=(const TIMERS_ON_FAKE_CLOCK&) = delete;
    const CLOCK_SOURCES saved;
};

// The dialog's timer ticks for the milliseconds given, each tick's device scan (if it started
// one) done before the next.
void tick_for(ACQ_DIALOG& s, int64_t ms)
{
    for (int64_t end = fake_ms + ms; fake_ms < end;) {
        fake_ms += ACQ_TIMER_MS;
        ui_test_fire_due_timers();
        s.context.wait_for_enumeration();
    }
}


std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A unit's serial that no other process on the machine claims (claims are system-wide), and its
// list text.
std::string own_serial(int unit) { return std::to_string(getpid()) + ".00" + std::to_string(unit); }
std::string own_unit(int unit) { return "Nordane 6640A (" + own_serial(unit) + ")"; }
std::string in_use(const std::string& text) { return text + " (In use)"; }

// The option store as its file would hold it.
std::string store_text(KVBASE& store)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/";
    const std::string name = "nordane-options-" + std::to_string(getpid()) + ".ini";
    EXPECT_TRUE(store.save_file(folder.c_str(), name.c_str(), false));
    const std::string text = read_file(folder + name);
    std::filesystem::remove(folder + name);
    return text;
}

class NordaneDialog : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        saved_host = nordane_dialog_host;
        folder = (std::filesystem::temp_directory_path() / ("varnex-nordane-dialog-" + std::to_string(getpid())))
                     .string() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "Segment tables");
        nordane_dialog_host.common_folder = folder.c_str();
    }
    void TearDown() override
    {
        nordane_dialog_host = saved_host;
        std::filesystem::remove_all(folder);
        UiTest::TearDown();
    }

    // Opens the dialog over the context, runs fn on it once its device list has settled, and
    // cancels it unless fn ended it. Returns the dialog's result.
    int run(ACQ_CONTEXT& c, const std::function<void(ACQ_DIALOG&)>& fn)
    {
        ui_test_expect_modal([&](ModalUnderTest& m) {
            ACQ_DIALOG* s = open_acquisition_dialog();
            ASSERT_NE(s, nullptr);
            settle(*s);
            fn(*s);
            if (!s->ended)
                m.cancel();
        });
        return show_acquisition_dialog(nullptr, c);
    }

    HOST_RECORDER host;
    NORDANE_DIALOG_HOST saved_host{};
    std::string folder;
};

TEST_F(NordaneDialog, UpdateControlsEnablesWhatTheChosenMeasurementsUse)
{
    struct ROW {
        const char* name;
        bool s, p, a, f, debug, auto_dut;
        int run_until;
        const char* device;
        // Expected: duration, stability fields, noise-graph fields, PN gain, AM gain, "Use Input
        // Freq", the DUT fields, Start.
        bool duration, stability, graph, pn_gain, am_gain, auto_dut_enabled, dut_fields, start;
    };
    const ROW rows[] = {
        {"stability only", 1, 0, 0, 0, 0, 1, 0, "60101.000300", 1, 1, 0, 0, 0, 0, 0, 1},
        {"noise, stopped by hand", 0, 1, 0, 0, 0, 1, 1, "60101.000300", 0, 0, 1, 1, 0, 1, 0, 1},
        {"noise, DUT given", 0, 1, 0, 0, 0, 0, 0, "60101.000300", 1, 0, 1, 1, 0, 1, 1, 1},
        {"AM only", 0, 0, 1, 0, 0, 1, 0, "60101.000300", 1, 0, 1, 0, 1, 0, 0, 1},
        {"spectrum in debug mode", 0, 0, 0, 1, 1, 1, 0, "60101.000300", 1, 0, 1, 0, 0, 0, 0, 1},
        {"spectrum without debug mode", 0, 0, 0, 1, 0, 1, 0, "60101.000300", 1, 0, 0, 0, 0, 0, 0, 0},
        {"nothing chosen", 0, 0, 0, 0, 0, 1, 0, "60101.000300", 1, 0, 0, 0, 0, 0, 0, 0},
        {"no instrument chosen", 1, 1, 1, 0, 0, 1, 0, "", 1, 1, 1, 1, 1, 1, 0, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        ACQ_CONTEXT c(row.debug ? DEBUG_MODE : 0);
        c.option_store.put("Device ID", row.device);
        run(c, [&](ACQ_DIALOG& s) {
            dialog_set_check(s.dialog, IDC_MEASURE_STABILITY, row.s);
            dialog_set_check(s.dialog, IDC_MEASURE_PM, row.p);
            dialog_set_check(s.dialog, IDC_MEASURE_AM, row.a);
            dialog_set_check(s.dialog, IDC_MEASURE_SPECTRUM, row.f);
            dialog_set_check(s.dialog, IDC_AUTO_DUT, row.auto_dut);
            dialog_set_selection(s.dialog, IDC_RUN_UNTIL, row.run_until);
            s.update_controls();
            EXPECT_EQ(enabled(s, IDC_DURATION), row.duration);
            EXPECT_EQ(enabled(s, IDC_DURATION_TYPE), row.duration);
            for (int id : {IDC_BIN_DENSITY, IDC_BIN_THRESHOLD, IDC_TRACE_HISTORY, IDC_MEASUREMENT_BW})
                EXPECT_EQ(enabled(s, id), row.stability) << id;
            for (int id : {IDC_OVERLAPPED, IDC_ATTENUATE_SPURS, IDC_SPUR_THRESHOLD, IDC_GRAPH_TOP, IDC_GRAPH_BOTTOM,
                           IDC_GRAPH_LEFT, IDC_GRAPH_RIGHT, IDC_FFT_WINDOW})
                EXPECT_EQ(enabled(s, id), row.graph) << id;
            EXPECT_EQ(enabled(s, IDC_PN_GAIN), row.pn_gain);
            EXPECT_EQ(enabled(s, IDC_AM_GAIN), row.am_gain);
            EXPECT_EQ(enabled(s, IDC_AUTO_DUT), row.auto_dut_enabled);
            for (int id : {IDC_SCALE_PN, IDC_SCALE_JITTER, IDC_DUT_FREQ})
                EXPECT_EQ(enabled(s, id), row.dut_fields) << id;
            EXPECT_EQ(enabled(s, id_ok), row.start);
        });
    }
}

TEST_F(NordaneDialog, FrequencyFieldsAreOpenOnlyWhenNotMeasured)
{
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        dialog_set_check(s.dialog, IDC_AUTO_REF, 0);
        dialog_set_check(s.dialog, IDC_AUTO_INPUT, 1);
        s.update_controls();
        EXPECT_TRUE(enabled(s, IDC_REF_FREQ));
        EXPECT_FALSE(enabled(s, IDC_INPUT_FREQ));
        dialog_set_check(s.dialog, IDC_AUTO_REF, 1);
        dialog_set_check(s.dialog, IDC_AUTO_INPUT, 0);
        s.update_controls();
        EXPECT_FALSE(enabled(s, IDC_REF_FREQ));
        EXPECT_TRUE(enabled(s, IDC_INPUT_FREQ));
    });
}

TEST_F(NordaneDialog, WithoutAnInstrumentTheListSaysSoAndStartStaysOff)
{
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 1);
        EXPECT_EQ(dialog_item_text(s.dialog, IDC_DEVICES, 0), "(Nordane not detected)");
        EXPECT_EQ(dialog_selection(s.dialog, IDC_DEVICES), 0);
        EXPECT_TRUE(enabled(s, IDC_DEVICES));
        EXPECT_FALSE(enabled(s, id_ok));
        EXPECT_STREQ(s.context.settings->device_id.value, "");
    });
}

TEST_F(NordaneDialog, AnAttachedUnitIsListedChosenAndSetsItsAdcClock)
{
    PLUGGED_UNIT other("60101.000401");
    PLUGGED_UNIT unit("60101.000400+JL1");
    ACQ_CONTEXT c(0);
    c.option_store.put("Device ID", "60101.000400");
    c.option_store.put("Options", "JL1");
    run(c, [](ACQ_DIALOG& s) {
        ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 2);
        EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000400 JL1)");
        EXPECT_STREQ(s.context.settings->device_id.value, "60101.000400");
        EXPECT_EQ(dialog_text(s.pages[2], IDC_ADC_CLOCK), "78.050040E6");
        EXPECT_TRUE(enabled(s, id_ok));
        // Choosing the other unit applies it on the next tick.
        const int other_index = dialog_selection(s.dialog, IDC_DEVICES) == 0 ? 1 : 0;
        ui_test_choose(s.dialog, IDC_DEVICES, other_index);
        s.update_controls();
        EXPECT_STREQ(s.context.settings->device_id.value, "60101.000401");
        EXPECT_STREQ(s.context.settings->options.value, "");
    });
}

// A unit that another program's run holds is there: the list says it is in use, not that no
// unit is detected, and Start stays off. The scans learn its name from its descriptors; one whose
// claim they see is asked nothing more, and one of another account's program is left at the
// refusal of the claim. The run's end sends no bus event; the dialog's own timer notices the
// release within a second and offers the unit again.
TEST_F(NordaneDialog, AUnitThatAnotherRunHoldsIsListedInUseUntilTheRunLetsItGo)
{
    for (const bool name_seen : {true, false}) {
        SCOPED_TRACE(name_seen ? "the run's claim seen" : "another account's run");
        const TIMERS_ON_FAKE_CLOCK timers;
        PLUGGED_UNIT unit("60101.000123");
        auto held = held_by_another_run("60101.000123", name_seen);
        traffic_of("60101.000123");
        ACQ_CONTEXT c(0);
        c.option_store.put("Device ID", "60101.000123");
        run(c, [&](ACQ_DIALOG& s) {
            ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 1);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000123) (In use)");
            EXPECT_FALSE(enabled(s, id_ok));
            tick_for(s, 5 * IN_USE_REFRESH_MS);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000123) (In use)");
            const USB_SIM_TRAFFIC seen = traffic_of("60101.000123");
            // A seen claim is refreshed by name alone; an unseen holder is scanned every second.
            EXPECT_GE(seen.descriptor_reads, name_seen ? 1u : 6u);
            EXPECT_EQ(seen.claims, name_seen ? 0u : seen.refused);
            EXPECT_GE(seen.claims, name_seen ? 0u : 6u);
            EXPECT_EQ(seen.interface_requests + seen.endpoint_transfers + seen.device_requests, 0u);
            held.reset();
            tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
            ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 1);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000123)");
            EXPECT_STREQ(s.context.settings->device_id.value, "60101.000123");
            EXPECT_TRUE(enabled(s, id_ok));
        });
    }
}

// With the configured unit held, the dialog chooses a free one, wherever the list has it, and
// keeps it when the held one is let go.
TEST_F(NordaneDialog, AConfiguredUnitInUseGivesWayToAFreeOne)
{
    for (const bool held_first : {true, false}) {
        SCOPED_TRACE(held_first ? "held unit plugged first" : "held unit plugged last");
        const TIMERS_ON_FAKE_CLOCK timers;
        const PLUGGED_UNIT first(held_first ? "60101.000130" : "60101.000131");
        const PLUGGED_UNIT last(held_first ? "60101.000131" : "60101.000130");
        auto claim = held_by_another_run("60101.000130");
        ACQ_CONTEXT c(0);
        c.option_store.put("Device ID", "60101.000130");
        run(c, [&](ACQ_DIALOG& s) {
            ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 2);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000131)");
            EXPECT_STREQ(s.context.settings->device_id.value, "60101.000131");
            EXPECT_TRUE(enabled(s, id_ok));
            claim.reset();
            tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
            EXPECT_EQ(dialog_item_text(s.dialog, IDC_DEVICES, held_first ? 0 : 1), "Nordane 6640A (60101.000130)");
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), "Nordane 6640A (60101.000131)");
            EXPECT_TRUE(enabled(s, id_ok));
        });
    }
}

// The in-use marks follow the programs' claims every second, whatever the list shows; a Start on
// a unit taken since the last look keeps the dialog open and says why.
TEST_F(NordaneDialog, AUnitTakenWhileTheDialogIsOpenIsMarkedAndItsStartRefused)
{
    const TIMERS_ON_FAKE_CLOCK timers;
    PLUGGED_UNIT unit(own_serial(1));
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), own_unit(1));
        EXPECT_TRUE(enabled(s, id_ok));
        auto claim = held_by_another_run(own_serial(1).c_str());
        tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
        EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), in_use(own_unit(1)));
        EXPECT_FALSE(enabled(s, id_ok));
        claim.reset();
        tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
        EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), own_unit(1));
        EXPECT_TRUE(enabled(s, id_ok));

        claim = held_by_another_run(own_serial(1).c_str());
        std::string refusal;
        ui_test_expect_modal([&](ModalUnderTest& box) {
            EXPECT_EQ(box.title(), "Error");
            refusal = box.text();
            box.press(id_ok);
        });
        ASSERT_TRUE(ui_test_press(s.dialog, id_ok));
        EXPECT_FALSE(s.ended);
        EXPECT_EQ(refusal, "Nordane " + own_serial(1) + " is already in use");
        tick_for(s, ACQ_TIMER_MS);
        EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), in_use(own_unit(1)));
        EXPECT_FALSE(enabled(s, id_ok));
    });
}

// With no claim to be made for a unit, for what stands in the lock folder's place or at its claim
// file, the dialog still lists the unit as the bus finds it, free; its Start keeps the dialog open,
// and a box says why, naming the folder or the file, where the list said no unit was detected.
TEST_F(NordaneDialog, AStartOnAUnitThatNoClaimCanBeMadeForSaysWhy)
{
    PLUGGED_UNIT unit(own_serial(3));
    // What the box said; a dialog that took the Start ends, and the next window is cancelled.
    std::string said;
    for (const PlantedLocks::CASE& k : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(k))
            continue;
        SCOPED_TRACE(k.what);
        const PlantedLocks planted(k, "varnex-claim-" + own_serial(3) + ".lock");
        ACQ_CONTEXT c(0);
        said.clear();
        run(c, [&](ACQ_DIALOG& s) {
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), own_unit(3));
            EXPECT_TRUE(enabled(s, id_ok));
            ui_test_expect_modal([&](ModalUnderTest& box) {
                said = box.title() == "Error" ? box.text() : "(a window: " + box.title() + ")";
                box.cancel();
            });
            EXPECT_TRUE(planted.returns_in_time([&] { ASSERT_TRUE(ui_test_press(s.dialog, id_ok)); }));
            EXPECT_FALSE(s.ended);
            EXPECT_EQ(said, planted.refusal());
        });
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// The unit the user picked stays picked while another program takes it or lets it go, and Start
// follows its mark; the configured unit wins only over a first fill.
TEST_F(NordaneDialog, ThePickedUnitStaysPickedWhileItIsTakenAndLetGo)
{
    for (const bool held_at_open : {true, false}) {
        SCOPED_TRACE(held_at_open ? "picked while held" : "taken after the pick");
        const TIMERS_ON_FAKE_CLOCK timers;
        const PLUGGED_UNIT first(own_serial(1));
        const PLUGGED_UNIT second(own_serial(2));
        auto claim = held_at_open ? held_by_another_run(own_serial(1).c_str()) : nullptr;
        const int picked = held_at_open ? 1 : 2;
        ACQ_CONTEXT c(0);
        c.option_store.put("Device ID", own_serial(1).c_str());
        run(c, [&](ACQ_DIALOG& s) {
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), held_at_open ? own_unit(2) : own_unit(1));
            int index = 0;
            while (index < dialog_item_count(s.dialog, IDC_DEVICES) &&
                   device_text_unmarked(dialog_item_text(s.dialog, IDC_DEVICES, index)) != own_unit(picked))
                ++index;
            ASSERT_TRUE(ui_test_choose(s.dialog, IDC_DEVICES, index));
            tick_for(s, ACQ_TIMER_MS);
            if (!held_at_open)
                claim = held_by_another_run(own_serial(2).c_str());
            tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), in_use(own_unit(picked)));
            EXPECT_FALSE(enabled(s, id_ok));
            claim.reset();
            tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
            EXPECT_EQ(dialog_text(s.dialog, IDC_DEVICES), own_unit(picked));
            EXPECT_STREQ(s.context.settings->device_id.value, own_serial(picked).c_str());
            EXPECT_TRUE(enabled(s, id_ok));
        });
    }
}

// Cancel leaves the options as they were, whether the configured unit was held or free and
// whatever the user changed.
TEST_F(NordaneDialog, CancelLeavesTheOptionsAsTheyWere)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "configured unit held" : "configured unit free");
        const TIMERS_ON_FAKE_CLOCK timers;
        const PLUGGED_UNIT first(own_serial(1));
        const PLUGGED_UNIT second(own_serial(2));
        auto claim = held ? held_by_another_run(own_serial(1).c_str()) : nullptr;
        ACQ_CONTEXT c(0);
        c.option_store.put("Device ID", own_serial(1).c_str());
        c.option_store.put("Duration Type", "3");
        c.option_store.put("Property Page", "1");
        const std::string before = store_text(c.option_store);
        run(c, [&](ACQ_DIALOG& s) {
            EXPECT_STREQ(s.context.settings->device_id.value, held ? own_serial(2).c_str() : own_serial(1).c_str());
            claim.reset();
            tick_for(s, IN_USE_REFRESH_MS + ACQ_TIMER_MS);
            ui_test_choose(s.dialog, IDC_TABS, 2);
            dialog_set_text(s.dialog, IDC_DURATION, "7");
            ASSERT_TRUE(s.read_controls());
            ASSERT_TRUE(ui_test_press(s.dialog, IDC_RESTORE_DEFAULTS));
            ASSERT_TRUE(ui_test_press(s.dialog, id_cancel));
        });
        EXPECT_EQ(store_text(c.option_store), before);
        EXPECT_EQ(c.settings->duration_type.value, 3);
    }
}

TEST_F(NordaneDialog, AUnitPluggedInWhileTheDialogIsOpenIsListedFromTheGuiThread)
{
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        EXPECT_EQ(dialog_item_text(s.dialog, IDC_DEVICES, 0), "(Nordane not detected)");
        PLUGGED_UNIT unit("60101.000500");
        // The bus's thread only queues the arrival; the GUI thread starts the enumeration.
        EXPECT_TRUE(wait_until([] { return ui_run_pending_calls() > 0; }));
        settle(s);
        ASSERT_EQ(dialog_item_count(s.dialog, IDC_DEVICES), 1);
        EXPECT_EQ(dialog_item_text(s.dialog, IDC_DEVICES, 0), "Nordane 6640A (60101.000500)");
        EXPECT_STREQ(s.context.settings->device_id.value, "60101.000500");
    });
}

TEST_F(NordaneDialog, SpectrumAndCrossChecksShowOnlyInTheirModes)
{
    ControlRect plain[3];
    ControlRect debug[3];
    const int moved[] = {IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM};
    int spectrum_width = 0;
    ACQ_CONTEXT normal(0);
    run(normal, [&](ACQ_DIALOG& s) {
        EXPECT_FALSE(dialog_is_visible(s.dialog, IDC_MEASURE_SPECTRUM));
        EXPECT_FALSE(dialog_is_visible(s.pages[2], IDC_CROSS_ADEV));
        for (int i = 0; i < 3; ++i)
            dialog_control_rect(s.dialog, moved[i], &plain[i]);
    });
    ACQ_CONTEXT both(DEBUG_MODE | DEVELOPMENT_MODE);
    run(both, [&](ACQ_DIALOG& s) {
        EXPECT_TRUE(dialog_is_visible(s.dialog, IDC_MEASURE_SPECTRUM));
        EXPECT_TRUE(dialog_is_visible(s.pages[2], IDC_CROSS_ADEV));
        ControlRect spectrum;
        dialog_control_rect(s.dialog, IDC_MEASURE_SPECTRUM, &spectrum);
        spectrum_width = spectrum.width;
        for (int i = 0; i < 3; ++i)
            dialog_control_rect(s.dialog, moved[i], &debug[i]);
    });
    ASSERT_GT(spectrum_width, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plain[i].x, debug[i].x + spectrum_width / 2);
        EXPECT_EQ(plain[i].y, debug[i].y);
    }
}

TEST_F(NordaneDialog, RestoreDefaultsKeepsOverlapped)
{
    ACQ_CONTEXT c(0);
    c.option_store.put("Duration Type", "4");
    run(c, [](ACQ_DIALOG& s) {
        dialog_set_text(s.dialog, IDC_DURATION, "7");
        dialog_set_text(s.pages[0], IDC_BIN_DENSITY, "50");
        dialog_set_text(s.pages[2], IDC_STABILITY_CH, "0-1, 2-3");
        dialog_set_check(s.pages[1], IDC_OVERLAPPED, 1);
        ASSERT_TRUE(s.read_controls());
        ASSERT_TRUE(ui_test_press(s.dialog, IDC_RESTORE_DEFAULTS));
        EXPECT_EQ(dialog_text(s.dialog, IDC_DURATION), "3");
        EXPECT_EQ(dialog_text(s.dialog, IDC_DURATION_TYPE), "Minutes");
        EXPECT_EQ(dialog_text(s.pages[0], IDC_BIN_DENSITY), "29");
        EXPECT_EQ(dialog_text(s.pages[2], IDC_STABILITY_CH), "0-1");
        EXPECT_EQ(dialog_check(s.pages[1], IDC_OVERLAPPED), 1);
        EXPECT_TRUE(s.context.settings->overlapped.value);
        // The device list is shown afresh.
        s.update_controls();
        EXPECT_EQ(dialog_item_text(s.dialog, IDC_DEVICES, 0), "(Nordane not detected)");
    });
}

TEST_F(NordaneDialog, DurationTypeIsOneBasedInTheStoreAndAnIndexInTheCombo)
{
    PLUGGED_UNIT unit("60101.000600");
    struct ROW {
        const char* stored;
        const char* shown;
        int choose;
        int saved;
    };
    const ROW rows[] = {{"3", "Hours", 0, 1}, {"1", "Seconds", 1, 2}, {"9", "Days", 0, 1}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.stored);
        ACQ_CONTEXT c(0);
        c.option_store.put("Duration Type", row.stored);
        const int result = run(c, [&](ACQ_DIALOG& s) {
            EXPECT_EQ(dialog_text(s.dialog, IDC_DURATION_TYPE), row.shown);
            ui_test_choose(s.dialog, IDC_DURATION_TYPE, row.choose);
            ASSERT_TRUE(ui_test_press(s.dialog, id_ok));
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(c.settings->duration_type.value, row.saved);
    }
}

TEST_F(NordaneDialog, ARefusedStartKeepsTheDialogOpenWithTheEntries)
{
    PLUGGED_UNIT unit("60101.000601");
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        dialog_set_text(s.dialog, IDC_DURATION, "1E+9");
        ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_ok); });
        ASSERT_TRUE(ui_test_press(s.dialog, id_ok));
        EXPECT_FALSE(s.ended);
        EXPECT_EQ(dialog_text(s.dialog, IDC_DURATION), "1E+9");
        // An explicit input frequency needs an explicit reference.
        dialog_set_text(s.dialog, IDC_DURATION, "3");
        dialog_set_check(s.dialog, IDC_AUTO_INPUT, 0);
        dialog_set_text(s.dialog, IDC_INPUT_FREQ, "10E6");
        s.update_controls();
        ui_test_expect_modal([](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Error");
            EXPECT_EQ(m.text(),
                      "When input frequency is specified explicitly, the reference frequency must also be specified");
            m.press(id_ok);
        });
        ASSERT_TRUE(ui_test_press(s.dialog, id_ok));
        EXPECT_FALSE(s.ended);
    });
}

TEST_F(NordaneDialog, PropertyPageOpensItsTabAndOneOutsideTheFourOpensTheFirst)
{
    const std::pair<const char*, int> rows[] = {{"2", 2}, {"3", 3}, {"7", 0}, {"-1", 0}};
    for (const auto& [stored, shown] : rows) {
        SCOPED_TRACE(stored);
        ACQ_CONTEXT c(0);
        c.option_store.put("Property Page", stored);
        run(c, [&](ACQ_DIALOG& s) {
            EXPECT_EQ(dialog_selection(s.dialog, IDC_TABS), shown);
            for (int tab = 0; tab < TAB_COUNT; ++tab)
                EXPECT_EQ(dialog_page_is_visible(s.pages[tab]), tab == shown) << tab;
            EXPECT_EQ(s.context.settings->property_page.value, shown);
            ui_test_choose(s.dialog, IDC_TABS, 1);
            EXPECT_TRUE(dialog_page_is_visible(s.pages[1]));
            EXPECT_EQ(s.visible_page(), s.pages[1]);
            EXPECT_EQ(s.context.settings->property_page.value, 1);
        });
    }
}

TEST_F(NordaneDialog, WhileBusyEveryCommandIsTakenAsHandled)
{
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        dialog_busy = 1;
        ui_test_escape(s.dialog);
        ui_test_escape(s.pages[0]);
        EXPECT_TRUE(ui_test_press(s.dialog, id_cancel));
        ui_test_press(s.dialog, IDC_RESTORE_DEFAULTS);
        EXPECT_FALSE(s.ended);
        dialog_busy = 0;
        ui_test_escape(s.pages[0]);
        EXPECT_TRUE(s.ended);
    });
    EXPECT_TRUE(host.has('S', "Cancelled"));
}

TEST_F(NordaneDialog, HelpTitlesNameEveryControl)
{
    const std::pair<int, const char*> rows[] = {
        {id_ok, "Start Measurement"},
        {IDC_DURATION_TYPE, "Duration"},
        {IDC_ADC_CLOCK, "ADC Clock Frequency"},
        {IDC_FFT_1, "Noise Measurement Channels"},
        {IDC_AUTO_REF, "Reference Frequency"},
        {IDC_AUTO_DUT, "Phase Noise / Jitter Scaling Options"},
        {IDC_CH1_LABEL, "Source Labels"},
        {IDC_GRAPH_LEFT, "Noise Graph Properties"},
        {IDC_AUTOSCALE_NOISE, "Noise Graph Properties"},
        {IDC_MEASURE_PM, "Available Measurements"},
        {IDC_MEASURE_SPECTRUM, "Available Measurements"},
        {IDC_EFC, "Initial ADC Clock EFC"},
        {IDC_INPUT_SPLITTER, "Input Splitter Correction"},
        {IDC_SAVE_SCRIPT, "Save Measurment"},
        {IDC_CROSS_ADEV, "Enable Cross ADEV Support"},
    };
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        for (const auto& [id, title] : rows) {
            control_help_text(&s, s.dialog, id);
            EXPECT_EQ(dialog_text(s.dialog, IDC_HELP_TITLE), title) << id;
        }
        control_help_text(&s, s.dialog, IDC_SPUR_THRESHOLD);
        EXPECT_NE(dialog_text(s.dialog, IDC_HELP_TEXT).find("The default spur-detection threshold is 6.0 dB."),
                  std::string::npos);
        control_help_text(&s, s.dialog, IDC_WARNINGS_AS_ERRORS);
        const std::string warnings = dialog_text(s.dialog, IDC_HELP_TEXT);
        for (const char* part : {"5000 Hz", "+/- 3.0 dB", "300 Hz"})
            EXPECT_NE(warnings.find(part), std::string::npos) << part;
        // Other controls change nothing.
        control_help_text(&s, s.dialog, IDC_INSTRUMENT_PICTURE);
        EXPECT_EQ(dialog_text(s.dialog, IDC_HELP_TITLE), "Treat Warnings as Errors");
    });
}

TEST_F(NordaneDialog, HoverHelpExplainsAPageControlAfterTheMouseRests)
{
    const CLOCK_SOURCES saved = set_clock_sources({fake_clock, nullptr, nullptr});
    ACQ_CONTEXT c(0);
    c.option_store.put("Property Page", "2");
    run(c, [](ACQ_DIALOG& s) {
        ui_test_activate(s.dialog);
        fake_ms = 1000;
        acq_dialog_proc(s.dialog, DialogEvent::timer, ACQ_TIMER_ID, 0, &s);
        // The EFC field on the Advanced page, found on screen through the tab control it lies on.
        ControlRect tabs;
        dialog_control_rect(s.dialog, IDC_TABS, &tabs);
        UiRect client{};
        ASSERT_TRUE(ui_client_screen_rect(dialog_window(s.dialog), &client));
        int found_x = -1, found_y = -1;
        for (int y = tabs.y; y < tabs.y + tabs.height && found_x < 0; ++y)
            for (int x = tabs.x; x < tabs.x + tabs.width && found_x < 0; ++x)
                if (dialog_control_at(s.pages[2], client.x + x, client.y + y) == IDC_EFC) {
                    found_x = client.x + x;
                    found_y = client.y + y;
                }
        ASSERT_GE(found_x, 0);
        EXPECT_EQ(dialog_control_at(s.dialog, found_x, found_y), IDC_TABS);
        ui_test_set_cursor(found_x, found_y);
        fake_ms = 1100;
        acq_dialog_proc(s.dialog, DialogEvent::timer, ACQ_TIMER_ID, 0, &s);
        EXPECT_NE(dialog_text(s.dialog, IDC_HELP_TITLE), "Initial ADC Clock EFC");
        fake_ms = 1600;
        acq_dialog_proc(s.dialog, DialogEvent::timer, ACQ_TIMER_ID, 0, &s);
        EXPECT_EQ(dialog_text(s.dialog, IDC_HELP_TITLE), "Initial ADC Clock EFC");
        EXPECT_EQ(dialog_busy, 0);
        ui_test_clear_cursor();
    });
    set_clock_sources(saved);
}

TEST_F(NordaneDialog, TheCurrentSegmentTableIsRefusedAndAnotherCopiedWritable)
{
    const std::string current = folder + "Segment tables/CURRENT_NORDANE_PN.TXT";
    std::ofstream(current) << "current\n";
    const std::string chosen = folder + "Segment tables/narrow.txt";
    std::ofstream(chosen) << "narrow\n";
    chmod(chosen.c_str(), 0444);
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        // The current table under another spelling of its path.
        const std::string other_spelling = folder + "Segment tables/../Segment tables/CURRENT_NORDANE_PN.TXT";
        ui_test_expect_modal([&](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Select segment table");
            m.choose(other_spelling);
        });
        ui_test_expect_modal([&](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Error");
            EXPECT_EQ(m.text(), other_spelling + " is the current segment table");
            m.press(id_ok);
        });
        ASSERT_TRUE(ui_test_press(s.pages[2], IDC_SELECT_SEGMENT_TABLE));
        EXPECT_EQ(read_file(current), "current\n");

        ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(chosen); });
        ui_test_expect_modal([&](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Confirm");
            EXPECT_EQ(m.text(), "Overwrite " + current + "?");
            m.press(id_no);
        });
        ASSERT_TRUE(ui_test_press(s.pages[2], IDC_SELECT_SEGMENT_TABLE));
        EXPECT_EQ(read_file(current), "current\n");

        ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(chosen); });
        ui_test_expect_modal([&](ModalUnderTest& m) { m.press(id_yes); });
        ASSERT_TRUE(ui_test_press(s.pages[2], IDC_SELECT_SEGMENT_TABLE));
        EXPECT_EQ(read_file(current), "narrow\n");
        struct stat st {};
        ASSERT_EQ(stat(current.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IWUSR);
    });
}

// A chosen FIFO or folder is refused unread, named, and the current table stays as it was.
TEST_F(NordaneDialog, AChosenFifoOrFolderIsNoSegmentTable)
{
    const std::string current = folder + "Segment tables/CURRENT_NORDANE_PN.TXT";
    std::ofstream(current) << "current\n";
    FifoGuard fifo("narrow.txt");
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        for (const auto& [path, what] : fifo.refused_paths()) {
            ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(path); });
            ui_test_expect_modal([&](ModalUnderTest& m) { m.press(id_yes); });
            std::string text;
            ui_test_expect_modal([&](ModalUnderTest& m) {
                text = m.text();
                m.press(id_ok);
            });
            EXPECT_TRUE(fifo.returns_in_time([&] { EXPECT_TRUE(ui_test_press(s.pages[2], IDC_SELECT_SEGMENT_TABLE)); }))
                << path;
            EXPECT_EQ(text, "CopyFile() failed: " + path + ": " + what);
            EXPECT_EQ(read_file(current), "current\n");
            ASSERT_EQ(ui_test_pending_handlers(), 0) << path << ": no error box";
        }
    });
}

std::vector<std::string> opened;
void record_open(const char* path) { opened.push_back(path); }

TEST_F(NordaneDialog, EditSegmentTableOpensTheCurrentTableWithoutWaiting)
{
    const std::string path = folder + "Segment tables/CURRENT_NORDANE_PN.TXT";
    const auto host_open = nordane_dialog_host.open_document;
    opened.clear();
    nordane_dialog_host.open_document = record_open;
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(ui_test_press(s.pages[2], IDC_EDIT_SEGMENT_TABLE));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Win32Exec(\"" + path + "\")\n");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], path);
    });
    nordane_dialog_host.open_document = host_open;

    // The host's opener: one that fails once it started is a warning through the host.
    const std::string bin = folder + "bin";
    write_fake_opener(bin, "exit 4");
    ScopedEnv failing_opener("PATH", bin.c_str());
    const auto host_warning = nordane_host.warning_printf;
    nordane_host.warning_printf = record_printf;
    recorded_printf.clear();
    run(c, [&](ACQ_DIALOG& s) {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(ui_test_press(s.pages[2], IDC_EDIT_SEGMENT_TABLE));
        testing::internal::GetCapturedStdout();
    });
    EXPECT_TRUE(wait_until([] {
        ui_run_pending_calls();
        return !recorded_printf.empty();
    }));
    nordane_host.warning_printf = host_warning;
    EXPECT_EQ(recorded_printf,
              std::vector<std::string>{"Cannot open " + path + ": the desktop's opener xdg-open failed (exit status 4)"});
}

TEST_F(NordaneDialog, UpdateFirmwareIsRoutedByTheChosenFilesExtension)
{
    PLUGGED_UNIT unit("60101.000700");
    const std::string bit = write_temp_file("DIALOG.Bit", test_bitstream("nordane_6640a_v4", 2000));
    const std::string text = write_temp_file("dialog.txt", {1, 2, 3});
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        ASSERT_STREQ(s.context.settings->device_id.value, "60101.000700");
        ui_test_expect_modal([&](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Update firmware");
            m.choose(bit);
        });
        ui_test_expect_modal([](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Done");
            EXPECT_EQ(m.text(), "FPGA firmware update successful");
            m.press(id_ok);
        });
        ASSERT_TRUE(ui_test_press(s.pages[3], IDC_UPDATE_FIRMWARE));
        ui_test_expect_modal([&](ModalUnderTest& m) { m.choose(text); });
        ASSERT_TRUE(ui_test_press(s.pages[3], IDC_UPDATE_FIRMWARE));
        EXPECT_EQ(dialog_busy, 0);
    });
    EXPECT_TRUE(host.has('F', "Unrecognized file type"));
}

struct SAVED_SCRIPT {
    int saves = 0;
    std::string driver;
    std::string duration_type;
};
SAVED_SCRIPT script;

bool record_save(UiWindow*, const char* driver, KVBASE& options)
{
    ++script.saves;
    script.driver = driver;
    for (KVDLGFIELD* e = options.first(); e; e = options.next(e))
        if (std::string(e->name) == "Duration Type")
            script.duration_type = e->str();
    return true;
}

TEST_F(NordaneDialog, SaveMeasurementScriptSavesTheCheckedSetup)
{
    script = {};
    nordane_dialog_host.save_acquisition_parameters = record_save;
    PLUGGED_UNIT unit("60101.000800");
    ACQ_CONTEXT c(0);
    run(c, [&](ACQ_DIALOG& s) {
        ui_test_choose(s.dialog, IDC_DURATION_TYPE, 2);
        ASSERT_TRUE(ui_test_press(s.pages[3], IDC_SAVE_SCRIPT));
        EXPECT_EQ(script.saves, 1);
        EXPECT_EQ(script.driver, "Corvane Design Nordane ...");
        EXPECT_EQ(script.duration_type, "3");
        // A second save reads the fields again rather than counting up twice.
        ASSERT_TRUE(ui_test_press(s.pages[3], IDC_SAVE_SCRIPT));
        EXPECT_EQ(script.duration_type, "3");
        // A refused setup saves nothing.
        dialog_set_check(s.dialog, IDC_AUTO_INPUT, 0);
        dialog_set_text(s.dialog, IDC_INPUT_FREQ, "10E6");
        ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_ok); });
        ASSERT_TRUE(ui_test_press(s.pages[3], IDC_SAVE_SCRIPT));
        EXPECT_EQ(script.saves, 2);
    });
}

TEST_F(NordaneDialog, TheInstrumentPictureIsDrawnByThePlugIn)
{
    ACQ_CONTEXT c(0);
    run(c, [](ACQ_DIALOG& s) {
        auto image = ui_test_grab(s.dialog, IDC_INSTRUMENT_PICTURE);
        ASSERT_NE(image, nullptr);
        ASSERT_GT(image->width(), 40);
        // The case's grey fills the middle of the left edge; the display panel is dark.
        EXPECT_EQ(image->pixel(3, image->height() - 6) & 0xFF000000u, 0xFF000000u);
        const gfx::Argb panel = image->pixel(image->width() / 8, image->height() / 4);
        EXPECT_LT(panel & 0xFF, 0x60u);
    });
}

TEST_F(NordaneDialog, TheAcquireEntryShowsTheDialog)
{
    EXPECT_EQ(nordane_acquire_host.show_dialog, show_acquisition_dialog);
}

}  // namespace
