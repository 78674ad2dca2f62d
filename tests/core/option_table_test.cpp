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

const OPTION_ROW KINDS[] = {
    number_option("Span", "10", 1001, "1", "100", 0x2),
    check_option("Fast", "True", 1002, 0),
    text_option("Label", "x", 0, 0),
    integer_option("Count", "3", 1003, nullptr, nullptr, 0),
    combo_option("Mode", "1", 1004, "A\nB", 0x2),
};

class KINDS_RECORD : public OPTION_RECORD {
public:
    explicit KINDS_RECORD(KVDLGSTORE& s) : OPTION_RECORD(s, KINDS, 5) {}
    OPTION_DOUBLE span{store, rows.next(KV_DBL)};
    OPTION_BOOL fast{store, rows.next(KV_BLN)};
    OPTION_TEXT label{store, rows.next(KV_STR)};
    OPTION_INT count{store, rows.next(KV_S32)};
    OPTION_INT mode{store, rows.next(KV_S32)};

private:
    bool registered = finish(this, sizeof *this);
};

class SHORT_RECORD : public OPTION_RECORD {
public:
    explicit SHORT_RECORD(KVDLGSTORE& s) : OPTION_RECORD(s, KINDS, 5) {}
    OPTION_DOUBLE span{store, rows.next(KV_DBL)};

private:
    bool registered = finish(this, sizeof *this);
};

TEST(OptionTable, ARecordOfEveryKindBindsItsRowsAndFinishes)
{
    KVDLGSTORE store;
    {
        KINDS_RECORD r(store);
        const KVDLGFIELD* kinds[] = {r.span.entry, r.fast.entry, r.label.entry, r.count.entry, r.mode.entry};
        const int expected[] = {KVDLG_NUMBER, KVDLG_CHECK_ALT, KVDLG_TEXT, KVDLG_INTEGER, KVDLG_COMBO};
        for (int i = 0; i < 5; ++i) {
            ASSERT_NE(kinds[i], nullptr);
            EXPECT_EQ(kinds[i]->kind, expected[i]);
            EXPECT_STREQ(kinds[i]->name, KINDS[i].spec.name);
            EXPECT_STREQ(KINDS[i].spec.caption, KINDS[i].spec.name);
        }
        EXPECT_DOUBLE_EQ(r.span.value, 10);
        EXPECT_STREQ(r.label.value, "x");
        EXPECT_EQ(r.count.value, 3);
        EXPECT_STREQ(r.span.entry->default_text, "10");
        EXPECT_STREQ(r.label.entry->default_text, "");
    }
    EXPECT_EQ(store.first(), nullptr);
}

TEST(OptionTableDeathTest, ARecordThatLeavesRowsUntakenStops)
{
    KVDLGSTORE store;
    EXPECT_DEATH(SHORT_RECORD r(store), "taken");
}

TEST(OptionTableDeathTest, AMemberOfAnotherTypeThanItsRowStops)
{
    KVDLGSTORE store;
    EXPECT_DEATH(WRONG w(store), "type");
}

}  // namespace
