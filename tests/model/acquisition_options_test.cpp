// The acquisition options survive the settings files.
#include <gtest/gtest.h>

#include "model/acquisition_options.h"
#include "model/vxm_test_support.h"
#include "settings/settings_store.h"

namespace {

TEST(AcquisitionOptions, RowsAreSavedAndReadBackWithTheSettings)
{
    ScratchFolder folder;
    ACQUISITION_OPTIONS* options = reset_acquisition_options();
    options->put("aux2_enable", "True");
    options->put("aux2_source", "/dev/ttyACM1:baud=9600");
    options->put("aux2_field", "3");
    ASSERT_TRUE(save_settings((folder.folder.string() + "/").c_str()));

    options = reset_acquisition_options();
    EXPECT_FALSE(options->aux[1].enable.value);
    load_settings((folder.folder.string() + "/").c_str());
    EXPECT_TRUE(options->aux[1].enable.value);
    EXPECT_STREQ(options->aux[1].source.value, "/dev/ttyACM1:baud=9600");
    EXPECT_EQ(options->aux[1].field.value, 3);
    EXPECT_STREQ(options->aux[0].source.value, "/dev/ttyUSB0:baud=115200 parity=N data=8 stop=1");
}

}  // namespace
