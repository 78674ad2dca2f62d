// The lists that start-up reads from the settings: noise markers, recent scripts and legend
// fields.
#include "shell/settings/program_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::vector<double> markers() { return {std::begin(noise_markers), std::end(noise_markers)}; }

TEST(ProgramLists, NoiseMarkersComeFromTheFileOrTheDefaultsOnAFirstStart)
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

TEST(ProgramLists, RecentScriptsNeedAComma)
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

TEST(ProgramLists, LegendFieldsDropObsoleteNamesAddDefaultsAndSortInGroupOrder)
{
    KVSTORE<KVAL> settings;
    settings.put("viewable_parameter", "0x41000201 \"Acquired\" kept value");
    settings.put("viewable_parameter", "0x10000000 \"Clock A\" old");
    settings.put("viewable_parameter", "0x01000004 \"tau0\" 1 s");
    settings.put("viewable_parameter", "0x01000004 \"Bins\" 29");
    read_legend_fields(settings);

    const auto find = [](const char* name) {
        return std::find_if(legend_fields.begin(), legend_fields.end(),
                            [&](const LEGEND_PARAMETER_TEXT& f) { return f.name == name; });
    };
    EXPECT_EQ(find("Clock A"), legend_fields.end());
    ASSERT_NE(find("Acquired"), legend_fields.end());
    EXPECT_EQ(find("Acquired")->value, "kept value");
    ASSERT_NE(find("Mask Margin"), legend_fields.end());
    EXPECT_EQ(find("Mask Margin")->flags, 0x40000000u);
    EXPECT_EQ(legend_fields.size(), 17u) << "two of the file's fields and the fifteen defaults";

    ASSERT_GE(legend_fields.size(), 4u);
    EXPECT_EQ(legend_fields[0].name, "Bins") << "group 0x01, names without regard to case";
    EXPECT_EQ(legend_fields[1].name, "tau0");
    EXPECT_TRUE(std::is_sorted(legend_fields.begin(), legend_fields.end(),
                               [](const LEGEND_PARAMETER_TEXT& a, const LEGEND_PARAMETER_TEXT& b) {
                                   return (a.flags >> 24) < (b.flags >> 24);
                               }));
}

}  // namespace
