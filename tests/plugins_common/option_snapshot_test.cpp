// The options a cancelled dialog puts back: values, bound variables, entries added and removed.
#include <gtest/gtest.h>

#include "common/option_snapshot.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> entries(KVBASE& store)
{
    std::vector<std::string> all;
    for (const KVDLGFIELD* e = store.first(); e != nullptr; e = KVBASE::next(e))
        all.push_back(std::string(e->name) + "=" + e->str());
    return all;
}

TEST(OptionSnapshot, RestoreBringsBackEveryValueAndEntryAndKeepsTheBindings)
{
    int32_t bins = 0;
    KVBASE store;
    KVDLGFIELD* bound = store.addnum("Bins", &bins, "29");
    store.put("Device ID", "60101.000130");
    store.put("Notes", "kept");
    const std::vector<std::string> before = entries(store);
    const OPTION_SNAPSHOT opened(store);

    store.put("Bins", "50");
    store.put("Device ID", "60101.000131");
    store.remove(store.find("Notes"));
    store.put("$added", "1");
    opened.restore(store);

    EXPECT_EQ(entries(store), before);
    EXPECT_EQ(store.find("Bins"), bound);
    EXPECT_EQ(bins, 29);
}

}  // namespace
