// Attributes into the slot's working fields.
#include <gtest/gtest.h>

#include <memory>

#include "model/attribute_table.h"
#include "model/source.h"

#include <cmath>
#include <set>
#include <string>
#include <cstring>

namespace {

std::unique_ptr<SOURCE> slot_with(std::initializer_list<std::pair<const char*, const char*>> dbl,
                                  std::initializer_list<std::pair<const char*, const char*>> s32) {
  auto s = std::make_unique<SOURCE>();
  for (auto [name, value] : dbl) s->attributes.adddbl(name, nullptr, value);
  for (auto [name, value] : s32) s->attributes.addnum(name, nullptr, value);
  return s;
}

}  // namespace

TEST(AttributeTable, NamesAreUniqueAndDescribed) {
  std::set<std::string> seen;
  for (const ATTRIBUTE_INFO& a : attribute_table) {
    std::string lower = a.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(lower).second) << a.name;
    EXPECT_GT(std::strlen(a.description), 10u) << a.name;
  }
  EXPECT_STREQ(attribute_table[0].name, "Property Page");
  EXPECT_STREQ(attribute_table[ATTRIBUTE_COUNT - 1].name, "Power plan");
  EXPECT_STREQ(attribute_limit_texts[5], "1E+6");
}

TEST(SourceAttributes, RecordLengthAndTraceWindow) {
  struct Case {
    const char* duration;
    const char* type;
    const char* history;
    int length;
    int window;
  } cases[] = {{"3600", "1", "7", 3605, 515}, {"100", "0", "1", 100, 100}, {"2", "2", "1", 120, 120}};
  for (const Case& c : cases) {
    auto s = slot_with({{"Sample Interval", "1"}, {"Duration", c.duration}},
                       {{"Duration Type", c.type}, {"Trace History", c.history}});
    s->apply_attributes(true);
    EXPECT_EQ(s->record_length, c.length) << c.duration;
    EXPECT_EQ(s->trace_window, c.window) << c.duration;
  }
}

TEST(SourceAttributes, MissingTraceHistoryIsOneWindow) {
  auto s = slot_with({{"Sample Interval", "1"}, {"Duration", "50"}}, {{"Duration Type", "0"}});
  s->apply_attributes(true);
  EXPECT_EQ(s->trace_history, 1);
  EXPECT_EQ(s->record_length, 50);
  EXPECT_EQ(s->trace_window, 50);
}

TEST(SourceAttributes, ChannelIsParsed) {
  struct Case {
    const char* text;
    int channel;
  } cases[] = {{"Ch 1", 1}, {"Ch 7", 7}, {"Ch1", 1}, {"channel 3", 3}, {"Ch x", 5}, {"Ch 12", 5}};
  for (const Case& c : cases) {
    auto s = std::make_unique<SOURCE>();
    s->channel = 5;
    s->attributes.addstr("Channel", nullptr, c.text);
    s->apply_attributes(false);
    EXPECT_EQ(s->channel, c.channel) << c.text;
  }
}

TEST(SourceAttributes, StabilityChannelsAndReferenceValidity) {
  struct Case {
    const char* ref;
    bool no_ref;
    bool no_input;
  } cases[] = {{"0", false, false}, {"2", true, false}, {"1,0", false, true}};
  for (const Case& c : cases) {
    auto s = std::make_unique<SOURCE>();
    s->attributes.addstr("Stability Ch", nullptr, "1 - 0");
    s->attributes.addstr("Ref Ch", nullptr, c.ref);
    s->attributes.addstr("Ch 1 Label", nullptr, "Maser");
    s->apply_attributes(false);
    EXPECT_STREQ(s->stability_channels[0], "1");
    EXPECT_STREQ(s->stability_channels[1], "0");
    EXPECT_EQ(s->no_ref_stats, c.no_ref) << c.ref;
    EXPECT_EQ(s->no_input_stats, c.no_input) << c.ref;
    EXPECT_STREQ(s->attributes.find("Source A")->str(), "Maser");
    EXPECT_STREQ(s->attributes.find("Source B")->str(), "0");
    EXPECT_EQ(s->attributes.find("Source A")->id, ATTR_ID_SOURCE_LABEL);
  }
}

TEST(SourceAttributes, LongStabilityChannelsAreCutToTheirFields) {
  const std::string first(80, 'A');
  const std::string second(75, 'B');
  const std::string cut_first(STABILITY_CHANNEL_SIZE - 1, 'A');
  const std::string cut_second(STABILITY_CHANNEL_SIZE - 1, 'B');
  struct Case {
    std::string text;
    std::string first;
    std::string second;
  } cases[] = {{first + " - 0", cut_first, "0"}, {"3-" + second, "3", cut_second}, {first, cut_first, ""}};
  for (const Case& c : cases) {
    auto s = std::make_unique<SOURCE>();
    s->attributes.addstr("Stability Ch", nullptr, c.text.c_str());
    s->apply_attributes(false);
    EXPECT_EQ(std::string(s->stability_channels[0]), c.first) << c.text;
    EXPECT_EQ(std::string(s->stability_channels[1]), c.second) << c.text;
    EXPECT_EQ(std::string(s->attributes.find("Source A")->str()), c.first) << c.text;
  }
}

