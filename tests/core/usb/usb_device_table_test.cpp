#include "core/usb/usb_device_table.h"

#include "../console_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(UsbDeviceTable, Lines)
{
    struct ROW {
        const char* line;
        bool ok;
        const char* reason_part;
    };
    const ROW rows[] = {
        {"{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} FFFF:7730 Brisvale 77300A", true, ""},
        {"  {22d55de6-433c-4660-85fe-fb357ea4978c}\tab:1 Nordane 6640A  \r", true, ""},
        {"", false, ""},
        {"# a comment", false, ""},
        {"{FDEA26FE-D03E-488F-B832} FFFF:7730 Short GUID", false, "GUID"},
        {"{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} FFFF7730 No colon", false, "vendor:product"},
        {"{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} 1FFFF:7730 Too long", false, "vendor:product"},
        {"{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} FFFF:77G0 Not hex", false, "vendor:product"},
        {"{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} FFFF:7730", false, "name"},
    };
    for (const ROW& row : rows) {
        USB_TABLE_ENTRY e;
        std::string reason;
        EXPECT_EQ(parse_usb_table_line(row.line, e, reason), row.ok) << row.line;
        EXPECT_NE(reason.find(row.reason_part), std::string::npos) << row.line << ": " << reason;
    }
    USB_TABLE_ENTRY e;
    std::string reason;
    ASSERT_TRUE(parse_usb_table_line("  {22d55de6-433c-4660-85fe-fb357ea4978c}\tab:1 Nordane 6640A  \r", e, reason));
    EXPECT_EQ(e.vendor_id, 0xAB);
    EXPECT_EQ(e.product_id, 1);
    EXPECT_EQ(e.name, "Nordane 6640A");
    EXPECT_TRUE(same_guid(e.guid, "{22D55DE6-433C-4660-85FE-FB357EA4978C}"));
}

TEST(UsbDeviceTable, UserLinesReplaceTheShippedClassAndBadLinesAreSkipped)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnex-usb-table-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string shipped = (folder / "shipped.txt").string(), user = (folder / "user.txt").string();
    std::ofstream(shipped) << "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} FFFF:7730 Brisvale 77300A\n"
                              "{22D55DE6-433C-4660-85FE-FB357EA4978C} FFFF:6640 Nordane 6640A\n";
    std::ofstream(user) << "# my units\n"
                           "{fdea26fe-d03e-488f-b832-fcb9d7abfc1f} 1234:5678 Brisvale 77300A\n"
                           "{fdea26fe-d03e-488f-b832-fcb9d7abfc1f} 1234:5679 Brisvale 77300A\n"
                           "garbage line\n";
    ConsoleCapture console;
    const auto table = load_usb_device_table(shipped, user);
    const std::string text = console.take();
    EXPECT_NE(text.find("user.txt: 1 line(s) skipped, line 4: not a class GUID: garbage"), std::string::npos) << text;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].product_id, 0x6640);
    EXPECT_EQ(table[1].product_id, 0x5678);
    EXPECT_EQ(table[2].product_id, 0x5679);
    EXPECT_EQ(load_usb_device_table(shipped, (folder / "missing.txt").string()).size(), 2u);
    std::filesystem::remove_all(folder);
}

}  // namespace
