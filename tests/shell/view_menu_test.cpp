#include "shell/view_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "model/view_letters.h"

namespace {

TEST(ViewMenu, EveryViewOnceInMenuOrder)
{
    std::string letters;
    int flags = 0;
    for (const VIEW_MENU_ENTRY& entry : view_menu_entries) {
        letters += static_cast<char>(entry.letter);
        EXPECT_NE(measurement_family(entry.letter), FAMILY_NONE) << entry.text;
        EXPECT_EQ(flags & measurement_flag(entry.letter), 0) << entry.text;
        flags |= measurement_flag(entry.letter);
        // The key hint after the tab is the letter itself.
        const std::string text = entry.text;
        EXPECT_EQ(text.back(), entry.letter);
        EXPECT_NE(text.find('\t'), std::string::npos);
    }
    EXPECT_EQ(letters, "amhtMpwfFPA");
    EXPECT_STREQ(find_view_menu_entry('P')->text, "&Phase noise \t P");
    EXPECT_STREQ(find_view_menu_entry('w')->text, "&Phase difference (Original)\t w");
    EXPECT_EQ(find_view_menu_entry('x'), nullptr);
    EXPECT_EQ(find_view_menu_entry('q'), nullptr);
}

}  // namespace