TEST(SourceAttributes, CrossIdsAreSharedAndNeverReused) {
  auto a = std::make_unique<SOURCE>();
  auto b = std::make_unique<SOURCE>();
  auto c = std::make_unique<SOURCE>();
  a->attributes.addstr("Cross ID", nullptr, "run-xid-a");
  b->attributes.addstr("Cross ID", nullptr, "RUN-XID-A");
  c->attributes.addstr("Cross ID", nullptr, "run-xid-b");
  a->apply_attributes(false);
  b->apply_attributes(false);
  a.reset();
  c->apply_attributes(false);
  EXPECT_GT(b->cross_id, 0);
  EXPECT_EQ(c->cross_id, b->cross_id + 1);
}

TEST(SourceAttributes, ExternalConverterAndClamps) {
  auto s = slot_with({{"Ext LO", "100"}, {"Ext N", "4"}, {"Max Tau (s)", "5e9"}, {"PN Min Offset", "0"}},
                     {{"Ext Converter", "0"}});
  s->apply_attributes(false);
  EXPECT_STREQ(s->attributes.find("Ext LO")->str(), "0");
  EXPECT_STREQ(s->attributes.find("Ext N")->str(), "1");
  EXPECT_EQ(s->max_tau, 1e9);
  EXPECT_EQ(s->pn_min_offset, 1e-5);
  EXPECT_STREQ(s->attributes.find("Max Sigma")->str(), "1E-10");
  EXPECT_EQ(s->attributes.find("Max Sigma")->id, ATTR_ID_GRAPH_LIMIT);
}

TEST(SourceAttributes, EstimatedFrequenciesAreRoundedInMHzDigits) {
  // The input shown to 4 decimals of a MHz.
  auto s = slot_with({{"Input Freq", "10000123.456"}}, {{"Input Precision", "4"}});
  s->attributes.addbool("Input Estimated", nullptr, "True");
  s->apply_attributes(false);
  EXPECT_EQ(s->input_digits, -4);
  EXPECT_EQ(s->input_freq, 10000123.456);
  EXPECT_DOUBLE_EQ(s->nominal_freq, 10000100.0);

  // An estimated reference of 10.000 MHz (3 digits when none are given) that is really 12.3 Hz
  // higher: the input measured against it is corrected by the same fraction.
  s = slot_with({{"Input Freq", "5000000"}, {"Ref Freq", "10000012.3"}}, {});
  s->attributes.addbool("Ref Estimated", nullptr, "True");
  s->apply_attributes(false);
  EXPECT_EQ(s->ref_digits, -3);
  EXPECT_DOUBLE_EQ(s->input_freq, 5000000 - 12.3 * 5000000 / 10000012.3);
}

TEST(SourceAttributes, PrecisionsAreBoundedWhenRead) {
  // A precision from a file is taken within +-PRECISION_DIGITS_MAX: negating it cannot overflow
  // and nothing later asks for more decimals than a display has.
  struct Case {
    const char* precision;
    int digits;
  } cases[] = {{"-2147483648", PRECISION_DIGITS_MAX}, {"2147483647", -PRECISION_DIGITS_MAX},
               {"200000000", -PRECISION_DIGITS_MAX}, {"-13", PRECISION_DIGITS_MAX}, {"5", -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    auto input = slot_with({{"Input Freq", "10000123.456789"}}, {{"Input Precision", c.precision}});
    input->attributes.addbool("Input Estimated", nullptr, "True");
    input->apply_attributes(false);
    EXPECT_EQ(input->input_digits, c.digits);
    EXPECT_TRUE(std::isfinite(input->nominal_freq));

    auto ref = slot_with({{"Input Freq", "5000000"}, {"Ref Freq", "10000012.3"}}, {{"Ref Precision", c.precision}});
    ref->apply_attributes(false);
    EXPECT_EQ(ref->ref_digits, c.digits);

    ref->attributes.addbool("Ref Estimated", nullptr, "True");
    ref->apply_attributes(false);
    EXPECT_EQ(ref->ref_digits, c.digits);
    EXPECT_TRUE(std::isfinite(ref->input_freq));
  }
}

TEST(SourceAttributes, DurationsInSeconds) {
  auto s = slot_with({{"Sample Interval", "0.5"}, {"Duration", "3"}}, {{"Duration Type", "3"}});
  s->apply_attributes(false);
  EXPECT_EQ(s->duration_seconds(), 3 * 3600);
  s->attributes.find("Duration Type")->set_num(0);
  EXPECT_EQ(s->duration_seconds(), 1.5);
  s->attributes.find("Duration Type")->set_num(6);
  EXPECT_EQ(s->duration_seconds(), 0);
}

TEST(SourceAttributes, ActualDurationKeepsTheOriginal) {
  auto s = slot_with({{"Sample Interval", "1"}, {"Duration", "10"}}, {{"Duration Type", "0"}, {"Trace History", "1"}});
  s->apply_attributes(true);
  s->n_records = 1;
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < 4; i++) s->P[0]->add_sample(0, FullMode::refuse, false);
  EXPECT_TRUE(s->record_actual_duration());
  EXPECT_EQ(s->attributes.find("$orig_duration_type")->num_value(), 0);
  EXPECT_EQ(s->attributes.find("$orig_duration")->dbl_value(), 10);
  EXPECT_EQ(s->attributes.find("Duration Type")->num_value(), 5);
  EXPECT_EQ(s->attributes.find("Duration")->dbl_value(), 4e6);
}
