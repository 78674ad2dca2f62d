// The internal reference module's dialogs over a fake link and, once, over the simulated module
// through the bound connection: connecting, the title, Apply and its refusal, the status fields
// refreshed from reported lines, the terminal, restore defaults with and without Shift, warm and
// cold start, the calibration's DAC voltages read-only by lock mode, storing clamped calibration
// voltages, the automatic calibration's precondition and restored options (still bound to the
// settings a run reads), a lost link, and the help titles.
#include "instrument_sim.h"

#include <gtest/gtest.h>

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/intref_dialog_help.h"
#include "calvaro/front/intref_dialog_link.h"
#include "calvaro/front/intref_dialogs.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/intref/intref_port.h"
#include "calvaro/intref/intref_protocol.h"
#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/virtual_keys.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int64_t fake_now = 0;
int64_t fake_ms() { return fake_now; }
std::vector<FOUND_DEVICE> module_unit() { return {{"Brisvale 77300A (58526 447545 IR)", false}}; }

class FAKE_LINK : public INTREF_DIALOG_LINK {
public:
    bool set_baud(int baud) override
    {
        bauds.push_back(baud);
        return baud_ok;
    }
    bool identify() override
    {
        ++identifications;
        return identify_ok;
    }
    std::string firmware_version() override { return "2.07"; }
    std::string option_text() override { return option; }
    bool has_atomic_standard() override { return atomic; }
    void send(const std::string& line) override { sent.push_back(line); }
    void command_until(const std::string& command, const std::string&, bool, int, int) override
    {
        if (!command.empty())
            sent.push_back(command);
    }
    bool poll() override { return poll_ok; }
    bool usable() override { return link_usable; }
    bool borrowed() override { return is_borrowed; }
    void pause_ms(int ms) override { paused_ms += ms; }
    INTREF_SHARED_STATUS& status() override { return shared; }

    bool baud_ok = true, identify_ok = true, atomic = true, poll_ok = true, link_usable = true, is_borrowed = false;
    std::string option;
    std::vector<int> bauds;
    std::vector<std::string> sent;
    int identifications = 0;
    int paused_ms = 0;
    INTREF_SHARED_STATUS shared;
};

FAKE_LINK* next_link = nullptr;
std::unique_ptr<INTREF_DIALOG_LINK> connect_fake(ACQ_CONTEXT&, const std::string&, const std::string&)
{
    std::unique_ptr<INTREF_DIALOG_LINK> link(next_link);
    next_link = nullptr;
    return link;
}

// A checksummed value line as the module sends it.
std::string value_line(const std::string& keyword, const std::string& payload)
{
    char crc[16];
    std::snprintf(crc, sizeof crc, ",$%04X", intref_crc16(payload.data(), payload.size()));
    return keyword + payload + crc;
}

std::string info_line(const char* keyword, const std::vector<std::string>& fields)
{
    std::string payload;
    for (const std::string& f : fields)
        payload += (payload.empty() ? "" : ",") + f;
    return value_line(keyword, payload);
}

std::string ch1_info(const std::vector<std::string>& fields)
{
    return info_line("CH1:INFO ", fields);
}

bool has(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class IntrefDialogs : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        fake_now = 1000;
        previous_clock = set_clock_sources({fake_ms, nullptr, nullptr});
        ui_test_manual_timers(monotonic_ms);
        prepare_acq_option_texts(false);
        calvaro_device_scan = module_unit;
        new_context();
    }
    // A fresh request whose loop fields are as the module's first report fills them.
    void new_context()
    {
        context = std::make_unique<ACQ_CONTEXT>(0x40000000);
        for (const char* name : {"CSAC loop time", "Ext 10M loop time", "INT REF 1 loop time"})
            context->option_store.put(name, "100");
        for (const char* name : {"CSAC damping", "Ext 10M damping", "INT REF 1 damping"})
            context->option_store.put(name, "0.7");
        for (const char* name : {"Ext 1PPS P", "Ext 1PPS I"})
            context->option_store.put(name, "1");
    }
    void TearDown() override
    {
        ui::set_key_state_source(nullptr);
        intref_dialog_connect = bound_connect;
        set_clock_sources(previous_clock);
        UiTest::TearDown();
    }
    int run(const std::function<void(UiDialog*, ModalUnderTest&)>& body)
    {
        ui_test_expect_modal([&](ModalUnderTest& m) { body(m.dialog(), m); });
        return run_intref_config_dialog(*context, link, nullptr);
    }
    static void tick(int ms)
    {
        fake_now += ms;
        ui_test_fire_due_timers();
    }
    static void answer(int button, const char* caption = nullptr, std::string* text = nullptr)
    {
        ui_test_expect_modal([=](ModalUnderTest& box) {
            if (caption) {
                EXPECT_EQ(box.title(), caption);
            }
            if (text)
                *text = box.text();
            EXPECT_TRUE(box.press(button));
        });
    }

    FAKE_LINK link;
    std::unique_ptr<ACQ_CONTEXT> context;
    CLOCK_SOURCES previous_clock{};
    INTREF_DIALOG_CONNECT bound_connect = intref_dialog_connect;
};

