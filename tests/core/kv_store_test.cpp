#include "recording_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> values_of(const KVSTORE<KVAL>& store, const char* name)
{
  std::vector<std::string> values;
  for (const KVAL* e = store.first(); e != nullptr; e = store.next(e)) {
    if (names_equal(e->name, name)) {
      values.emplace_back(e->str());
    }
  }
  return values;
}

TEST(KvStore, DuplicateNamesAreRefusedUnlessRepeatable)
{
  RECORDING_STORE<> store;
  int32_t bins = 0;
  KVAL* first = store.addnum("Bins", &bins, "29", 32);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(bins, 29);
  EXPECT_EQ(store.addnum("BINS", nullptr, "30"), nullptr);
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "KVAL error: addnum(BINS) already present");
  EXPECT_STREQ(store.last_error, "KVAL error: addnum(BINS) already present");
  EXPECT_STREQ(first->str(), "29");

  KVAL* second = store.addstr("Bins", nullptr, "again", 0, KVF_REPEATABLE);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(store.find("bins"), second);
  EXPECT_EQ(store.count_named("BINS"), 2);

  for (const char* op : {"addstr", "addhex", "adddbl", "addnum64", "addbool", "addcolor"}) {
    store.messages.clear();
    const std::string name = std::string("x_") + op;
    const std::string op_name = op;
    auto add = [&]() -> KVAL* {
      if (op_name == "addstr") return store.addstr(name.c_str());
      if (op_name == "addhex") return store.addhex(name.c_str());
      if (op_name == "adddbl") return store.adddbl(name.c_str());
      if (op_name == "addnum64") return store.addnum64(name.c_str());
      if (op_name == "addbool") return store.addbool(name.c_str());
      uint32_t black = 0xFF000000;
      return store.addcolor(name.c_str(), nullptr, &black, nullptr);
    };
    ASSERT_NE(add(), nullptr) << op;
    EXPECT_EQ(add(), nullptr) << op;
    ASSERT_EQ(store.messages.size(), 1u) << op;
    EXPECT_EQ(store.messages[0], "KVAL error: " + op_name + "(" + name + ") already present");
  }
}

TEST(KvStore, BoundValuesStartFromTheDefaultElseFromTheVariable)
{
  KVSTORE<KVAL> store;
  double gain = 2.5;
  int64_t count = -12345678901;
  char label[16] = "scope";
  store.adddbl("gain", &gain);
  store.addnum64("count", &count);
  store.addstr("label", label);
  EXPECT_STREQ(store.find("gain")->str(), "2.5");
  EXPECT_STREQ(store.find("count")->str(), "-12345678901");
  EXPECT_STREQ(store.find("label")->str(), "scope");
  EXPECT_STREQ(store.adddbl("value", 0.25, 3, 0)->str(), "0.25");
  EXPECT_STREQ(store.addbool("on", true, 0, 0)->str(), "True");
  EXPECT_EQ(store.find("value")->id, 3u);
}

TEST(KvStore, KeydefFormsAndMalformedKeydefs)
{
  RECORDING_STORE<> store;
  KVAL* bins = store.addnum(KEYDEF("0x00000020 \"Bins\" 29"), 0);
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(bins->id, 32u);
  EXPECT_STREQ(bins->name, "Bins");
  EXPECT_EQ(bins->num_value(), 29);

  KVAL* color = store.addstr(KEYDEF("0x1A 'Trace \"A\"'   RGB(1,2,3)"), 0);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->id, 0x1Au);
  EXPECT_STREQ(color->name, "Trace \"A\"");
  EXPECT_STREQ(color->str(), "RGB(1,2,3)");
  EXPECT_EQ(color->default_ptr, nullptr) << "no pointer into the keydef's freed copy";

  KVAL* bare = store.addstr(KEYDEF("no quotes at all"), 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(bare->name, "no quotes at all");
  EXPECT_STREQ(bare->str(), "");

  KVAL* late_id = store.adddbl(KEYDEF("\"tau\" 0x10"), 0);
  ASSERT_NE(late_id, nullptr);
  EXPECT_EQ(late_id->id, 0u) << "an 0x after the name is part of the value";

  for (const char* bad : {"0x1 \"Bins 29", "'open", "0x5 \"", "\"a' b"}) {
    store.messages.clear();
    EXPECT_EQ(store.addnum(KEYDEF(bad), 0), nullptr) << bad;
    ASSERT_EQ(store.messages.size(), 1u) << bad;
    EXPECT_EQ(store.messages[0], std::string("KVAL error: malformed keydef (") + bad + ")");
  }
}

