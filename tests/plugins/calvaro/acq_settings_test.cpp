// The Calvaro's option record against a transcription of its option table
// (tests/fixtures/calvaro_options.tsv: rows and choice lists), and the record's life in its store.
#include <gtest/gtest.h>

#include "calvaro/host/acq_settings.h"
#include "tree_paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct RECORDING_OPTIONS : KVDLGSTORE {
    RECORDING_OPTIONS() { write_from_variables = false; }
    std::vector<std::string> messages;
    void sink(int, const char* text) override { messages.emplace_back(text); }
};

struct ROW {
    int number;
    std::string key, type, initial, min, max, dialog;
    int control;
    std::string kind, list;
    uint32_t id;
};

struct TRANSCRIPTION {
    std::vector<ROW> rows;
    std::map<std::string, std::vector<std::string>> lists;
};

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

const TRANSCRIPTION& transcription()
{
    static const TRANSCRIPTION t = [] {
        TRANSCRIPTION out;
        std::ifstream in(VARNEX_FIXTURES_DIR "/calvaro_options.tsv");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("# list ", 0) == 0) {
                std::vector<std::string> f = split_tabs(line.substr(7));
                out.lists[f[0]] = std::vector<std::string>(f.begin() + 1, f.end());
                continue;
            }
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> f = split_tabs(line);
            f.resize(11);
            out.rows.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], std::stoi(f[7]), f[8], f[9],
                                static_cast<uint32_t>(std::stoul(f[10], nullptr, 16))});
        }
        return out;
    }();
    return t;
}

std::string choices_of(const ROW& row)
{
    if (row.list.empty())
        return "";
    std::string text;
    for (const std::string& choice : transcription().lists.at(row.list))
        text += (text.empty() ? "" : "\n") + choice;
    return text;
}

int kind_code(const std::string& kind)
{
    static const std::map<std::string, int> codes = {
        {"text", KVDLG_TEXT}, {"real", KVDLG_NUMBER}, {"integer", KVDLG_INTEGER},
        {"check", KVDLG_CHECK_ALT}, {"combo", KVDLG_COMBO}};
    return codes.at(kind);
}

int type_code(const std::string& type)
{
    static const std::map<std::string, int> codes = {{"BLN", KV_BLN}, {"S32", KV_S32}, {"DBL", KV_DBL}, {"STR", KV_STR}};
    return codes.at(type);
}

std::vector<KVDLGFIELD*> entries(const KVDLGSTORE& store)
{
    std::vector<KVDLGFIELD*> all;
    for (KVDLGFIELD* e = store.first(); e; e = store.next(e))
        all.push_back(e);
    return all;
}

class AcqSettings : public ::testing::Test {
protected:
    void SetUp() override { prepare_acq_option_texts(false); }
    RECORDING_OPTIONS store;
};

TEST_F(AcqSettings, TheStoreHoldsTheTableInRowOrder)
{
    ACQ_SETTINGS settings(store);
    const std::vector<ROW>& rows = transcription().rows;
    ASSERT_EQ(rows.size(), 187u);
    const std::vector<KVDLGFIELD*> all = entries(store);
    ASSERT_EQ(all.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ROW& r = rows[i];
        const KVDLGFIELD& e = *all[i];
        SCOPED_TRACE("row " + std::to_string(r.number) + " " + r.key);
        EXPECT_EQ(r.number, static_cast<int>(i) + 1);
        EXPECT_STREQ(e.name, r.key.c_str());
        EXPECT_EQ(e.type, type_code(r.type));
        EXPECT_STREQ(e.str(), r.initial.c_str());
        EXPECT_EQ(e.kind, kind_code(r.kind));
        EXPECT_EQ(e.ctrl_ID, r.control);
        EXPECT_EQ(e.id, r.id);
        EXPECT_EQ(e.flags, 0);
        EXPECT_STREQ(e.caption, r.key.c_str());
        EXPECT_STREQ(e.choices, choices_of(r).c_str());
        EXPECT_STREQ(e.min_text, r.min.c_str());
        EXPECT_STREQ(e.max_text, r.max.c_str());
        const bool numeric = r.kind == "real" || r.kind == "integer";
        EXPECT_STREQ(e.default_text, numeric && r.key != "Ext 1PPS damping" ? r.initial.c_str() : "");
        EXPECT_NE(e.varaddr, nullptr);
    }
    EXPECT_TRUE(store.messages.empty());
}