TEST_F(IntrefDialogs, ConnectingReportsEachFailureAndOtherwiseRunsTheDialog)
{
    intref_dialog_connect = [](ACQ_CONTEXT&, const std::string&, const std::string&) {
        return std::unique_ptr<INTREF_DIALOG_LINK>();
    };
    // The module dialogs open from an acquisition dialog, as "Internal reference..." does.
    const auto from_acquisition_dialog = [&](const std::function<void()>& inner) {
        ui_test_expect_modal([&](ModalUnderTest& m) {
            inner();
            open_intref_dialogs(*context, m.dialog());
            m.press(id_cancel);
        });
        show_acquisition_dialog(*context, nullptr);
    };
    std::string text;
    from_acquisition_dialog([&] { answer(id_ok, "Error", &text); });
    EXPECT_EQ(text, "Unable to connect to 58526 internal reference module");

    intref_dialog_connect = connect_fake;
    next_link = new FAKE_LINK;
    next_link->baud_ok = false;
    from_acquisition_dialog([&] { answer(id_ok, "Error", &text); });
    EXPECT_EQ(text, "Unable to communicate with 58526");

    // A module that does not answer as one is reported, and no configuration dialog opens.
    next_link = new FAKE_LINK;
    next_link->identify_ok = false;
    from_acquisition_dialog([&] { answer(id_ok, "Warning", &text); });
    EXPECT_EQ(text, "Internal reference module could not be identified");

    auto* good = new FAKE_LINK;
    good->option = "CSAC";
    next_link = good;
    std::vector<std::string> sent;
    std::string title;
    from_acquisition_dialog([&] {
        ui_test_expect_modal([&](ModalUnderTest& config) {
            title = config.title();
            config.press(id_cancel);
        });
    });
    EXPECT_EQ(title, "Connected to Brisvale 77300A internal reference module, firmware version 2.07, option CSAC");
    EXPECT_EQ(intref_dialog_open_count, 0);
}

// "Internal reference..." keeps the acquisition dialog busy while the module dialog is open; the
// module dialog still polls on its timers and answers its buttons.
TEST_F(IntrefDialogs, OpenedFromTheAcquisitionDialogItPollsAndAnswers)
{
    intref_dialog_connect = connect_fake;
    auto* fake = new FAKE_LINK;
    next_link = fake;
    std::vector<std::string> sent;
    bool ended_by_cancel = false;
    ui_test_expect_modal([&](ModalUnderTest& acquisition) {
        ui_test_expect_modal([&](ModalUnderTest& config) {
            tick(250);
            tick(250);
            config.press(IDC_APPLY);
            sent = fake->sent;
            config.press(id_cancel);
            tick(250);   // an ended dialog's timers are gone: no further poll
            ended_by_cancel = fake->sent.size() == sent.size();
            dialog_end(config.dialog(), 0);   // in case Cancel was not heard
        });
        EXPECT_TRUE(acquisition.press(IDC_INTREF));
        acquisition.press(id_cancel);
    });
    show_acquisition_dialog(*context, nullptr);
    EXPECT_TRUE(has(sent, ":ch1:info once\r"));
    EXPECT_TRUE(has(sent, ":ch2:info once\r"));
    EXPECT_TRUE(has(sent, "CH1:SET "));
    EXPECT_TRUE(ended_by_cancel);
}

