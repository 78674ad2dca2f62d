// The segment table's lines, defaults, rejections and the stages built from it.
#include <gtest/gtest.h>

#include "common/filter_field.h"
#include "core/recording_store.h"
#include "nordane/engine/noise_chain.h"
#include "nordane/engine/segment_table.h"
#include "recording_host.h"
#include "tree_paths.h"

#include <cmath>
#include <filesystem>
#include <fstream>

TEST(SegmentTable, LinesKeysAndDefaults)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("; a comment\n"
                                    "  tag   Lab table 3  \n"
                                    "seg\n"
                                    "SEG 100 9000\t2048   10 LP8/80% hp2 / 0.6%\n"
                                    "Seg 20\n"
                                    "other 1 2 3\n"
                                    ";seg 1 2 3 4\n",
                                    table, error));
    EXPECT_EQ(table.tag, "Lab table 3");
    ASSERT_EQ(table.segments.size(), 3u);
    const SEGMENT& bare = table.segments[0];
    EXPECT_EQ(bare.f_lo, 10.0);
    EXPECT_EQ(bare.f_hi, 10000.0);
    EXPECT_EQ(bare.fft_length, 1024);
    EXPECT_EQ(bare.decimation, 1);
    EXPECT_EQ(bare.lpf, "");
    EXPECT_EQ(bare.hpf, "");
    const SEGMENT& full = table.segments[1];
    EXPECT_EQ(full.f_lo, 100.0);
    EXPECT_EQ(full.f_hi, 9000.0);
    EXPECT_EQ(full.fft_length, 2048);
    EXPECT_EQ(full.decimation, 10);
    EXPECT_EQ(full.lpf, "LP8/80%");
    EXPECT_EQ(full.hpf, "hp2 / 0.6%");
    EXPECT_EQ(table.segments[2].f_lo, 20.0);
    EXPECT_EQ(table.segments[2].f_hi, 10000.0);

    ASSERT_TRUE(parse_segment_table("seg 1 2\n", table, error));
    EXPECT_EQ(table.tag, "");
}

