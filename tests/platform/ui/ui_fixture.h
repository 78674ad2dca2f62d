// Base of tests that open dialogs or message boxes: starts the user-interface layer, arms the
// modal hooks afresh (a modal window that no handler expects is cancelled and recorded instead of
// waiting for a user) and checks afterwards that every modal window was expected and answered.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ui_startup());
        ui_test_reset();
        ui_test_arm();
    }
    void TearDown() override
    {
        EXPECT_TRUE(ui_test_unexpected_modals().empty());
        EXPECT_EQ(ui_test_pending_handlers(), 0);
        ui_test_reset();
    }
};

// A UiTest with the program's top window open, for tests of what the window does with keys.
class TopWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(ui::create_top_window("keys", {}));
    }
    void TearDown() override
    {
        ui::destroy_top_window();
        UiTest::TearDown();
    }
};