// The bound connection is the module's own link: "Internal reference..." reaches the simulated
// module through the unit's USB pass-through, the title shows what it reported, and the link is
// dropped when the dialog closes.
TEST_F(IntrefDialogs, TheBoundConnectionReachesTheSimulatedModule)
{
    const INTREF_CLOCK saved = intref_clock;
    intref_clock = {[] { return static_cast<uint32_t>(fake_now); }, [](int ms) { fake_now += ms; }};
    UNIT unit("58710.300002 intref|ktq=1");
    std::string title;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        context->option_store.put("Device ID", "58710.300002");
        ui_test_expect_modal([&](ModalUnderTest& config) {
            title = config.title();
            config.press(id_cancel);
        });
        open_intref_dialogs(*context, m.dialog());
        m.press(id_cancel);
    });
    show_acquisition_dialog(*context, nullptr);
    intref_clock = saved;
    EXPECT_EQ(title.rfind("Connected to Brisvale 77300A internal reference module, firmware version ", 0), 0u) << title;
    EXPECT_NE(title.find(", option STD"), std::string::npos) << title;
    EXPECT_FALSE(context->intref->has_link());
}

TEST_F(IntrefDialogs, ApplySendsTheLoopSettingsUnlessTheStandardIsMissing)
{
    run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_EQ(intref_dialog_open_count, 1);
        EXPECT_EQ(m.title(), "Connected to Brisvale 77300A internal reference module, firmware version 2.07");
        dialog_set_text(d, IDC_EXT10_TIME, "250");
        m.press(IDC_APPLY);
        const std::vector<std::string> commands = intref_set_commands(*context);
        EXPECT_EQ(link.sent, commands);
        EXPECT_EQ(commands[0].rfind("CH1:SET AUTO,250.0,", 0), 0u);
        link.sent.clear();
        link.atomic = false;
        dialog_set_selection(d, IDC_IR1_MODE, 2);   // "Internal atomic standard"
        answer(id_ok, "Error");
        m.press(IDC_APPLY);
        EXPECT_TRUE(link.sent.empty());
        dialog_set_selection(d, IDC_IR1_MODE, 3);
        EXPECT_TRUE(m.press(id_ok));
    });
    EXPECT_TRUE(has(link.sent, "CH1:SET EXT,"));
}

TEST_F(IntrefDialogs, ReportedLinesRefreshTheFieldsOnTheTimer)
{
    std::vector<std::string> fields(25, "0");
    fields[0] = "2";            // lock mode: external 10 MHz
    fields[1] = "2";            // reference
    fields[2] = "00:12:34";     // status argument
    fields[3] = "19";           // "Locked (%s)"
    fields[4] = "1.5E-12";
    fields[14] = "23";          // beyond the status table
    fields[24] = "0";           // outputs off
    run([&](UiDialog* d, ModalUnderTest& m) {
        link.shared.take_line(ch1_info(fields));
        link.shared.take_line("CH1:INFO 2,2,x,19,$0000");   // a bad checksum changes nothing
        tick(100);
        EXPECT_EQ(dialog_text(d, IDC_IR1_REFERENCE), "EXT 10 MHZ");
        EXPECT_EQ(dialog_text(d, IDC_IR1_STATUS), "Locked (00:12:34)");
        EXPECT_EQ(dialog_text(d, IDC_IR1_ERROR), "1.5E-12");
        EXPECT_EQ(dialog_text(d, IDC_CSAC_STATUS), "Unknown (23)");
        EXPECT_EQ(dialog_text(d, IDC_IR1_MODE), "External 10 MHz (front panel)");
        EXPECT_EQ(dialog_check(d, IDC_ENABLE_OUTPUTS), 0);
        fields[1] = "9";
        link.shared.take_line(ch1_info(fields));
        tick(100);
        EXPECT_EQ(dialog_text(d, IDC_IR1_REFERENCE), "N/A");
        m.press(id_cancel);
    });
}

TEST_F(IntrefDialogs, OwnLinkPollsAndLostCommunicationCloses)
{
    EXPECT_EQ(run([&](UiDialog*, ModalUnderTest&) {
                  tick(250);
                  tick(250);
                  EXPECT_TRUE(has(link.sent, ":ch1:info once\r"));
                  EXPECT_TRUE(has(link.sent, ":ch2:info once\r"));
                  link.poll_ok = false;
                  answer(id_ok, "Error");
                  tick(50);
              }),
              0);
    EXPECT_EQ(ui_test_messages().back().text, "Device communication interrupted");
    // A borrowed link is read and polled by the run's thread; a link gone closes the dialog.
    link.poll_ok = true;
    link.is_borrowed = true;
    link.sent.clear();
    EXPECT_EQ(run([&](UiDialog*, ModalUnderTest&) {
                  tick(250);
                  EXPECT_TRUE(link.sent.empty());
                  link.link_usable = false;
                  tick(50);
              }),
              0);
}

