#include "core/arena.h"
#include "core/dyn_array.h"
#include "core/hash_list.h"
#include "core/indexed_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ITEM : HASHLIST_NODE {
  int value = 0;
};

std::vector<std::string> names_in_order(HASHLIST<ITEM, 31>& list)
{
  std::vector<std::string> names;
  for (ITEM* n = list.first(); n != nullptr; n = list.next(n)) {
    names.emplace_back(n->name);
  }
  return names;
}

TEST(HashList, RemovedNodeIsReusedAndOrderKept)
{
  HASHLIST<ITEM, 31> list;
  list.add("A");
  ITEM* b = list.add("B");
  b->value = 7;
  list.add("C");
  list.remove(b);
  EXPECT_EQ(list.pooled(), 1);
  EXPECT_EQ(list.find("B"), nullptr);
  ITEM* d = list.add("D");
  EXPECT_EQ(d, b);
  EXPECT_EQ(d->value, 0) << "a reused node starts cleared";
  EXPECT_EQ(names_in_order(list), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(list.count(), 3);
  list.remove(d);
  list.remove(d);  // no longer in use: ignored
  list.remove(nullptr);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.pooled(), 1);
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.pooled(), 3);
}

TEST(HashList, FindReturnsMostRecentOfCaseInsensitiveName)
{
  HASHLIST<ITEM, 31> list;
  ITEM* lower = list.add("abc");
  ITEM* upper = list.add("ABC");
  EXPECT_EQ(list.find("aBc"), upper);
  list.remove(upper);
  EXPECT_EQ(list.find("aBc"), lower);
  EXPECT_EQ(list.find(""), nullptr);
  EXPECT_NE(list.add(""), nullptr);
  EXPECT_NE(list.find(""), nullptr);
}

TEST(HashList, HighBytesInNamesHashIntoRange)
{
  EXPECT_EQ(name_hash("\xE9\x80"), 0xE9u ^ 0x80u);
  EXPECT_EQ(name_hash("a"), static_cast<unsigned>('A'));
  EXPECT_EQ(name_hash(""), 0u);
  HASHLIST<ITEM, 31> small;
  HASHLIST<ITEM, 512> large;
  for (const char* name : {"\xFF\xFE", "\x80", "\xC3\xA9t\xC3\xA9", "x\xF0"}) {
    ITEM* a = small.add(name);
    ITEM* b = large.add(name);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->bucket, 0);
    EXPECT_LT(a->bucket, 31);
    EXPECT_GE(b->bucket, 0);
    EXPECT_LT(b->bucket, 512);
    EXPECT_EQ(small.find(name), a);
    EXPECT_EQ(large.find(name), b);
  }
}

// Thousands of names that share their first characters, as a settings file's keys may: each is
// found, the most recent of a name first, and no bucket holds more than a few of them, so that
// reading such a file costs time in proportion to its lines.
TEST(HashList, ManyNamesOfOneStartSpreadOverBucketsThatGrowWithTheList)
{
  HASHLIST<ITEM, 31> list;
  constexpr int COUNT = 20000;
  std::vector<ITEM*> items;
  for (int i = 0; i < COUNT; ++i) {
    items.push_back(list.add(("Key" + std::to_string(i)).c_str()));
    items.back()->value = i;
  }
  ITEM* again = list.add("KEY77");
  for (int i = 0; i < COUNT; ++i) {
    ASSERT_EQ(list.find(("key" + std::to_string(i)).c_str()), i == 77 ? again : items[static_cast<size_t>(i)]) << i;
  }
  std::vector<int> chain;   // the nodes of each bucket
  for (ITEM* n = list.first(); n != nullptr; n = list.next(n)) {
    ASSERT_GE(n->bucket, 0);
    chain.resize(std::max(chain.size(), static_cast<size_t>(n->bucket) + 1));
    ++chain[static_cast<size_t>(n->bucket)];
  }
  EXPECT_GE(chain.size(), static_cast<size_t>(COUNT / 4));
  EXPECT_LE(*std::max_element(chain.begin(), chain.end()), 16);
  list.remove(again);
  EXPECT_EQ(list.find("key77"), items[77]);
  EXPECT_EQ(list.count(), COUNT);
}

TEST(HashList, NthWalksForwardFromCursorAndRestartsOtherwise)
{
  HASHLIST<ITEM, 31> list;
  ITEM* a = list.add("a");
  ITEM* b = list.add("b");
  ITEM* c = list.add("c");
  EXPECT_EQ(list.nth(0), a);
  EXPECT_EQ(list.nth(1), b);
  EXPECT_EQ(list.nth(2), c);
  EXPECT_EQ(list.nth(3), nullptr);
  EXPECT_EQ(list.nth(1), b);
  EXPECT_EQ(list.nth(-1), nullptr);
  EXPECT_EQ(list.nth(2), c);
  list.remove(b);
  EXPECT_EQ(list.nth(1), c) << "a structural change resets the cursor";
}

