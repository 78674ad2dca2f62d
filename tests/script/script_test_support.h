// Helpers of the script engine tests (the engine runs for the whole test program): the shell's
// services installed, a hand-driven script clock, script files in a scratch folder, JavaScript
// evaluated inside a slot's context, and the main loop's pass.
#pragma once

#include "core/console_capture.h"
#include "model/script_slot.h"
#include "script/script_calls.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/script_host.h"
#include "script/script_runtime.h"
#include "shell/main_loop.h"
#include "shell/plot_management.h"
#include "shell/script_services.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "shell/startup_lists.h"

#include <gtest/gtest.h>

#include <string>

// Control IDs of the script box dialogs: five buttons from 1200, the text field, the message.
inline constexpr int BOX_FIRST_BUTTON = 1200;
inline constexpr int BOX_FIELD = 1205;
inline constexpr int BOX_MESSAGE = 1066;

class ScriptTest : public ShellTest {
protected:
    static inline int64_t now_us = 0;
    static inline int64_t slept_ms = 0;

    void SetUp() override
    {
        ShellTest::SetUp();
        install_script_services();
        set_script_watchdog_limit(10);
        now_us = 1'000'000;
        slept_ms = 0;
        saved_timing = script_timing;
        script_timing = {[] { return now_us; }, [](int64_t ms) { slept_ms += ms; now_us += ms * 1000; }};
        recent_scripts.clear();
        script_parameters.clear();
        INI_last_script[0] = '\0';
        INI_check_for_updates = 3;
        INI_autosave_mins = 0;
        quit_requested = 0;
        exit_code = 0;
    }

    void TearDown() override
    {
        for (SCRIPT_SLOT& slot : script_slots) {
            if (slot.in_use)
                release_script_slot(&slot);
        }
        script_timing = saved_timing;
        recent_scripts.clear();
        script_parameters.clear();
        ShellTest::TearDown();
    }

    std::string write_script(const std::string& text, const std::string& name = "t.js")
    {
        const std::string path = folder.path(name);
        write_bytes(path, text);
        return path;
    }

    bool run(const std::string& text, const std::string& name = "t.js")
    {
        return run_script(write_script(text, name).c_str());
    }

    // The script's text of the value of the JavaScript, or "throw: <text>" when it threw.
    static std::string eval(SCRIPT_SLOT& slot, const std::string& js)
    {
        v8::Isolate* isolate = script_isolate();
        v8::HandleScope scope(isolate);
        v8::Local<v8::Context> context = slot_context(isolate, slot);
        v8::Context::Scope context_scope(context);
        v8::TryCatch caught(isolate);
        v8::Local<v8::Script> script;
        v8::Local<v8::Value> value;
        std::string text;
        if (!v8::Script::Compile(context, v8_text(isolate, js)).ToLocal(&script) || !script->Run(context).ToLocal(&value)) {
            value_text(isolate, caught.Exception(), text);
            return "throw: " + text;
        }
        value_text(isolate, value, text);
        return text;
    }

    // A script that stays alive (a persistent timer) in the first free slot; its slot.
    SCRIPT_SLOT& live_script(const std::string& body = "", const std::string& name = "live.js")
    {
        for (SCRIPT_SLOT& slot : script_slots) {
            if (!slot.in_use) {
                EXPECT_TRUE(run("function EventRunScript() { TimeSetTimer(1000000, true); }\n" + body, name));
                return slot;
            }
        }
        ADD_FAILURE() << "no free slot";
        return script_slots[0];
    }

    static void main_loop_pass()
    {
        MAIN_LOOP loop(50, "", "",
                       {[] { return now_us; }, [](int) {}, [] { return 1; }, [] {}});
        loop.pass();
    }

    ScratchFolder folder;

private:
    SCRIPT_TIMING saved_timing{};
};

// The number of times the text occurs.
inline int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
