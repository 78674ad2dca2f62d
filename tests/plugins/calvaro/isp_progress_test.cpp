// The programmer's console output filtered into progress lines.
#include <gtest/gtest.h>

#include "calvaro/intref/isp_progress.h"

#include <string>
#include <vector>

TEST(IspProgress, FilterTable)
{
    struct STEP {
        int level;
        const char* text;
    } steps[] = {
        {1, "Synchronizing (ESC to abort)"},
        {1, ".........."},
        {1, " OK\n"},
        {1, "Sending 'syst:isp'\n"},
        {1, "Wrong answer on Password\n"},
        {1, "Programming and verifying "},
        {1, "done\n"},
        {3, "Download complete"},
        {1, "\nignored after complete\n"},
        {1, "Erasing sectors 0 2\n"},
        {3, "nothing special"},
        {1, "\nshown again\n"},
    };
    std::vector<std::string> shown;
    ISP_PROGRESS progress([&](const std::string& line) { shown.push_back(line); });
    for (const STEP& s : steps)
        progress.text(s.level, s.text);
    const std::vector<std::string> expected = {
        "Synchronizing.............OK",
        "Programming and verifying",
        "Erasing sectors 0 2",
        "shown again",
    };
    EXPECT_EQ(shown, expected);
}

TEST(IspProgress, LinePieces)
{
    std::vector<std::string> shown;
    ISP_PROGRESS progress([&](const std::string& line) { shown.push_back(line); });
    progress.line_piece("Entering ISP mode\n");
    progress.line_piece("  half ");
    progress.clear_line();
    progress.line_piece(std::string(200, 'a'));
    progress.line_piece("b\n");  // a full line is written over from the start
    progress.line_piece("Resetting target\n");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Entering ISP mode");
    EXPECT_EQ(shown[1], "b");
    EXPECT_EQ(shown[2], "Resetting target");
}
