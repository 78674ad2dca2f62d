#include "shell/settings/settings_lists.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(SettingsListText, FormatsEachListInTheCLocale)
{
    // Comma-decimal number output must not reach the file.
    const char* had = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_NE(had, nullptr) << "de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(noise_marker_text(1000.0), "1000.000000");
    EXPECT_EQ(noise_marker_text(0.1), "0.100000");
    EXPECT_EQ(recent_script_text({59123.25, "/home/u/run.js"}), "59123.250000,/home/u/run.js");
    EXPECT_EQ(legend_parameter_text({0x01000004, "Tau0", "1 s"}), "0x01000004 \"Tau0\" 1 s");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(SettingsListText, CutsLongTextsWithoutSplittingACharacter)
{
    EXPECT_EQ(plot_path_text(std::string(300, 'p')).size(), 259u);
    // "1.000000," and 1012 ASCII bytes fill 1021; a two-byte character would end at 1023.
    std::string path = std::string(1012, 'x') + "\xC3\xA9";
    std::string text = recent_script_text({1.0, path});
    EXPECT_EQ(text.size(), 1021u);
    EXPECT_EQ(text.back(), 'x');
    EXPECT_EQ(legend_parameter_text({0, "n", std::string(4000, 'v')}).size(), 3067u);
}

}  // namespace
