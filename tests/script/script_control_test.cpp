// Print and the Script* functions, and the calling rules they share: numbers, booleans, texts,
// rounding and the number formats.
#include "script_test_support.h"

#include <filesystem>

#include "platform/sys/file_ops.h"
#include "platform/sys/sound.h"
#include "platform/sys/xdg_folders.h"
#include "platform/ui/dialog.h"

namespace {

using ScriptControl = ScriptTest;

struct CALL_CASE {
    const char* js;
    const char* expected;
};

TEST_F(ScriptControl, CallingRules)
{
    script_parameters = {"zero", "one", "2.5e3", "x"};
    SCRIPT_SLOT& slot = live_script();
    const CALL_CASE cases[] = {
        {"ScriptShowTTY(1); ScriptShowTTY()", "false"},
        {"ScriptShowTTY(true); ScriptShowTTY()", "true"},
        {"TimeSleep()", "throw: Usage: TimeSleep(msec)"},
        {"TimeSleep('5')", "throw: Usage: TimeSleep(msec)"},
        {"TimeSetTimer(NaN)", "throw: Usage: TimeSetTimer(msec [, persist])"},
        {"TimeSetTimer(Infinity)", "throw: Usage: TimeSetTimer(msec [, persist])"},
        {"ScriptSetWindowTitle(Symbol('s'))", "throw: Usage: ScriptSetWindowTitle(title)"},
        {"ScriptSetWindowTitle({toString() { throw 'inner' }})", "throw: Usage: ScriptSetWindowTitle(title)"},
        {"ScriptStrParam(0.5)", "one"},
        {"ScriptStrParam(-0.4)", "zero"},
        {"ScriptStrParam(4)", "throw: ScriptStrParam(): Specified parameter not available"},
        {"ScriptNumParam(2)", "2500"},
        {"ScriptNumParam(3)", "throw: ScriptNumParam(): Specified parameter is non-numeric"},
        {"ScriptParamCount()", "4"},
        {"ScriptNumVal('%.3f', 2)", "2.000"},
        {"ScriptNumVal('%%%g%%', 0.5)", "%0.5%"},
        {"ScriptNumVal('%+10.2le', 12345)", " +1.23e+04"},
        {"ScriptNumVal('%.3f', '2')", "throw: Usage: ScriptNumVal(format_spec, value)"},
        {"ScriptMinsToHMS(61.5)", "1h 1m 30s"},
    };
    for (const CALL_CASE& c : cases)
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
    for (const char* refused : {"%s", "%n", "%d", "%f%f", "%*f", "%.5000f", "", "%", "%lf\\u0000%s"})
        EXPECT_EQ(eval(slot, std::string("ScriptNumVal('") + refused + "', 1)"),
                  "throw: ScriptNumVal(): format must hold one floating-point conversion")
            << refused;
}

TEST_F(ScriptControl, TimeSleepRefusesWhatCannotBeSlept)
{
    SCRIPT_SLOT& slot = live_script();
    // The script clock counts microseconds in 64 bits and reads 1 s now.
    const std::string beyond_the_clock = std::to_string((INT64_MAX - 1'000'000) / 1000 + 1);
    for (const std::string& msec : {std::string("NaN"), std::string("Infinity"), std::string("-Infinity"), std::string("-1"),
                                    std::string("-0.6"), std::string("1e308"), beyond_the_clock})
        EXPECT_EQ(eval(slot, "TimeSleep(" + msec + ")"), "throw: Usage: TimeSleep(msec)") << msec;
    EXPECT_EQ(slept_ms, 0);
    EXPECT_EQ(eval(slot, "TimeSleep(-0.4); TimeSleep(2.5)"), "undefined");
    EXPECT_EQ(slept_ms, 3);
}

TEST_F(ScriptControl, PrintGoesToTheRunHeadsConsoleElseTheStatusLine)
{
    SCRIPT_SLOT& slot = live_script();
    eval(slot, "Print('a', 1, 'b', '', Symbol('s'))");
    EXPECT_STREQ(status_text, "a1b<string conversion failed>");

    SOURCE& head = add_plot(0);
    SOURCE& channel = add_plot(1);
    channel.primary = channel.owner = &head;
    slot.bound_plot = &channel;
    eval(slot, "Print('a', 1, 'b')");
    EXPECT_STREQ(head.console[CONSOLE_LINES - 1], "a1b");
    EXPECT_STREQ(channel.console[CONSOLE_LINES - 1], "");
}

TEST_F(ScriptControl, ConsoleHeadersNeedLineZeroOrOneAndABoundPlot)
{
    SCRIPT_SLOT& slot = live_script();
    EXPECT_EQ(eval(slot, "ScriptSetTTYHeader(2)"), "throw: Usage: ScriptSetTTYHeader(linenum [,text])");
    EXPECT_EQ(eval(slot, "ScriptSetTTYHeader(0)"),
              "throw: ScriptSetTTYHeader(): No measurement is associated with this script instance");
    slot.bound_plot = &add_plot(0);
    EXPECT_EQ(eval(slot, "ScriptSetTTYHeader(1, 'Run 1')"), "");
    EXPECT_EQ(eval(slot, "ScriptSetTTYHeader(1)"), "Run 1");
    EXPECT_EQ(eval(slot, "TimeSecsSinceTrigger() >= 0"), "true");
    slot.bound_plot = nullptr;
    EXPECT_EQ(eval(slot, "TimeMinsSinceTrigger()"), "throw: No measurement is associated with this script instance");
}

TEST_F(ScriptControl, ShowingTheConsoleReachesTheBoundPlots)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& bound = add_plot(0);
    SOURCE& other = add_plot(1);
    bound.script = &slot;
    bound.console_shown = other.console_shown = 1;
    EXPECT_EQ(eval(slot, "ScriptShowTTY(false)"), "true");
    EXPECT_EQ(slot.console_shown, 0);
    EXPECT_EQ(bound.console_shown, 0);
    EXPECT_EQ(other.console_shown, 1);
}