TEST(KvStore, PutUpdatesKnownNamesAndAppendsOthersAsRepeatable)
{
  RECORDING_STORE<> store;
  int32_t level = 0;
  store.addnum("level", &level, "1");
  bool changed = false;
  EXPECT_TRUE(store.put("LEVEL", "1", &changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(store.put("LEVEL", "4", &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(store.count(), 1);

  changed = false;
  EXPECT_TRUE(store.put("VXM_source", "/data/a.vxm", &changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(store.put("VXM_source", "/data/b.vxm"));
  EXPECT_EQ(values_of(store, "VXM_source"), (std::vector<std::string>{"/data/a.vxm", "/data/b.vxm"}));
  EXPECT_EQ(store.find("VXM_source")->flags, KVF_REPEATABLE);
  EXPECT_EQ(store.find("VXM_source")->type, KV_STR);

  store.addstr("serial", nullptr, "A1", 0, KVF_READ_ONLY);
  EXPECT_FALSE(store.put("serial", "B2"));
  EXPECT_EQ(store.messages.back(), "KVAL error: can't update read-only value serial");
  EXPECT_STREQ(store.find("serial")->str(), "A1");
}

TEST(KvStore, CopyAndAssignKeepEveryValueOfRepeatableNames)
{
  KVSTORE<KVAL> source;
  int32_t bound = 3;
  source.addnum("bins", &bound, nullptr, 7, KVF_NOT_SAVED);
  for (const char* path : {"/a.vxm", "/b.vxm", "/c.vxm"}) {
    source.put("VXM_source", path);
  }
  const KVSTORE<KVAL> copy(source);
  EXPECT_EQ(values_of(copy, "VXM_source"),
            (std::vector<std::string>{"/a.vxm", "/b.vxm", "/c.vxm"}));
  const KVAL* bins = copy.find("bins");
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(bins->varaddr, nullptr) << "bindings are not copied";
  EXPECT_EQ(bins->id, 7u);
  EXPECT_EQ(bins->flags, KVF_NOT_SAVED);
  EXPECT_STREQ(bins->str(), "3");

  KVSTORE<KVAL> target;
  target.put("old", "x");
  target = source;
  EXPECT_EQ(target.find("old"), nullptr);
  EXPECT_EQ(values_of(target, "VXM_source"), (std::vector<std::string>{"/a.vxm", "/b.vxm", "/c.vxm"}));
  EXPECT_EQ(target.count(), 4);
}

TEST(KvStore, MergeReplacesListsAndUpdatesRegisteredEntries)
{
  KVSTORE<KVAL> target;
  int32_t bins = 29;
  target.addnum("Bins", &bins);
  target.put("recent_script", "/old1.js");
  target.put("recent_script", "/old2.js");
  target.put("keep", "k");

  KVSTORE<KVAL> source;  // as read from a file: every name a repeatable text entry
  source.put("bins", "57");
  source.put("recent_script", "/new1.js");
  source.put("recent_script", "/new2.js");
  source.put("recent_script", "/new3.js");
  source.put("added", "a");

  testing::internal::CaptureStdout();
  EXPECT_TRUE(source.merge_into(target, false, true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Replacing Bins: Was 29, now 57\n");
  EXPECT_EQ(bins, 57);
  EXPECT_EQ(target.count_named("Bins"), 1);
  EXPECT_EQ(values_of(target, "recent_script"), (std::vector<std::string>{"/new1.js", "/new2.js", "/new3.js"}));
  EXPECT_STREQ(target.find("keep")->str(), "k");
  EXPECT_STREQ(target.find("added")->str(), "a");

  // Copying the binding makes the new entry drive the source's variable.
  int32_t option = 0;
  KVSTORE<KVAL> options;
  options.addnum("option", &option, "5");
  KVSTORE<KVAL> empty;
  KVAL* merged = empty.merge_entry(options.find("option"), true, false);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->varaddr, &option);
  merged->set_text("9");
  EXPECT_EQ(option, 9);

  testing::internal::CaptureStdout();
  KVSTORE<KVAL> blank;
  blank.put("x", "");
  blank.find("x")->flags = 0;
  KVSTORE<KVAL> one;
  one.put("x", "1");
  one.find("x")->flags = 0;
  one.merge_into(blank, false, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting x = 1\n");
}

TEST(KvStore, SortByIdTopByteThenName)
{
  KVSTORE<VPVAL> params;
  params.addstr("beta", nullptr, "", 0x02000000);
  params.addstr("Alpha", nullptr, "", 0x02000000);
  params.addstr("gamma", nullptr, "", 0x01000000);
  auto order = [&params]() {
    std::string names;
    for (VPVAL* e = params.first(); e != nullptr; e = params.next(e)) {
      names += std::string(e->name) + " ";
    }
    return names;
  };
  params.sort(0);
  EXPECT_EQ(order(), "gamma Alpha beta ");
  params.sort(-1);
  EXPECT_EQ(order(), "beta Alpha gamma ");
  sort_by_name_only = true;
  params.sort(0);
  sort_by_name_only = false;
  EXPECT_EQ(order(), "Alpha beta gamma ");
  EXPECT_NE(params.find("BETA"), nullptr);
  EXPECT_EQ(params.nth(2), params.find("gamma"));
}

}  // namespace