TEST(SegmentTable, BadLinesFailNamingTheLine)
{
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(parse_segment_table("tag t\nseg 1 10 1024 0\n", table, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(parse_segment_table("seg 1 10 1024 -3\n", table, error));
    EXPECT_FALSE(parse_segment_table("\n\nseg 1 10 1024 1 " + std::string(1100, 'x') + "\n", table, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_FALSE(parse_segment_table(std::string(3000, 'x') + "\n", table, error));
    EXPECT_FALSE(load_segment_table("/nonexistent/CURRENT.TXT", table, error));
    EXPECT_EQ(error, "File '/nonexistent/CURRENT.TXT' not found");
}

// A table is a file the user edits: a segment that cannot work is refused where it is read,
// naming its line and field.
TEST(SegmentTable, SegmentsThatCannotWorkAreRefusedNamingTheirLineAndField)
{
    std::string many;
    for (int k = 0; k < 17; ++k)
        many += "seg 1 2 65536 1\n";
    const std::pair<std::string, std::string> cases[] = {
        {"seg 7800 90000 1024 1\nseg 780 7800 2147483648 10\n",
         "line 2: FFT length 2147483648 is outside 2 to 65536 (0 or less for none)"},
        {"seg 7800 90000 65537 1\n", "line 1: FFT length 65537 is outside 2 to 65536 (0 or less for none)"},
        {"tag t\nseg 7800 90000 1 1\n", "line 2: FFT length 1 is outside 2 to 65536 (0 or less for none)"},
        {"seg 7800 90000 1024 4294967297\n", "line 1: decimation 4294967297 is outside 1 to 2147483647"},
        {many, "line 17: FFT length 65536 takes the segments past 1048576 points in all"},
    };
    for (const auto& [text, message] : cases) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_FALSE(parse_segment_table(text, table, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 1 2 -99999999999 10\n", table, error)) << error;
    EXPECT_EQ(table.segments[0].fft_length, 0);
    EXPECT_EQ(table.segments[0].decimation, 10);
    // Text after a percent corner is part of the corner that the stage puts in hertz; each
    // segment keeps its line for the stage's refusals.
    ASSERT_TRUE(parse_segment_table("tag t\nseg 500 5000 1024 10 LP10/55%x HP2/0.6% extra 7 8 9\n", table, error))
        << error;
    EXPECT_EQ(table.segments[0].lpf, "LP10/55%x");
    EXPECT_EQ(table.segments[0].hpf, "HP2/0.6% extra 7 8 9");
    EXPECT_EQ(table.segments[0].line, 2);
}

TEST(SegmentTable, FieldsThatAreNotNumbersAreRefusedNamingTheirLineAndField)
{
    const std::pair<const char*, const char*> cases[] = {
        {"seg seven eighty many ten LP10/80% HP2/0.6%", "lowest offset \"seven\" is not a number"},
        {"seg 780 eighty 1024 10", "highest offset \"eighty\" is not a number"},
        {"seg 780 7800 many 10", "FFT length \"many\" is not a whole number"},
        {"SEG 780 7800 1024 ten LP10/80%", "decimation \"ten\" is not a whole number"},
        {"seg 780 7800 10x", "FFT length \"10x\" is not a whole number"},
        {"seg 780 7800\t1024\t10.0", "decimation \"10.0\" is not a whole number"},
        {"seg 780,5 7800", "lowest offset \"780,5\" is not a number"},
        {"seg 780 7.8k", "highest offset \"7.8k\" is not a number"},
        {"seg 780 -inf", "highest offset \"-inf\" is not a number"},
        {"seg NaN", "lowest offset \"NaN\" is not a number"},
    };
    for (const auto& [row, message] : cases) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_FALSE(parse_segment_table(std::string("tag t\n; a comment\n") + row + "\n", table, error)) << row;
        EXPECT_EQ(error, std::string("line 3: ") + message) << row;
    }

    // A NUL inside a field is shown in the refusal, which goes on past it.
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(parse_segment_table(std::string("seg 780 5000\0x 1024\n", 20), table, error));
    EXPECT_EQ(error, "line 1: highest offset \"5000\\0x\" is not a number");

    // Keys the engine does not read may hold any text; signs, exponents and fractions without a
    // leading digit are numbers, read alike whatever the program's locale.
    COMMA_DECIMAL_LOCALE comma;
    ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(parse_segment_table("note seven eighty many\nsegs ten\nseg .5 +7.8e3 +1024 +10 LP10/80%\n", table,
                                    error))
        << error;
    ASSERT_EQ(table.segments.size(), 1u);
    EXPECT_EQ(table.segments[0].f_lo, 0.5);
    EXPECT_EQ(table.segments[0].f_hi, 7800.0);
    EXPECT_EQ(table.segments[0].fft_length, 1024);
    EXPECT_EQ(table.segments[0].decimation, 10);
}

TEST(SegmentTable, AnAllocationThatFailsEndsTheBuildNotTheProgram)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 1000 100000 1024 1\n", table, error));
    RECORDING_HOST host;
    host.stage_allocation_throws = true;
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM;
    settings.sample_rate = 240000.0;
    NOISE_CHAIN chain(host, settings);
    bool built = true;
    EXPECT_NO_THROW(built = chain.build(table));
    EXPECT_FALSE(built);
    EXPECT_TRUE(host.has_report(REPORT::FAILURE, "FILTER_STAGE 0: Out of memory"));
    EXPECT_EQ(host.lock_depth, 0);
}

namespace {

CHAIN_SETTINGS settings_of(uint32_t flags, double rate = 240000.0)
{
    CHAIN_SETTINGS settings;
    settings.flags = flags;
    settings.sample_rate = rate;
    return settings;
}

} // namespace

TEST(SegmentTable, PmAndAmBuildEverySegmentTwice)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 1000 100000 1024 1\nseg 100 10000 512 10\nseg 1 1 0 10\n", table, error));
    RECORDING_HOST host;
    NOISE_CHAIN chain(host, settings_of(MEASURE_PM | MEASURE_AM));
    ASSERT_TRUE(chain.build(table));
    EXPECT_EQ(host.flags, MEASURE_PM | MEASURE_AM);
    EXPECT_EQ(host.raw_channels, 2);
    EXPECT_EQ(host.stage_count, 3);
    EXPECT_EQ(chain.total_bins(), 1024 + 512);   // a segment without an FFT adds no bins
    for (int s = 0; s < 3; ++s) {
        ASSERT_NE(chain.pm_stage(s), nullptr);
        ASSERT_NE(chain.am_stage(s), nullptr);
        EXPECT_NE(chain.pm_stage(s), chain.am_stage(s));
    }
    EXPECT_EQ(chain.pm_stage(1)->output_rate(), 24000.0);
    EXPECT_EQ(chain.spectrum_stage(0), nullptr);
}

// A segment reaching beyond the bins it has shows those bins at their own frequencies: one reaching
// above its output's Nyquist frequency ends at its highest bin, one reaching below 0 Hz starts at
// its lowest bin above 0 Hz, and an end at 5000 Hz, between two bins, leaves the bin inside it at
// its own frequency. The segments decimate 240 kHz by 10: 1024 bins of 23.4375 Hz, the highest at
// 11976.5625 Hz.
TEST(SegmentTable, ASegmentReachingBeyondItsBinsShowsOnlyTheBinsItHas)
{
    const double width = 23.4375;
    struct CASE {
        const char* row;
        double first_hz, last_hz;
    };
    const CASE cases[] = {
        {"seg 5000 100000 1024 10 LP10/55% None\n", 214 * width, 511 * width},
        {"seg -5000 5000 1024 10 LP10/55% None\n", width, 213 * width},
    };
    for (const CASE& c : cases) {
        SEGMENT_TABLE table;
        std::string error;
        ASSERT_TRUE(parse_segment_table(c.row, table, error)) << error;
        RECORDING_HOST host;
        NOISE_CHAIN chain(host, settings_of(MEASURE_PM));
        ASSERT_TRUE(chain.build(table)) << c.row;
        const RECORDING_HOST::STAGE& stage = host.stages[0];
        ASSERT_LE(stage.first, stage.last);
        EXPECT_EQ(stage.offsets[static_cast<size_t>(stage.first)], c.first_hz) << c.row;
        EXPECT_EQ(stage.offsets[static_cast<size_t>(stage.last)], c.last_hz) << c.row;
        for (int j = stage.first; j <= stage.last; ++j) {
            const double offset = stage.offsets[static_cast<size_t>(j)];
            EXPECT_TRUE(offset > 0 && offset <= 511 * width) << c.row << " bin " << j << ": " << offset;
        }
    }
}

// A stage's refusal names the table line of its segment, as the table's own refusals do, counting
// the lines that are not segments.
TEST(SegmentTable, AStageRefusalNamesTheLineOfItsSegment)
{
    const std::pair<const char*, const char*> cases[] = {
        {"tag t\n; zero only\nseg 1000 4000 64 1\nseg 0 0 64 1\n",
         "Segment table line 4 (seg) shows no bin above 0 Hz between 0.0 and 0.0 Hz: its bins lie 125.000 Hz apart "
         "from 0 to 3875.0 Hz"},
        {"seg 1000 4000 64 1\n\nSEG 100 1000 64 1 LP10/1e-300%\n",
         "Segment table line 3 (seg): Error creating LPF \"LP10/1e-300%\" (corner 0.000000 Hz): Corner frequency must "
         "lie between 0 Hz and the Nyquist frequency (4000 Hz)"},
    };
    for (const auto& [text, refusal] : cases) {
        SEGMENT_TABLE table;
        std::string error;
        ASSERT_TRUE(parse_segment_table(text, table, error)) << error;
        RECORDING_HOST host;
        NOISE_CHAIN chain(host, settings_of(MEASURE_PM, 8000.0));
        EXPECT_FALSE(chain.build(table));
        EXPECT_TRUE(host.has_report(REPORT::FAILURE, refusal)) << text;
    }
}

TEST(SegmentTable, HostileTablesFailCleanly)
{
    const char* tables[] = {
        "seg 1 100 -1024 1\nseg 1 10 1024 1 LP4/80%\n",   // negative N only filters
        "seg 5000 9000 64 1\n",                               // f_lo beyond the bins
        "seg 1 100 1024 1 LP4/80%",                           // no line end
        "seg 1 100 16 1 LP4/1e308%\n",                        // text grows past its room
        "seg 1 100 16 1 LQ/3\n",                              // unreadable filter
    };
    bool ready[] = {true, false, true, false, false};
    for (size_t i = 0; i < std::size(tables); ++i) {
        SEGMENT_TABLE table;
        std::string error;
        ASSERT_TRUE(parse_segment_table(tables[i], table, error)) << tables[i];
        RECORDING_HOST host;
        NOISE_CHAIN chain(host, settings_of(MEASURE_PM, 8000.0));
        EXPECT_EQ(chain.build(table), ready[i]) << tables[i];
        EXPECT_EQ(host.has_report(REPORT::FAILURE, ""), !ready[i]) << tables[i];
    }
}

TEST(SegmentTable, ShippedTablesCoverTheDefaultRatesWithoutGaps)
{
    for (const char* name : {"DEFAULT_NORDANE_PN.TXT", "CURRENT_NORDANE_PN.TXT"}) {
        const std::string path = std::string(VARNEX_SOURCE_DIR "/data/Segment tables/") + name;
        SEGMENT_TABLE table;
        std::string error;
        ASSERT_TRUE(load_segment_table(path, table, error)) << error;
        {
            // The table reads alike in a locale that writes decimal commas.
            COMMA_DECIMAL_LOCALE comma;
            ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
            SEGMENT_TABLE in_comma_locale;
            ASSERT_TRUE(load_segment_table(path, in_comma_locale, error)) << error;
            ASSERT_EQ(in_comma_locale.segments.size(), table.segments.size());
            for (size_t i = 0; i < table.segments.size(); ++i) {
                EXPECT_EQ(in_comma_locale.segments[i].f_lo, table.segments[i].f_lo) << i;
                EXPECT_EQ(in_comma_locale.segments[i].f_hi, table.segments[i].f_hi) << i;
            }
        }
        EXPECT_FALSE(table.tag.empty());
        ASSERT_GE(table.segments.size(), 5u);
        EXPECT_EQ(table.segments[0].decimation, 1);
        EXPECT_EQ(table.segments[0].lpf, "None");
        for (size_t i = 1; i < table.segments.size(); ++i) {
            EXPECT_EQ(table.segments[i].decimation, 10);
            EXPECT_EQ(table.segments[i].f_hi, table.segments[i - 1].f_lo) << i;
        }
        EXPECT_LE(table.segments.back().f_lo, 1.0);
        EXPECT_GE(table.segments[0].f_hi, 90000.0);

        RECORDING_HOST host;
        NOISE_CHAIN chain(host, settings_of(MEASURE_PM | MEASURE_AM | MEASURE_SPECTRUM, 78.05e6 / 330));
        EXPECT_TRUE(chain.build(table)) << name;
    }
}

namespace {

// The response in dB of the Butterworth text "LPn/corner" or "HPn/corner" at the rate (bilinear
// transform with the corner pre-warped), or 0 for no filter.
double butterworth_db(const std::string& text, double rate, double f)
{
    if (text.empty() || text == "None")
        return 0.0;
    int order = 0;
    double corner = 0;
    EXPECT_EQ(sscanf(text.c_str() + 2, "%d/%lf", &order, &corner), 2) << text;
    double ratio = std::tan(M_PI * f / rate) / std::tan(M_PI * corner / rate);
    if (text[0] == 'H')
        ratio = 1.0 / ratio;
    return -10.0 * std::log10(1.0 + std::pow(ratio, 2 * order));
}

} // namespace

TEST(SegmentTable, ShippedTableIsFlatOverEveryRangeWithAliasesFarDown)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(load_segment_table(VARNEX_SOURCE_DIR "/data/Segment tables/DEFAULT_NORDANE_PN.TXT", table, error));
    // The packet rates of the instrument's ADC clocks (76.05 MHz and 78.05 MHz) over its decimation.
    for (const double packet_rate : {76.05e6 / 330, 78.05e6 / 330}) {
        SCOPED_TRACE(packet_rate);
        std::vector<double> rates = segment_input_rates(table, packet_rate);
        for (size_t i = 0; i < table.segments.size(); ++i) {
            const SEGMENT& s = table.segments[i];
            double out = rates[i] / s.decimation;
            std::string lpf = resolve_percent_corner(s.lpf, out);
            std::string hpf = resolve_percent_corner(s.hpf, out);
            for (double f : {s.f_lo, s.f_hi}) {
                double passband = butterworth_db(lpf, rates[i], f) + butterworth_db(hpf, out, f);
                // The low-pass filters of the segments before this one.
                for (size_t j = 0; j < i; ++j)
                    passband += butterworth_db(
                        resolve_percent_corner(table.segments[j].lpf, rates[j] / table.segments[j].decimation), rates[j],
                        f);
                EXPECT_GT(passband, -0.1) << "segment " << i << " at " << f << " Hz";
            }
            if (s.decimation > 1) {
                // What folds onto the visible range after decimation (a tone's image), at its top.
                EXPECT_LT(butterworth_db(lpf, rates[i], out - s.f_hi), -85.0) << "segment " << i;
            }
            EXPECT_GE(s.f_hi / (out / s.fft_length), 10.0) << "segment " << i;   // bins enough in the range
        }
    }
}