TEST_F(ScriptControl, BindingToAPlotIsRefusedForNoPlotAndForAnotherScriptsRun)
{
    SCRIPT_SLOT& first = live_script("", "first.js");
    SCRIPT_SLOT& second = live_script("", "second.js");
    SOURCE& head = add_plot(0);
    SOURCE& channel = add_plot(1);
    channel.primary = channel.owner = &head;
    EXPECT_EQ(eval(first, "ScriptBindToPlot(2)"), "throw: ScriptBindToPlot: selection does not refer to a valid plot");
    EXPECT_EQ(eval(first, "ScriptBindToPlot(1); ScriptBoundToPlot()"), "1");
    EXPECT_EQ(eval(second, "ScriptBindToPlot(0)"),
              "throw: ScriptBindToPlot(): Only one script at a time may access a plot from a given acquisition");
    EXPECT_EQ(eval(first, "ScriptUnbind(); ScriptBoundToPlot()"), "-1");
    EXPECT_EQ(eval(second, "ScriptBindToPlot(0); ScriptBoundToPlot()"), "0");
}

TEST_F(ScriptControl, NamesOfTheScriptAndTheProgram)
{
    SCRIPT_SLOT& slot = live_script("", "named.js");
    EXPECT_EQ(eval(slot, "ScriptFilename(false)"), "named.js");
    EXPECT_EQ(eval(slot, "ScriptFilename(true)"), folder.path("named.js"));
    // Named on the command line relative to the working folder: still its full path.
    write_script("function EventRunScript() { TimeSetTimer(1000000, true); }", "relative.js");
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.folder);
    const bool ran = run_script("relative.js");
    std::filesystem::current_path(working);
    ASSERT_TRUE(ran);
    SCRIPT_SLOT* relative = nullptr;
    for (SCRIPT_SLOT& s : script_slots) {
        if (s.in_use && std::string(s.file_name) == "relative.js")
            relative = &s;
    }
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(eval(*relative, "ScriptFilename(true)"), folder.path("relative.js"));
    EXPECT_EQ(eval(*relative, "ScriptFilename(false)"), "relative.js");
    EXPECT_EQ(eval(slot, "ScriptStrParam(0)"), "throw: ScriptStrParam(): Specified parameter not available")
        << "no command-line parameters";
    EXPECT_EQ(eval(slot, "ScriptHostFilename(false)"), "script_tests V1.730 of Jan 24 2024");
    const std::string full = eval(slot, "ScriptHostFilename()");
    EXPECT_EQ(full.front(), '/');
    EXPECT_NE(full.find("/script_tests V1.730 of Jan 24 2024"), std::string::npos) << full;
    EXPECT_EQ(eval(slot, "ScriptSetWindowTitle('Run A')"), "");
    EXPECT_EQ(eval(slot, "ScriptSetWindowTitle('Run B')"), "Run A");
    EXPECT_STREQ(custom_window_title, "Run B");
    EXPECT_EQ(eval(slot, "ScriptLastStatusMsg()"), status_text);
}

