// A script that fills the script heap is stopped and reported; the program goes on and the next
// script runs. The engine starts here with a small heap so that the limit comes quickly.
#include "script/script_engine.h"
#include "script/script_runtime.h"

#include "core/console_capture.h"
#include "core/reporting.h"
#include "model/script_slot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string write_script(const std::string& name, const std::string& text)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".js")).string();
    std::ofstream(path) << text;
    return path;
}

TEST(ScriptHeap, AScriptThatFillsTheHeapIsStoppedNotTheProgram)
{
    SCRIPT_ENGINE_OPTIONS options;
    options.heap_limit_bytes = 48u << 20;
    ASSERT_TRUE(script_engine_start(options));
    const std::string greedy = write_script("greedy", "var kept = [];\n"
                                                      "for (;;) kept.push(new Array(100000).fill(1.5));\n");
    ConsoleCapture console;
    EXPECT_FALSE(run_script(greedy.c_str()));
    const std::string printed = console.take();
    EXPECT_NE(printed.find(greedy + " 2: Script ran out of memory"), std::string::npos) << printed;
    EXPECT_FALSE(script_slots[0].in_use);

    const std::string next = write_script("next", "Print('still here')");
    EXPECT_FALSE(run_script(next.c_str()));
    EXPECT_STREQ(status_text, "still here");
    std::remove(greedy.c_str());
    std::remove(next.c_str());
    script_engine_shutdown();
}

}  // namespace