TEST_F(IntrefDialogs, TerminalShowsWhatTheModuleSaysAndSendsWhatIsTyped)
{
    run([&](UiDialog* d, ModalUnderTest& m) {
        EXPECT_FALSE(dialog_is_visible(d, IDC_TERMINAL_IN));
        EXPECT_EQ(dialog_default_button(d), id_ok);
        m.press(IDC_TERMINAL_MODE);
        EXPECT_TRUE(dialog_is_visible(d, IDC_TERMINAL_IN));
        EXPECT_TRUE(dialog_is_enabled(d, IDC_TERMINAL_SEND));
        EXPECT_FALSE(dialog_is_visible(d, IDC_HELP_TEXT));
        EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), "SCPI terminal");
        ControlRect title, terminal;
        ASSERT_TRUE(dialog_control_rect(d, IDC_HELP_TITLE, &title));
        ASSERT_TRUE(dialog_control_rect(d, IDC_TERMINAL_IN, &terminal));
        EXPECT_LE(title.y + title.height, terminal.y);   // the title stays readable above the terminal
        EXPECT_EQ(dialog_default_button(d), IDC_TERMINAL_SEND);
        dialog_set_text(d, IDC_TERMINAL_OUT, "  *idn?  ");
        m.press(IDC_TERMINAL_SEND);
        EXPECT_EQ(link.sent.back(), "*idn?\r");
        EXPECT_EQ(dialog_text(d, IDC_TERMINAL_OUT), "");
        for (int i = 0; i < 40; ++i)
            link.shared.take_line("Brisvale line " + std::to_string(i));
        tick(100);
        const std::string shown = dialog_text(d, IDC_TERMINAL_IN);
        EXPECT_EQ(shown.rfind("*idn?", 0), 0u);
        EXPECT_NE(shown.find("Brisvale line 39"), std::string::npos);
        EXPECT_TRUE(ui_test_scrolled_to_end(d, IDC_TERMINAL_IN));
        m.press(IDC_TERMINAL_HELP);
        EXPECT_EQ(link.sent.back(), "HELP?\r");
        m.press(IDC_TERMINAL_CLEAR);
        EXPECT_EQ(dialog_text(d, IDC_TERMINAL_IN), "");
        EXPECT_EQ(link.shared.snapshot().terminal, "");
        m.press(id_cancel);
    });
}

TEST_F(IntrefDialogs, RestoreDefaultsWarmAndColdStart)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        ui::set_key_state_source([shift](int key) { return shift && key == vk::shift; });
        link.sent.clear();
        run([&](UiDialog* d, ModalUnderTest& m) {
            m.press(IDC_TERMINAL_MODE);
            std::string question;
            answer(id_yes, "Warning", &question);
            m.press(IDC_RESTORE_DEFAULTS);
            EXPECT_EQ(question.find("ALL of the internal reference") != std::string::npos, shift);
            EXPECT_EQ(dialog_check(d, IDC_TERMINAL_MODE), 0);
            EXPECT_FALSE(dialog_is_visible(d, IDC_TERMINAL_IN));
            m.press(id_cancel);
        });
        const std::vector<std::string> expected =
            shift ? std::vector<std::string>{"CAL:WIPE\r", "*RST\r"} : std::vector<std::string>{"*RST\r"};
        EXPECT_EQ(link.sent, expected);
    }
    link.sent.clear();
    const int identified = link.identifications;
    run([&](UiDialog*, ModalUnderTest& m) {
        answer(id_no);
        m.press(IDC_WARM_START);
        EXPECT_TRUE(link.sent.empty());
        answer(id_yes);
        m.press(IDC_WARM_START);
        answer(id_yes);
        m.press(IDC_COLD_START);
        m.press(id_cancel);
    });
    EXPECT_EQ(link.sent, (std::vector<std::string>{"ch1:reset;:ch2:reset\r", "syst:cpureset\r"}));
    EXPECT_EQ(link.paused_ms, 1000 + 10'000);
    EXPECT_EQ(link.identifications, identified + 1);

    // A module that no longer answers as one after either is reported over the dialog.
    ui::set_key_state_source(nullptr);
    link.identify_ok = false;
    for (const int button : {IDC_RESTORE_DEFAULTS, IDC_COLD_START}) {
        SCOPED_TRACE(button);
        std::string warning;
        run([&](UiDialog*, ModalUnderTest& m) {
            answer(id_yes);
            answer(id_ok, "Warning", &warning);
            m.press(button);
            m.press(id_cancel);
        });
        EXPECT_EQ(warning, "Internal reference module could not be identified");
    }
}

