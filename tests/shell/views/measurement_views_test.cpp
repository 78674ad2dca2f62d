#include "shell/views/measurement_views.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VIEW_CASE {
    int letter;
    uint32_t flag;
    int family;
    int x_axis;
    int y_axis;
};

TEST(MeasurementViews, LetterProperties)
{
    const VIEW_CASE cases[] = {
        {'a', 0x8, 1, 2, 2},     {'m', 0x10, 1, 2, 2},    {'h', 0x40, 1, 2, 2},
        {'t', 0x20, 1, 2, 2},    {'M', 0x80, 1, 2, 2},    {'x', 0x8, 1, 2, 2},
        {'p', 0x2, 2, 1, 1},     {'w', 0x4, 2, 1, 1},     {'f', 0x1, 2, 1, 1},
        {'F', 0x10000, 3, 1, 1}, {'P', 0x40000, 4, 2, 1}, {'A', 0x20000, 5, 2, 1},
        {'z', 0, 0, 0, 0},       {0, 0, 0, 0, 0},         {'a' + 256, 0, 0, 0, 0},
    };
    for (const VIEW_CASE& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(measurement_flag(c.letter), c.flag);
        EXPECT_EQ(measurement_family(c.letter), c.family);
        EXPECT_EQ(measurement_x_axis(c.letter), c.x_axis);
        EXPECT_EQ(measurement_y_axis(c.letter), c.y_axis);
        EXPECT_EQ(is_noise_view(c.letter), c.letter == 'P' || c.letter == 'A');
    }
}

TEST(MeasurementViews, MenuTableHoldsTheSelectableViewsInOrder)
{
    std::string letters;
    uint32_t flags = 0;
    for (const MEASUREMENT_VIEW& view : measurement_views) {
        letters += static_cast<char>(view.letter);
        EXPECT_EQ(flags & view.flag, 0u) << "flag bits are distinct";
        flags |= view.flag;
    }
    EXPECT_EQ(letters, "amhtMpwfFPA");
    EXPECT_STREQ(find_measurement_view('P')->menu_text, "&Phase noise \t P");
    EXPECT_STREQ(find_measurement_view('w')->menu_text, "&Phase difference (Original)\t w");
    EXPECT_EQ(find_measurement_view('x'), nullptr);
    EXPECT_EQ(find_measurement_view('q'), nullptr);
}

}  // namespace
