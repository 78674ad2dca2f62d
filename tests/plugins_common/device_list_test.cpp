// The device list both plug-ins offer: merging scans slot by slot, and its list texts.
#include <gtest/gtest.h>

#include "common/device_list.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines;

void record(const char* line) { lines.emplace_back(line); }

void fill(DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE], const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        std::snprintf(list[i].name, sizeof list[i].name, "%s", texts[i].c_str());
}

TEST(DeviceList, AScanKeepsTheSlotsOfUnitsStillThereAndFillsTheFreeOnesInOrder)
{
    DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
    fill(list, {"A (1)", "B (2)", "C (3)"});
    DEVICE_LIST_ENTRY scan[DEVICE_LIST_SIZE];
    fill(scan, {"D (4)", "C (3)", "E (5)", "A (1)"});
    lines.clear();
    EXPECT_TRUE(merge_device_scan(list, scan, false, record));
    EXPECT_STREQ(list[0].name, "A (1)");
    EXPECT_STREQ(list[1].name, "D (4)");
    EXPECT_STREQ(list[2].name, "C (3)");
    EXPECT_STREQ(list[3].name, "E (5)");
    EXPECT_EQ(lines, (std::vector<std::string>{"   Removed B (2) from device list\n", "   Added D (4) to device list\n",
                                               "   Added E (5) to device list\n"}));
    EXPECT_FALSE(merge_device_scan(list, scan, false, record));
}

// A slot's text carries the in-use mark, which is read back in any case and only at its end.
TEST(DeviceList, TheListTextOfAUnitInUseEndsInItsMark)
{
    DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
    fill(list, {"B (2)"});
    for (const bool in_use : {true, false}) {
        list[0].in_use = in_use;
        EXPECT_EQ(device_list_text(list[0]), in_use ? "B (2) (In use)" : "B (2)");
        EXPECT_EQ(device_text_in_use(device_list_text(list[0])), in_use);
    }
    EXPECT_TRUE(device_text_in_use("B (2) (IN USE)"));
    EXPECT_FALSE(device_text_in_use("(In use) B (2)"));
}

// A unit that a run takes or lets go keeps its slot, and its mark follows each scan.
TEST(DeviceList, AUnitTakenOrLetGoKeepsItsSlotAndItsMarkFollowsTheScans)
{
    DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
    fill(list, {"A (1)", "B (2)"});
    DEVICE_LIST_ENTRY scan[DEVICE_LIST_SIZE];
    fill(scan, {"B (2)", "A (1)"});
    for (const bool in_use : {true, false}) {
        scan[0].in_use = in_use;
        scan[0].held_unseen = in_use;
        lines.clear();
        EXPECT_TRUE(merge_device_scan(list, scan, false, record));
        EXPECT_STREQ(list[1].name, "B (2)");
        EXPECT_EQ(list[1].in_use, in_use);
        EXPECT_EQ(list[1].held_unseen, in_use);
        EXPECT_FALSE(list[0].in_use);
        EXPECT_TRUE(lines.empty());
        EXPECT_FALSE(merge_device_scan(list, scan, false, record));
    }
}

// A refilled list keeps the unit shown selected before while it is listed, held or free;
// otherwise it selects the configured unit while it is free, else a free one, and takes a unit in
// use only when all are.
TEST(DeviceList, ARefilledListKeepsTheUnitShownSelectedElseTakesTheConfiguredOrAFreeOne)
{
    struct ROW {
        std::vector<std::string> shown;
        const char* kept;
        const char* configured;
        int chosen;
    };
    const ROW rows[] = {
        {{"M (1)", "M (2)"}, "", "m (2)", 1},
        {{"M (1) (In use)", "M (2)"}, "", "M (1)", 1},
        {{"M (2)", "M (1) (In use)"}, "", "M (1)", 0},
        {{"M (1) (In use)", "M (2) (In use)"}, "", "M (3)", 0},
        {{"(M not detected)"}, "", "M (1)", 0},
        // The unit shown selected stays so, whichever way its mark went, wherever it is listed.
        {{"M (1)", "M (2)"}, "M (2) (In use)", "M (1)", 1},
        {{"M (2)", "M (1) (In use)"}, "m (1)", "M (2)", 1},
        {{"M (1) (In use)", "M (2) (In use)"}, "M (2) (in use)", "M (1)", 1},
        // Once it left the bus, or while nothing was listed, the configured unit is chosen.
        {{"M (1)", "M (3)"}, "M (2)", "M (3)", 1},
        {{"M (1) (In use)", "M (3)"}, "(M not detected)", "M (1)", 1},
    };
    for (const ROW& row : rows)
        EXPECT_EQ(chosen_device_item(row.shown, row.kept, row.configured), row.chosen)
            << row.shown[0] << ", " << row.kept << ", " << row.configured;
}

TEST(DeviceList, TextsThatDifferOnlyInCaseAreOneUnitWhenAskedAndTwoOtherwise)
{
    for (const bool any_case : {false, true}) {
        DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
        fill(list, {"Unit (ab1)"});
        DEVICE_LIST_ENTRY scan[DEVICE_LIST_SIZE];
        fill(scan, {"UNIT (AB1)"});
        EXPECT_EQ(merge_device_scan(list, scan, any_case, record), !any_case);
        EXPECT_STREQ(list[0].name, any_case ? "Unit (ab1)" : "UNIT (AB1)");
    }
}

TEST(DeviceList, ANewUnitFindsNoSlotInAFullList)
{
    DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
    DEVICE_LIST_ENTRY scan[DEVICE_LIST_SIZE];
    for (int i = 0; i < DEVICE_LIST_SIZE; ++i) {
        std::snprintf(list[i].name, sizeof list[i].name, "U (%d)", i);
        std::snprintf(scan[i].name, sizeof scan[i].name, "U (%d)", i == 5 ? 99 : i);
    }
    EXPECT_TRUE(merge_device_scan(list, scan, false, record));
    EXPECT_STREQ(list[5].name, "U (99)");
}

TEST(DeviceList, ListTextsSplitIntoTheirPartsAndStayWithinTheirSize)
{
    EXPECT_EQ(device_entry("M", "12", ""), "M (12)");
    EXPECT_EQ(device_entry("M", "12", "JL1 W7"), "M (12 JL1 W7)");
    EXPECT_EQ(device_entry("M", "12", std::string(80, 'x')).size(), size_t{DEVICE_ENTRY_SIZE - 1});

    const auto parts = split_device_entry("M 2 (12 JL1 W7)");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->model, "M 2");
    EXPECT_EQ(parts->serial, "12");
    EXPECT_EQ(parts->options, "JL1 W7");
    const auto unclosed = split_device_entry("M (12");
    ASSERT_TRUE(unclosed);
    EXPECT_EQ(unclosed->serial, "12");
    EXPECT_EQ(unclosed->options, "");
    EXPECT_FALSE(split_device_entry("(M not detected)"));

    EXPECT_EQ(device_claim_name("M 2 (60101.000123 JL1)"), "60101.000123");
    EXPECT_EQ(device_claim_name("(M not detected)"), "");
}

}  // namespace