// A running measurement's link whose requests nobody serves: a wait that nothing else ends gives
// up after 50 passes of 100 ms and says so in a box over the configuration dialog, one wording
// for a flush and one for a read.
TEST_F(IntrefDialogs, AWaitOnARunsLinkThatGivesUpIsShownOverTheDialog)
{
    const INTREF_CLOCK saved = intref_clock;
    intref_clock = {[] { return static_cast<uint32_t>(fake_now); }, [](int ms) { fake_now += ms; }};
    UNIT unit("58710.300011 intref");
    CV_IO_CONTEXT io("58710.300011", 32, 0x100000);
    ASSERT_TRUE(io.connect());
    context->option_store.put("Device ID", "58710.300011");
    intref_run_publish(*context, io);
    const std::unique_ptr<INTREF_DIALOG_LINK> borrowed = intref_borrowed_dialog_link(*context);
    std::string flush, read;
    host_output();
    ui_test_expect_modal([&](ModalUnderTest& config) {
        answer(id_ok, "Error", &flush);
        context->intref->flush_until("OK", false, 250, 15);
        answer(id_ok, "Error", &read);
        context->intref->query("*IDN?\r", 10'000, 100);
        config.press(id_cancel);
    });
    run_intref_config_dialog(*context, *borrowed, nullptr);
    intref_run_end(*context);
    intref_clock = saved;
    EXPECT_EQ(flush, "Lost communication with device");
    EXPECT_EQ(read, "Communication with device lost");
    EXPECT_TRUE(context->intref->communication_lost());
    const std::string output = host_output();   // boxes, not failure lines
    EXPECT_EQ(output.find("Lost communication with device"), std::string::npos) << output;
    EXPECT_EQ(output.find("Communication with device lost"), std::string::npos) << output;
}

TEST_F(IntrefDialogs, StoredCalibrationVoltagesAreClamped)
{
    struct ROW {
        const char* typed;
        const char* stored;
        const char* notice;
    };
    const ROW rows[] = {{"7", "5.0", "Clamping out-of-range tuning voltage to 5.0V"},
                        {"abc", "0.0", "Clamping out-of-range tuning voltage to 0.0V"},
                        {" 2.5 ", "2.5", nullptr}};
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& cal) {
            UiDialog* c = cal.dialog();
            EXPECT_EQ(cal.title(), "Internal reference calibration options");
            EXPECT_EQ(dialog_default_button(c), id_ok);
            for (const ROW& row : rows) {
                link.sent.clear();
                dialog_set_text(c, IDC_CAL_IR2 + CAL_DAC, row.typed);
                if (row.notice) {
                    std::string text;
                    answer(id_ok, "Notice", &text);
                    cal.press(IDC_CAL_IR2 + CAL_STORE);
                    EXPECT_EQ(text, row.notice);
                } else {
                    cal.press(IDC_CAL_IR2 + CAL_STORE);
                }
                if (link.sent.empty()) {
                    ADD_FAILURE() << "nothing sent for " << row.typed;
                    continue;
                }
                EXPECT_NE(link.sent[0].find(std::string(";:CH2:CAL:USER:DAC ") + row.stored + ";:CH2:CAL:SEL USER\r"),
                          std::string::npos)
                    << link.sent[0];
                EXPECT_EQ(link.sent.back(), "cal:info:cur 0.3\r");
            }
            link.sent.clear();
            cal.press(IDC_CAL_STD + CAL_RECALL_FACT);
            EXPECT_EQ(link.sent.front(), "STD:CAL:SEL FACT\r");
            cal.press(id_ok);
        });
        m.press(IDC_CALIBRATION);
        m.press(id_cancel);
    });
}

