// Retriggering from the main window: with nothing to restart, the last driver or a message; a
// plot of a multichannel run is refused untouched; a finished single-channel plot is closed and
// the driver started again in its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/microsecond_timer.h"
#include "model/host/driver_registry.h"
#include "model/host/plugin_loader.h"
#include "shell/plugin_host_services.h"
#include "shell/shell_test_support.h"

namespace {

int starts = 0;
unsigned last_flags = 0;

bool counting_acquire(VXL_ACQ*, VXL_WINDOW, const VXL_STORE*, unsigned flags) {
  starts++;
  last_flags = flags;
  return false;
}

class Retrigger : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    reset_driver_registry();
    driver = VX_register_driver(nullptr, "Counting driver", 0x80, 1, 0, counting_acquire);
    order_driver_list();
    starts = 0;
    last_flags = 0;
  }
  void TearDown() override {
    reset_driver_registry();
    ShellTest::TearDown();
  }
  DRIVER_RECORD* driver = nullptr;
};

}  // namespace

TEST_F(Retrigger, NothingLoadedStartsTheLastDriverOrSaysSo) {
  std::snprintf(INI_last_driver, sizeof INI_last_driver, "%s", "No such driver");
  retrigger_acquisition(0, false);
  EXPECT_STREQ(alert_text, "No previous acquisition");
  EXPECT_EQ(starts, 0);
  std::snprintf(INI_last_driver, sizeof INI_last_driver, "%s", "counting DRIVER");
  retrigger_acquisition(0, false);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(last_flags & 0xFFu, 0u);
}

TEST_F(Retrigger, MultichannelPlotIsRefused) {
  SOURCE& first = add_plot(0);
  SOURCE& second = add_plot(1);
  first.children[first.n_children++] = &second;
  second.owner = second.primary = &first;
  retrigger_acquisition(1, false);
  EXPECT_NE(std::strstr(alert_text, "Can't retrigger multichannel acquisition"), nullptr);
  retrigger_acquisition(0, false);
  EXPECT_NE(std::strstr(alert_text, "Can't retrigger multichannel acquisition"), nullptr);
  EXPECT_EQ(count_loaded_sources(), 2);
  EXPECT_EQ(starts, 0);
}

TEST_F(Retrigger, FinishedPlotIsClosedAndItsDriverStarted) {
  SOURCE& plot = add_plot(0);
  plot.attributes.addstr("Driver", nullptr, "Counting driver");
  retrigger_acquisition(0, false);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(count_loaded_sources(), 0);
  EXPECT_EQ(last_flags & (VXL_NO_DIALOG | VXL_INTO_SELECTED_PLOT), 0u);   // not running: the dialog shows
  EXPECT_NE(last_flags & VXL_ALWAYS, 0u);

  SOURCE& orphan = add_plot(1);
  orphan.attributes.addstr("Driver", nullptr, "Gone driver");
  retrigger_acquisition(0, true);
  EXPECT_STREQ(alert_text, "Original acquisition driver not available");
  EXPECT_EQ(starts, 1);
}
