// The built Calvaro plug-in in the real host: loaded from a folder, bound to the host's services,
// listed in the Acquire menu, and shut down again.
#include <gtest/gtest.h>

#include "plugin_listing.h"
#include "tree_paths.h"

TEST(CalvaroPlugin, TheHostLoadsItAndListsTheInstrument)
{
    EXPECT_EQ(instruments_listed_for(CALVARO_VXL_PATH, "Calvaro_64.vxl"),
              std::vector<std::string>{"Brisvale 77300A ..."});
}
