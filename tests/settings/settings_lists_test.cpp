#include "settings/settings_lists.h"

#include "core/recording_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingsListText, FormatsEachListInTheCLocale)
{
    // Comma-decimal number output must not reach the file.
    COMMA_DECIMAL_LOCALE comma;
    ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(noise_marker_text(1000.0), "1000.000000");
    EXPECT_EQ(noise_marker_text(0.1), "0.100000");
    EXPECT_EQ(recent_script_text({59123.25, "/home/u/run.js"}), "59123.250000,/home/u/run.js");
    EXPECT_EQ(legend_parameter_text({0x01000004, "Tau0", "1 s"}), "0x01000004 \"Tau0\" 1 s");
}

TEST(SettingsListText, CutsLongTextsWithoutSplittingACharacter)
{
    // A plot path stays whole: a cut one would reopen another file.
    EXPECT_EQ(plot_path_text(std::string(300, 'p')).size(), 300u);
    // "1.000000," and 1012 ASCII bytes fill 1021; a two-byte character would end at 1023.
    std::string path = std::string(1012, 'x') + "\xC3\xA9";
    std::string text = recent_script_text({1.0, path});
    EXPECT_EQ(text.size(), 1021u);
    EXPECT_EQ(text.back(), 'x');
    EXPECT_EQ(legend_parameter_text({0, "n", std::string(4000, 'v')}).size(), 3067u);
}

}  // namespace
