// Option records declared from a table.
#include <gtest/gtest.h>

#include "core/option_table.h"

namespace {

const OPTION_ROW ROWS[] = {
    {KV_DBL, {"Span", "10", KVDLG_NUMBER, 1001, "Span", "1", "100", nullptr, 0x2}},
    {KV_BLN, {"Fast", "True", KVDLG_CHECK_ALT, 1002, "Fast", nullptr, nullptr, nullptr, 0}},
};

struct RECORD {
    explicit RECORD(KVDLGSTORE& s) : store(s) {}
    KVDLGSTORE& store;
    OPTION_TABLE_CURSOR rows{ROWS, 2};
    OPTION_MEMBER<double> span{store, rows.next(KV_DBL)};
    OPTION_MEMBER<bool> fast{store, rows.next(KV_BLN)};
};

struct WRONG {
    explicit WRONG(KVDLGSTORE& s) : store(s) {}
    KVDLGSTORE& store;
    OPTION_TABLE_CURSOR rows{ROWS, 2};
    OPTION_MEMBER<bool> span{store, rows.next(KV_BLN)};
};

TEST(OptionTable, MembersTakeTheRowsInOrderAndOnlyNumbersKeepADefault)
{
    KVDLGSTORE store;
    {
        RECORD r(store);
        finish_option_record(store, &r, sizeof r);
        EXPECT_EQ(r.rows.taken(), 2);
        EXPECT_DOUBLE_EQ(r.span.value, 10);
        EXPECT_TRUE(r.fast.value);
        EXPECT_STREQ(r.span.entry->default_text, "10");
        EXPECT_STREQ(r.fast.entry->default_text, "");
        EXPECT_STREQ(store.first()->name, "Span");
    }
    EXPECT_EQ(store.first(), nullptr);
}

TEST(OptionTableDeathTest, AMemberOfAnotherTypeThanItsRowStops)
{
    KVDLGSTORE store;
    EXPECT_DEATH(WRONG w(store), "type");
}

}  // namespace
