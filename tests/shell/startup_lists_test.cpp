// The lists that start-up reads from the settings: noise markers and recent scripts.
#include "shell/startup_lists.h"

#include "render/plot/graph_interaction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<double> markers() { return {std::begin(noise_markers), std::end(noise_markers)}; }

TEST(StartupLists, NoiseMarkersComeFromTheFileOrTheDefaultsOnAFirstStart)
{
    KVSTORE<KVAL> settings;
    read_noise_markers(settings, false);
    EXPECT_EQ(markers(), (std::vector<double>{0.1, 1, 10, 100, 1000, 10000, 100000, 1000000, 0, 0}));

    read_noise_markers(settings, true);
    EXPECT_EQ(markers(), std::vector<double>(10, 0.0)) << "a file without markers has none";

    for (int i = 1; i <= 12; ++i)
        settings.put("noise_marker", std::to_string(i * 1.5).c_str());
    read_noise_markers(settings, true);
    EXPECT_EQ(markers(), (std::vector<double>{1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5, 15}));
}

TEST(StartupLists, RecentScriptsNeedAComma)
{
    KVSTORE<KVAL> settings;
    settings.put("recent_script", "60000.5,/s/a.js");
    settings.put("recent_script", "/s/no_comma.js");
    settings.put("recent_script", "60001.25,/s/with, comma.js");
    for (int i = 0; i < 12; ++i)
        settings.put("recent_script", ("1," + std::string(400, 'p') + std::to_string(i)).c_str());
    read_recent_scripts(settings);
    ASSERT_EQ(recent_scripts.size(), 10u);
    EXPECT_DOUBLE_EQ(recent_scripts[0].mjd, 60000.5);
    EXPECT_EQ(recent_scripts[0].path, "/s/a.js");
    EXPECT_EQ(recent_scripts[1].path, "/s/with, comma.js");
    EXPECT_EQ(recent_scripts[2].path.size(), 401u) << "paths are kept whole";
}

}  // namespace