TEST(DynArray, GrowsByTheIndexRuleAndZeroFillsNewItems)
{
  DYNARRAY<double> values;
  ASSERT_NE(values.at(0), nullptr);
  EXPECT_EQ(values.size(), 256);
  *values.at(300) = 1.0;
  EXPECT_EQ(values.size(), 602);
  EXPECT_EQ(values.last_index(), 300);
  for (int i = 1; i < 602; ++i) {
    if (i != 300) {
      ASSERT_EQ(values[i], 0.0) << i;
    }
  }

  DYNARRAY<char*> pointers;
  EXPECT_NE(pointers.at(0), nullptr);
  EXPECT_EQ(pointers.size(), 16);

  // Items that return after a shrink are zero, not what the block held before.
  DYNARRAY<int> ints;
  for (int i = 0; i < 16; ++i) {
    *ints.at(i) = -1;
  }
  ASSERT_TRUE(ints.resize(2));
  EXPECT_EQ(ints.last_index(), 1);
  EXPECT_NE(ints.at(40), nullptr);
  EXPECT_EQ(ints.size(), 82);
  for (int i = 2; i < 82; ++i) {
    ASSERT_EQ(ints[i], 0) << i;
  }
  ASSERT_TRUE(ints.reset());
  EXPECT_EQ(ints.size(), 16);
  EXPECT_EQ(ints.count(), 0);
}

TEST(DynArrayDeathTest, NegativeIndexIsAnInternalError)
{
  DYNARRAY<int> ints;
  EXPECT_DEATH(ints.at(-1), "index >= 0");
}

struct PAIRING {
  double a[64];
  int n;
};

TEST(IndexedTable, GrowthKeepsNamesLinksAndPayloads)
{
  INDEXED_TABLE<PAIRING> table;  // room for one record at start
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("src" + std::to_string(i));
    const int index = table.add(names.back().c_str());
    ASSERT_EQ(index, i);
    EXPECT_EQ(table[index].n, 0);
    table[index].n = i + 100;
  }
  EXPECT_EQ(table.size(), 64);
  for (int i = 0; i < 40; ++i) {
    const int index = table.find(("SRC" + std::to_string(i)).c_str());
    ASSERT_EQ(index, i);
    EXPECT_EQ(table[index].n, i + 100);
    EXPECT_STREQ(table.name(index), names[static_cast<size_t>(i)].c_str());
  }
  int active = 0;
  for (int i = table.first(); i >= 0; i = table.next(i)) {
    ++active;
  }
  EXPECT_EQ(active, 40);
  EXPECT_EQ(table.find("none"), -1);

  table.clear();
  EXPECT_EQ(table.find("src1"), -1);
  EXPECT_EQ(table.first(), -1);
  const int again = table.add("\xE4\xF6");
  EXPECT_EQ(table[again].n, 0);
  EXPECT_EQ(table.find("\xE4\xF6"), again);

  table.free();
  EXPECT_EQ(table.size(), 0);
  EXPECT_EQ(table.add("x"), 0);
  EXPECT_EQ(table.size(), 1);
}

TEST(Arena, HandsOutStrictlyBelowTotalAndReportsHighWaterIn64Bits)
{
  arena_last_reported = 0;
  arena_max_used = 0;
  constexpr int total = 0x4000000;
  testing::internal::CaptureStdout();
  {
    ARENA arena(total, "render_source_list");
    ASSERT_TRUE(arena.owns_block);
    char* first = static_cast<char*>(arena.alloc(8));
    char* second = static_cast<char*>(arena.alloc(total - 16));
    EXPECT_EQ(second, first + 8);
    EXPECT_EQ(static_cast<char*>(arena.alloc(7)), second + total - 16);
    EXPECT_EQ(arena.in_use, total - 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "   render_source_list: 67108863 bytes of 67108864 used (99%)\n");
  EXPECT_EQ(arena_max_used, total - 1);
  EXPECT_EQ(arena_last_reported, total - 1);

  // A smaller high-water mark is not reported again; an unnamed arena reports nothing.
  testing::internal::CaptureStdout();
  {
    char block[64];
    ARENA quiet(block, sizeof block, "render_source_list");
    quiet.alloc(32);
    ARENA unnamed(block, sizeof block, "");
    unnamed.alloc(8);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ArenaDeathTest, ReachingTotalIsAnInternalError)
{
  char block[64];
  ARENA arena(block, sizeof block, "");
  arena.alloc(60);
  EXPECT_DEATH(arena.alloc(4), "in_use \\+ amount < total");
}

}  // namespace
