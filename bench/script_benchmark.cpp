// The script engine's costs: calls of a trivial script function through the calling rules (one
// script function per call, from a JavaScript loop), and one script's whole life from run_script
// of a one-line file to the release of its slot (a new context with the 133 functions each time).
#include "model/script_slot.h"
#include "script/script_calls.h"
#include "script/script_engine.h"
#include "script/script_runtime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string scratch_script(const std::string& name, const std::string& text)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".js")).string();
    std::ofstream(path) << text;
    return path;
}

void BM_TrivialScriptFunctionCalls(benchmark::State& state)
{
    script_engine_start();
    const std::string path = scratch_script("calls", "function EventRunScript() { TimeSetTimer(1000000, true) }\n"
                                                     "function calls(n) {\n"
                                                     "  var sum = 0;\n"
                                                     "  for (var i = 0; i < n; i++) sum += ScriptParamCount();\n"
                                                     "  return sum;\n"
                                                     "}\n");
    if (!run_script(path.c_str())) {
        state.SkipWithError("the script did not start");
        return;
    }
    SCRIPT_SLOT& slot = script_slots[0];
    constexpr int CALLS = 100000;
    v8::Isolate* isolate = script_isolate();
    for (auto _ : state) {
        v8::HandleScope scope(isolate);
        v8::Local<v8::Value> count = v8::Number::New(isolate, CALLS);
        benchmark::DoNotOptimize(call_script_function(slot, "calls", 1, &count, false));
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
    release_script_slot(&slot);
    std::remove(path.c_str());
}
BENCHMARK(BM_TrivialScriptFunctionCalls)->Unit(benchmark::kMillisecond);

void BM_OneLineScriptFromStartToRelease(benchmark::State& state)
{
    script_engine_start();
    const std::string path = scratch_script("one_line", "var answer = 6 * 7;\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(run_script(path.c_str()));   // no EventRunScript: released at once
    std::remove(path.c_str());
}
BENCHMARK(BM_OneLineScriptFromStartToRelease)->Unit(benchmark::kMillisecond);

}  // namespace