TEST_F(AcqSettings, TheTableHasItsCounts)
{
    ACQ_SETTINGS settings(store);
    std::map<int, int> types;
    int hidden = 0, script_parameters = 0, legend = 0, debug_legend = 0, shown = 0, no_control = 0;
    for (const KVDLGFIELD* e : entries(store)) {
        ++types[e->type];
        const bool internal = e->name[0] == '$';
        hidden += internal;
        script_parameters += !internal && (e->id & 0x2) != 0;
        const bool field = !internal && (e->id >> 24) != 0;
        legend += field;
        debug_legend += field && (e->id & 0x8) != 0;
        shown += field && (e->id & 0x1) != 0;
        no_control += e->ctrl_ID == 0;
    }
    EXPECT_EQ(types[KV_BLN], 42);
    EXPECT_EQ(types[KV_S32], 56);
    EXPECT_EQ(types[KV_DBL], 55);
    EXPECT_EQ(types[KV_STR], 34);
    EXPECT_EQ(hidden, 34);
    EXPECT_EQ(script_parameters, 82);
    EXPECT_EQ(legend, 55);
    EXPECT_EQ(debug_legend, 19);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(no_control, 74);

    std::map<std::string, int> dialogs;
    for (const ROW& r : transcription().rows)
        ++dialogs[r.dialog];
    EXPECT_EQ(dialogs["51"], 41);
    EXPECT_EQ(dialogs["105"], 32);
    EXPECT_EQ(dialogs["106"], 21);
    EXPECT_EQ(dialogs["107"], 16);
    EXPECT_EQ(dialogs["-"], 3);
    EXPECT_EQ(dialogs[""], 74);
}

TEST_F(AcqSettings, MembersHoldTheValuesOfTheirEntries)
{
    ACQ_SETTINGS s(store);
    EXPECT_DOUBLE_EQ(s.adc_clock.value, 119.35e6);
    EXPECT_EQ(s.duration_type.value, 2);
    EXPECT_EQ(s.rate_index.value, 6);
    EXPECT_EQ(s.role.value, 1);
    EXPECT_EQ(s.io_block_size.value, 1048576);
    EXPECT_STREQ(s.instrument.value, "Brisvale 77300A");
    EXPECT_DOUBLE_EQ(s.ext_n.value, 1e-18);
    EXPECT_DOUBLE_EQ(s.input_freq.value, 0.0);
    EXPECT_TRUE(s.measure_stability.value);
    EXPECT_FALSE(s.overlapped.value);
    EXPECT_STREQ(s.stability_ch.value, "3-1");

    store.put("ADC Clock", "100E6");
    EXPECT_DOUBLE_EQ(s.adc_clock.value, 100e6);
    const std::string long_text(2000, 'x');
    store.put("Notes", long_text.c_str());
    EXPECT_EQ(std::string(s.notes.value), long_text.substr(0, OPTION_TEXT_SIZE - 1));
}

TEST_F(AcqSettings, DevelopmentModeOffersTheSlowestRate)
{
    const auto choice_count = [this](bool development) {
        prepare_acq_option_texts(development);
        ACQ_SETTINGS s(store);
        const std::string choices = s.rate_index.entry->choices;
        return 1 + std::count(choices.begin(), choices.end(), '\n');
    };
    EXPECT_EQ(choice_count(false), 10);
    EXPECT_EQ(choice_count(true), 11);
    EXPECT_NE(std::string(acq_option_rows()[118].spec.choices).find("0.5 Hz (1 point/sec)"), std::string::npos);
}

TEST_F(AcqSettings, ANameAlreadyInTheStoreStaysUnboundAndTheRestRegister)
{
    store.addstr("Trace", nullptr, "old");
    ACQ_SETTINGS s(store);
    ASSERT_EQ(store.messages.size(), 1u);
    EXPECT_EQ(store.messages[0], "KVAL error: addstr(Trace) already present");
    EXPECT_EQ(s.trace.entry, nullptr);
    EXPECT_STREQ(s.trace.value, "");
    EXPECT_EQ(entries(store).size(), 187u);
    EXPECT_NE(s.notes.entry, nullptr);
}

TEST_F(AcqSettings, DestroyingTheRecordRemovesOnlyItsEntries)
{
    auto s = std::make_unique<ACQ_SETTINGS>(store);
    store.put("Preset Only", "1");
    s.reset();
    const std::vector<KVDLGFIELD*> left = entries(store);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_STREQ(left[0]->name, "Preset Only");
    // Restore defaults: a new record appends the options after what was left.
    s = std::make_unique<ACQ_SETTINGS>(store);
    EXPECT_STREQ(entries(store)[1]->name, "Measure Stability");
    EXPECT_EQ(entries(store).size(), 188u);
}

TEST_F(AcqSettings, TheOptionFileIsTheTableInRowOrderAndReadsOnlyKnownNames)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("varnex_calvaro_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string dir = folder.string() + "/";
    {
        ACQ_SETTINGS s(store);
        ASSERT_TRUE(store.save_file(dir.c_str(), "Calvaro.ini", false));
    }
    std::string golden;
    for (const ROW& r : transcription().rows)
        golden += "\"" + r.key + "\" " + r.initial + "\n";
    std::ifstream saved(folder / "Calvaro.ini");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str(), golden);

    std::ofstream(folder / "Calvaro.ini", std::ios::app) << "\"Not An Option\" 5\n\"Duration Type\" 4\n";
    RECORDING_OPTIONS other;
    ACQ_SETTINGS s(other);
    EXPECT_TRUE(other.load_file(dir.c_str(), "Calvaro.ini", KV_KNOWN_ONLY));
    EXPECT_EQ(s.duration_type.value, 4);
    EXPECT_EQ(entries(other).size(), 187u);
    EXPECT_FALSE(other.load_file(dir.c_str(), "Missing.ini", KV_KNOWN_ONLY));
    EXPECT_TRUE(other.messages.empty());
    fs::remove_all(folder);
}

}  // namespace