// A channel locked to a reference tunes itself: its "DAC voltage" turns read-only with the lock
// mode the module reports, and editable again in free run; the atomic standard's stays editable.
TEST_F(IntrefDialogs, CalibrationDacVoltagesFollowTheLockModes)
{
    struct ROW {
        const char* ch1_mode;
        const char* ch2_mode;
        bool ch1_read_only, ch2_read_only;
    };
    const ROW rows[] = {{"2", "0", true, true},  {"3", "1", true, false},   {"5", "0", true, true},
                        {"6", "4", true, false}, {"4", "4", false, false}, {"0", "0", false, true}};
    std::vector<std::string> ch1(25, "0"), ch2(10, "0");
    run([&](UiDialog*, ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& cal) {
            UiDialog* c = cal.dialog();
            for (const ROW& row : rows) {
                SCOPED_TRACE(std::string(row.ch1_mode) + "/" + row.ch2_mode);
                ch1[0] = row.ch1_mode;
                ch2[0] = row.ch2_mode;
                link.shared.take_line(ch1_info(ch1));
                link.shared.take_line(info_line("CH2:INFO ", ch2));
                tick(100);
                EXPECT_EQ(dialog_is_read_only(c, IDC_CAL_IR1 + CAL_DAC), row.ch1_read_only);
                EXPECT_EQ(dialog_is_read_only(c, IDC_CAL_IR2 + CAL_DAC), row.ch2_read_only);
                EXPECT_FALSE(dialog_is_read_only(c, IDC_CAL_STD + CAL_DAC));
            }
            cal.press(id_ok);
        });
        m.press(IDC_CALIBRATION);
        m.press(id_cancel);
    });
}

TEST_F(IntrefDialogs, AutomaticCalibrationNeedsAnExternalLockAndRestoresTheOptions)
{
    std::vector<std::string> fields(25, "0");
    fields[1] = "4";   // free run
    fields[3] = "19";
    fields[22] = "2.5";
    fields[23] = "2.4";
    run([&](UiDialog*, ModalUnderTest& m) {
        link.shared.take_line(ch1_info(fields));
        ui_test_expect_modal([&](ModalUnderTest& cal) {
            std::string text;
            answer(id_ok, "Error", &text);
            cal.press(IDC_AUTO_CAL);
            EXPECT_EQ(text, "Channel 1 lock source must be external 10 MHz or 1PPS");
            fields[1] = "2";   // external 10 MHz
            link.shared.take_line(ch1_info(fields));
            link.sent.clear();
            const std::string before = context->option_store.find("Ext 10M loop time")->str();
            ui_test_expect_modal([&](ModalUnderTest& autocal) {
                EXPECT_EQ(autocal.title(), "Atomic standard user calibration (Approx. 5 minutes)");
                EXPECT_EQ(dialog_text(autocal.dialog(), IDC_AUTOCAL_MESSAGE), "Calibrating internal atomic standard...");
                context->option_store.put("Ext 10M loop time", "999");   // as a run-time change would
                autocal.press(id_cancel);
            });
            cal.press(IDC_AUTO_CAL);
            EXPECT_EQ(link.sent.front(), "CH1:EXT:TIME 10;DAMP 0.7\r");
            EXPECT_EQ(context->option_store.find("Ext 10M loop time")->str(), before);
            const std::vector<std::string> commands = intref_set_commands(*context);
            EXPECT_GE(link.sent.size(), 2u);
            if (link.sent.size() >= 2) {
                EXPECT_EQ(std::vector<std::string>(link.sent.end() - 2, link.sent.end()), commands);
            }
            cal.press(id_ok);
        });
        m.press(IDC_CALIBRATION);
        m.press(id_cancel);
    });
}