TEST_F(ScriptControl, BoxesReturnThePressedButtonAndTheTypedText)
{
    SCRIPT_SLOT& slot = live_script();
    std::vector<std::string> shown;
    ui_test_expect_modal([&](ModalUnderTest& box) {
        UiDialog* d = box.dialog();
        for (int id = BOX_FIRST_BUTTON; id < BOX_FIRST_BUTTON + 5; ++id)
            shown.push_back(dialog_is_visible(d, id) ? dialog_text(d, id) : "-");
        EXPECT_EQ(box.title(), "Caption");
        EXPECT_EQ(dialog_text(d, BOX_MESSAGE), "Message");
        box.press(BOX_FIRST_BUTTON + 3);
    });
    EXPECT_EQ(eval(slot, "ScriptMessageBox('Caption', 'Message', 'A', 'B')"), "1");
    EXPECT_EQ(shown, (std::vector<std::string>{"-", "A", "-", "B", "-"}));

    ui_test_expect_modal([&](ModalUnderTest& box) {
        UiDialog* d = box.dialog();
        EXPECT_EQ(dialog_text(d, BOX_FIELD), "preset");
        dialog_set_text(d, BOX_FIELD, "typed");
        box.press(BOX_FIRST_BUTTON + 2);
    });
    EXPECT_EQ(eval(slot, "var field = {value: 'preset'}; ScriptGetString('C', 'M', field, 'x', 'y', 'z') + field.value"),
              "1typed");
    EXPECT_EQ(eval(slot, "ScriptGetString('C', 'M', 'not an object', 'x')"),
              "throw: Usage: ScriptGetString(caption, message, usertext_object, btn1_text [, btn2_text [, btn3_txt]])");
}

TEST_F(ScriptControl, AnAlertBoxShowsTheMessageAsItIs)
{
    SCRIPT_SLOT& slot = live_script();
    ShownMessage seen;
    answer_next(id_ok, &seen);
    eval(slot, "ScriptAlertBox('Note', '100% %s done')");
    EXPECT_EQ(seen.caption, "Note");
    EXPECT_EQ(seen.text, "100% %s done");
}

TEST_F(ScriptControl, ScriptEndSaysFinishedOnlyWithoutAnAlertAndTheCodeAfterItRuns)
{
    SCRIPT_SLOT& slot = live_script("", "ending.js");
    SOURCE& plot = add_plot(0);
    plot.script = &slot;
    EXPECT_EQ(eval(slot, "ScriptEnd(); 'went on'"), "went on");
    EXPECT_STREQ(status_text, "ending.js finished");
    EXPECT_TRUE(slot.terminated);
    EXPECT_EQ(plot.script, nullptr);
    main_loop_pass();
    EXPECT_FALSE(slot.in_use);

    SCRIPT_SLOT& alerted = live_script("", "alerted.js");
    std::snprintf(alert_text, sizeof alert_text, "%s", "Something failed");
    std::snprintf(status_text, sizeof status_text, "%s", "before");
    eval(alerted, "ScriptEnd()");
    EXPECT_STREQ(status_text, "before");
}

TEST_F(ScriptControl, TheExitFunctionEndsTheLoopWithItsCode)
{
    SCRIPT_SLOT& slot = live_script();
    eval(slot, "FileExitApplication(2.5)");
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(exit_code, 3);
}

TEST_F(ScriptControl, SoundFilesAreTakenFromTheProgramFolderUnlessAPathIsGiven)
{
    static std::vector<std::string> played;
    played.clear();
    set_sound_note_hook([](const char* name) { played.push_back(name); });
    SCRIPT_SLOT& slot = live_script();
    eval(slot, "ScriptPlaySound(''); ScriptPlaySound('ding.wav'); ScriptPlaySound('/sounds/done.wav')");
    set_sound_note_hook(nullptr);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], folder_of(executable_path()) + "ding.wav");
    EXPECT_EQ(played[1], "/sounds/done.wav");
}

}  // namespace
