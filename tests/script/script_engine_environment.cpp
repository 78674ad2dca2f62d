// The script engine lives for the whole test program, as it does for the program: started before
// the first test, freed after the last.
#include "script/script_engine.h"

#include <gtest/gtest.h>

namespace {

class ScriptEngineEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(script_engine_start()); }
    void TearDown() override { script_engine_shutdown(); }
};

const testing::Environment* const engine_environment = testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);

}  // namespace
