// How an open acquisition dialog keeps its list's in-use marks current: the pace of the refresh,
// the marks taken from the units' claims, and when the bus is to be scanned.
#include <gtest/gtest.h>

#include "common/in_use_marks.h"
#include "platform/sys/device_claim.h"

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

TEST(InUseMarks, TheMarksAreRefreshedEverySecondFromTheFirstLook)
{
    struct STEP {
        int64_t now_ms;
        bool due;
    };
    const STEP steps[] = {
        {500, false},    // the dialog's first look starts the wait
        {1499, false},
        {1500, true},
        {2000, false},
        {2500, true},
        {9000, true},    // late ticks refresh at once, and wait a second again from there
        {9999, false},
        {10000, true},
        {50, false},     // a clock set back starts the wait again
        {1049, false},
        {1050, true},
    };
    IN_USE_REFRESH refresh;
    for (const STEP& step : steps)
        EXPECT_EQ(refresh.due(step.now_ms), step.due) << step.now_ms;
}

// Serials no other process on the machine uses, since claims are system-wide.
std::string serial(int unit) { return std::to_string(getpid()) + "." + std::to_string(unit); }

void list_unit(DEVICE_LIST_ENTRY& entry, int unit, bool in_use, bool held_unseen = false)
{
    std::snprintf(entry.name, sizeof entry.name, "Model (%s OPT)", serial(unit).c_str());
    entry.in_use = in_use;
    entry.held_unseen = held_unseen;
}

std::unique_ptr<INSTANCE_LOCK> claim(int unit)
{
    CLAIM_RESULT result;
    auto held = claim_device(serial(unit), result);
    EXPECT_EQ(result, CLAIM_RESULT::HELD);
    return held;
}

// Each mark follows its unit's claim, whatever the list showed; only a claim let go, or a unit
// held by a program whose claim cannot be seen, asks for a scan of the bus.
TEST(InUseMarks, MarksFollowTheClaimsAndALetGoClaimAsksForAScan)
{
    struct ROW {
        const char* name;
        bool marked, claimed, held_unseen;
        bool in_use, scan;
    };
    const ROW rows[] = {
        {"free stays free", false, false, false, false, false},
        {"taken while listed free", false, true, false, true, false},
        {"still held", true, true, false, true, false},
        {"let go", true, false, false, false, true},
        {"held where no claim shows", true, false, true, true, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
        list_unit(list[3], 1, row.marked, row.held_unseen);
        const auto held = row.claimed ? claim(1) : nullptr;
        EXPECT_EQ(refresh_in_use_marks(list), row.scan);
        EXPECT_EQ(list[3].in_use, row.in_use);
        EXPECT_EQ(list[3].held_unseen, row.held_unseen);
        EXPECT_STREQ(list[0].name, "");
        EXPECT_FALSE(list[0].in_use);
    }
}

// A scan's unit in use with its claim held is a claim's; one in use without a claim was found
// held by the bus alone.
TEST(InUseMarks, AUnitTheScanFoundInUseWithoutAClaimIsHeldUnseen)
{
    DEVICE_LIST_ENTRY scan[DEVICE_LIST_SIZE];
    list_unit(scan[0], 1, true);
    list_unit(scan[1], 2, true);
    list_unit(scan[2], 3, false);
    const auto held = claim(1);
    note_unseen_holders(scan);
    EXPECT_FALSE(scan[0].held_unseen);
    EXPECT_TRUE(scan[1].held_unseen);
    EXPECT_FALSE(scan[2].held_unseen);
    EXPECT_FALSE(scan[3].held_unseen);
}

// A shared list's marks are taken from the claims only while no scan of the bus runs, asked before
// the copy and again at the merge back: a scan under way when the copy is due, or landing before
// the merge, keeps its list.
TEST(InUseMarks, ASharedListTakesTheClaimsOnlyWhileNoScanRuns)
{
    enum { NONE, AT_THE_COPY, FROM_THE_MERGE } const cases[] = {NONE, AT_THE_COPY, FROM_THE_MERGE};
    const auto held = claim(1);
    for (const auto scanning_from : cases) {
        SCOPED_TRACE(scanning_from);
        std::mutex lock;
        DEVICE_LIST_ENTRY list[DEVICE_LIST_SIZE];
        list_unit(list[0], 1, false);
        bool changed = false, scanning = scanning_from == AT_THE_COPY;
        in_use_marks_before_merge = [&] {
            if (scanning_from != FROM_THE_MERGE)
                return;
            // A scan starts and lists a second unit before the marks are merged back.
            std::lock_guard hold(lock);
            list_unit(list[1], 2, false);
            scanning = true;
        };
        const SHARED_DEVICE_LIST shared{lock, list, false, [](const char*) {}, changed, [&] { return scanning; }};
        EXPECT_FALSE(refresh_listed_marks(shared));
        in_use_marks_before_merge = nullptr;
        EXPECT_EQ(list[0].in_use, scanning_from == NONE);
        EXPECT_EQ(changed, scanning_from == NONE);
        EXPECT_EQ(list[1].name[0] != '\0', scanning_from == FROM_THE_MERGE);
    }
}

}  // namespace