// The automatic calibration puts the options back with the record still bound to them: a field the
// acquisition dialog stores afterwards reaches the settings a run reads, and its Cancel still puts
// back the unit chosen before the calibration.
TEST_F(IntrefDialogs, AfterAnAutomaticCalibrationTheSettingsFollowTheAcquisitionDialog)
{
    static std::vector<FOUND_DEVICE> units;
    const std::string first = std::to_string(getpid()) + ".1", second = std::to_string(getpid()) + ".2";
    units = {{"Brisvale 77300A (" + first + " IR)", false}, {"Brisvale 77300A (" + second + " IR)", false}};
    calvaro_device_scan = [] { return units; };
    intref_dialog_connect = connect_fake;
    std::vector<std::string> fields(25, "0");
    fields[1] = "2";   // external 10 MHz
    fields[3] = "19";
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "Start" : "Cancel");
        new_context();
        context->option_store.put("Device ID", first.c_str());
        context->option_store.put("Trace", "as stored");
        auto* fake = new FAKE_LINK;
        next_link = fake;
        bool calibrated = false;
        ui_test_expect_modal([&](ModalUnderTest& acquisition) {
            UiDialog* d = acquisition.dialog();
            ASSERT_TRUE(ui_test_choose(d, IDC_DEVICE, 1));
            tick(ACQ_DIALOG_TICK_MS);
            EXPECT_STREQ(context->settings->device_id.value, second.c_str());
            ui_test_expect_modal([&](ModalUnderTest& config) {
                ui_test_expect_modal([&](ModalUnderTest& cal) {
                    fake->shared.take_line(ch1_info(fields));
                    ui_test_expect_modal([&](ModalUnderTest& autocal) {
                        calibrated = true;
                        autocal.press(id_cancel);
                    });
                    cal.press(IDC_AUTO_CAL);
                    cal.press(id_ok);
                });
                config.press(IDC_CALIBRATION);
                config.press(id_cancel);
            });
            acquisition.press(IDC_INTREF);
            dialog_set_text(d, IDC_TRACE, "edited after the calibration");
            EXPECT_TRUE(acquisition.press(start ? id_ok : id_cancel));
        });
        EXPECT_EQ(show_acquisition_dialog(*context, nullptr), start ? ACQ_DIALOG_START : ACQ_DIALOG_CANCELLED);
        EXPECT_TRUE(calibrated);
        const ACQ_SETTINGS& s = *context->settings;
        EXPECT_STREQ(s.device_id.value, start ? second.c_str() : first.c_str());
        EXPECT_STREQ(s.trace.value, start ? "edited after the calibration" : "as stored");
    }
}

TEST_F(IntrefDialogs, HelpTitles)
{
    const std::pair<int, const char*> config[] = {
        {id_ok, "Accept changes"}, {IDC_RESTORE_DEFAULTS, "Restore loop parameter defaults"},
        {IDC_IR1_MODE, "INT REF 1 lock mode"}, {IDC_CSAC_DAMPING, "INT REF 1 loop damping factor (Internal atomic standard)"},
        {IDC_PPS_HEALTH, "External 1PPS servo loop status"}, {IDC_IR1_TIME, "INT REF 2 loop time constant when locked to INT REF 1"},
        {IDC_LOCK_ALERTS, "Lock error alerts"}, {IDC_CALIBRATION, "Calibration options"},
    };
    run([&](UiDialog* d, ModalUnderTest& m) {
        for (const auto& [id, title] : config) {
            intref_config_help(nullptr, d, id);
            EXPECT_EQ(dialog_text(d, IDC_HELP_TITLE), title) << id;
        }
        ui_test_expect_modal([&](ModalUnderTest& cal) {
            UiDialog* c = cal.dialog();
            const double hz[3] = {-1.25, 3.0, 0.5};
            intref_calibration_help(c, IDC_CAL_IR1 + CAL_DAC, hz);
            EXPECT_EQ(dialog_text(c, IDC_HELP_TITLE), "INT REF 1 real-time tuning voltage");
            EXPECT_NE(dialog_text(c, IDC_HELP_TEXT).find("approximately -1.2 Hz/volt"), std::string::npos);
            intref_calibration_help(c, IDC_CAL_STD + CAL_DAC, hz);
            EXPECT_NE(dialog_text(c, IDC_HELP_TEXT).find("0.5 Hz/volt"), std::string::npos);
            intref_calibration_help(c, IDC_AUTO_CAL, hz);
            EXPECT_EQ(dialog_text(c, IDC_HELP_TITLE), "Automatic user calibration");
            cal.press(id_ok);
        });
        m.press(IDC_CALIBRATION);
        m.press(id_cancel);
    });
}

}  // namespace

namespace {

TEST_F(IntrefDialogs, DialogCyclesLeaveNothingBehind)
{
    for (int cycle = 0; cycle < 100; ++cycle) {
        run([&](UiDialog*, ModalUnderTest& m) {
            link.shared.take_line("reply " + std::to_string(cycle));
            tick(250);
            ui_test_expect_modal([](ModalUnderTest& cal) {
                fake_now += 100;
                ui_test_fire_due_timers();
                cal.press(id_ok);
            });
            m.press(IDC_CALIBRATION);
            m.press(id_cancel);
        });
    }
    EXPECT_EQ(intref_dialog_open_count, 0);
}

}  // namespace
