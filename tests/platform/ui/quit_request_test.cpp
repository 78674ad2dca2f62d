// A quit request belongs to the window it was posted for: a window created after it starts clean.
#include <gtest/gtest.h>

#include "platform/ui/top_window.h"
#include "platform/ui/ui_fixture.h"

namespace {

class QuitRequest : public TopWindowTest {};

TEST_F(QuitRequest, AQuitNotReachedBeforeTheWindowWentDoesNotEndTheNextWindow)
{
    ui::post_quit();
    ui::destroy_top_window();
    ASSERT_TRUE(ui::create_top_window("second", {}));
    EXPECT_FALSE(ui::pump_events());

    ui::post_quit();
    EXPECT_TRUE(ui::pump_events());
    EXPECT_FALSE(ui::pump_events()) << "reached once";
}

}  // namespace
