#include "core/path_helpers.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathHelpers, SanitizesFileNames)
{
    const struct {
        const char* text;
        bool keep_path;
        bool keep_dots;
        const char* result;
    } cases[] = {
        {"  a:b.txt", false, false, "a-b-txt"},
        {"  a:b.txt", true, true, "a:b.txt"},
        {"dir/sub/f.vxm", true, true, "dir/sub/f.vxm"},
        {"dir/sub/f.vxm", false, true, "dir-sub-f.vxm"},
        {"R&D (v2)_~'x'-y*?<>|", false, false, "R&D (v2)_~'x'-y"},
        {"\"$\\", true, false, "\"$\\"},
        {"\xc3\xa9t\xc3\xa9", false, false, "t  "},
        // A line break shows as the legend shows it: one blank.
        {"Osc\nA/B", false, false, "Osc A-B"},
        {"Osc\r\n\xe2\x80\xa8" "A", false, false, "Osc   A"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(sanitize_filename(c.text, c.keep_path, c.keep_dots), c.result) << c.text;
    const std::string long_name(400, 'n');
    EXPECT_EQ(std::string(sanitize_filename(long_name.c_str(), false, false)), std::string(259, 'n'));
}

TEST(PathHelpers, MakesPaths)
{
    char buffer[32];
    EXPECT_STREQ(make_path("f.ini", "/home/u/", buffer, sizeof buffer), "/home/u/f.ini");
    EXPECT_STREQ(make_path("f.ini", "/home/u", buffer, sizeof buffer), "/home/u/f.ini");
    EXPECT_STREQ(make_path("/etc/f.ini", "/home/u", buffer, sizeof buffer), "/etc/f.ini");
    EXPECT_STREQ(make_path("f.ini", "", buffer, sizeof buffer), "f.ini");
    EXPECT_STREQ(make_path("f.ini", nullptr, buffer, sizeof buffer), "f.ini");
    char small[8];
    EXPECT_STREQ(make_path("name.ini", "/dir", small, sizeof small), "/dir/na");
}

TEST(PathHelpers, PathBesideProgramKeepsTheCase)
{
    EXPECT_EQ(path_beside_program("/Opt/Varnex/Bin/Varnex64", "varnex64", "readme.htm"), "/Opt/Varnex/Bin/readme.htm");
    EXPECT_EQ(path_beside_program("/Opt/Varnex/Bin/varnex64", "VARNEX64", "readme.htm"), "/Opt/Varnex/Bin/readme.htm");
    EXPECT_EQ(path_beside_program("/Opt/Tool/prog", "varnex64", "readme.htm"), "/Opt/Tool/prog");
}

// Any text (a trace name, another file's name) makes a file name: line breaks and other control
// characters and the characters of paths and patterns become one blank, and letters of every
// script stay.
TEST(PathHelpers, FileNamesFromAnyTextKeepLettersOfEveryScript)
{
    const struct {
        std::string text;
        size_t max_bytes;
        std::string name;
    } cases[] = {
        {"line1\nline2", 120, "line1 line2"},
        {"\r\n Osc\t\t7 \x7F", 120, "Osc 7"},
        {"\xD0\x93\xD0\xB5\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80", 120,
         "\xD0\x93\xD0\xB5\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80"},
        {"\xCE\xA4\xCE\xB1\xCE\xBB\xCE\xB1\xCE\xBD\xCF\x84\xCF\x89\xCF\x84\xCE\xAE\xCF\x82", 120,
         "\xCE\xA4\xCE\xB1\xCE\xBB\xCE\xB1\xCE\xBD\xCF\x84\xCF\x89\xCF\x84\xCE\xAE\xCF\x82"},
        {"\xE6\x8C\xAF\xE8\x8D\xA1\xE5\x99\xA8/A", 120, "\xE6\x8C\xAF\xE8\x8D\xA1\xE5\x99\xA8 A"},
        {"a/b\\c*d?e", 120, "a b c d e"},
        {"next\xC2\x85line\xE2\x80\xA8" "end", 120, "next line end"},
        {"\n\t/", 120, ""},
        // Cut at the start of a character, never inside one, nor after a blank.
        {"\xD0\x96\xD0\x96\xD0\x96", 5, "\xD0\x96\xD0\x96"},
        {"ab cd", 3, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_name_from(c.text, c.max_bytes), c.name) << c.text;
}
