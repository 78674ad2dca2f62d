// The Nordane's option record against a transcription of its option table
// (tests/fixtures/nordane_options.tsv, in the option file's order).
#include <gtest/gtest.h>

#include "model/attribute_table.h"
#include "nordane/host/nordane_settings.h"
#include "tree_paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct ROW {
    std::string order, key, type, kind, control, initial, min, max, choices, id;
};

std::vector<ROW> transcription()
{
    std::vector<ROW> rows;
    std::ifstream in(VARNEX_FIXTURES_DIR "/nordane_options.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        f.resize(10);
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]});
    }
    std::sort(rows.begin(), rows.end(), [](const ROW& a, const ROW& b) { return std::stoi(a.order) < std::stoi(b.order); });
    return rows;
}

std::string choices(const std::string& listed)
{
    std::string out = listed;
    std::replace(out.begin(), out.end(), '|', '\n');
    return out;
}

TEST(NordaneSettings, TheStoreHoldsTheTableInFileOrder)
{
    KVDLGSTORE store;
    NORDANE_SETTINGS settings(store);
    const std::vector<ROW> rows = transcription();
    ASSERT_EQ(rows.size(), 76u);
    static const std::map<std::string, int> types = {{"BLN", KV_BLN}, {"S32", KV_S32}, {"DBL", KV_DBL}, {"STR", KV_STR}};
    static const std::map<std::string, int> kinds = {{"text", KVDLG_TEXT}, {"real", KVDLG_NUMBER},
                                                      {"integer", KVDLG_INTEGER}, {"check", KVDLG_CHECK_ALT},
                                                      {"combo", KVDLG_COMBO}};
    size_t i = 0;
    for (KVDLGFIELD* e = store.first(); e; e = store.next(e), ++i) {
        ASSERT_LT(i, rows.size());
        const ROW& r = rows[i];
        SCOPED_TRACE(r.order + " " + r.key);
        EXPECT_EQ(r.order, std::to_string(i + 1));
        EXPECT_STREQ(e->name, r.key.c_str());
        EXPECT_EQ(e->type, types.at(r.type));
        EXPECT_EQ(e->kind, kinds.at(r.kind));
        EXPECT_EQ(e->ctrl_ID, std::stoi(r.control));
        EXPECT_STREQ(e->str(), r.initial.c_str());
        EXPECT_STREQ(e->min_text, r.min.c_str());
        EXPECT_STREQ(e->max_text, r.max.c_str());
        EXPECT_STREQ(e->choices, choices(r.choices).c_str());
        EXPECT_EQ(e->id, static_cast<uint32_t>(std::stoul(r.id, nullptr, 16)));
        EXPECT_EQ(e->flags, 0);
        EXPECT_STREQ(e->caption, r.key.c_str());
    }
    EXPECT_EQ(i, rows.size());
    EXPECT_STREQ(settings.instrument.value, "Nordane 6640A");
    EXPECT_DOUBLE_EQ(settings.adc_clock.value, 78.050e6);
    EXPECT_EQ(settings.decimation.value, 330);
    EXPECT_EQ(settings.driver_version.value, 113);
    EXPECT_DOUBLE_EQ(settings.specified_reference_frequency.value, 0);
}

TEST(NordaneSettings, EveryKeyButTheLastRecordSizeIsAHostAttribute)
{
    for (const ROW& r : transcription()) {
        if (r.key == "$last_n_TIC_points")
            continue;
        bool known = false;
        for (const ATTRIBUTE_INFO& a : attribute_table)
            known = known || r.key == a.name;
        EXPECT_TRUE(known) << r.key;
    }
}

TEST(NordaneSettings, TheOptionFileIsTheTableInFileOrder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("varnex_nordane_" + std::to_string(getpid()));
    fs::create_directories(folder);
    KVDLGSTORE store;
    store.write_from_variables = false;
    {
        NORDANE_SETTINGS s(store);
        ASSERT_TRUE(store.save_file((folder.string() + "/").c_str(), "Nordane_6640A.ini", false));
    }
    std::string golden;
    for (const ROW& r : transcription())
        golden += "\"" + r.key + "\" " + r.initial + "\n";
    std::ifstream saved(folder / "Nordane_6640A.ini");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str(), golden);
    fs::remove_all(folder);
}

}  // namespace
