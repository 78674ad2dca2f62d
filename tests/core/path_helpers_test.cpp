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
