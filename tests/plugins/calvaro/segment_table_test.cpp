#include "calvaro/engine/segment_table.h"

#include "common/filter_field.h"
#include "core/recording_store.h"
#include "platform/dsp/filter_text.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const std::string SHIPPED = std::string(VARNEX_SOURCE_DIR) + "/data/Segment tables/";

SEGMENT_TABLE shipped_table(bool wideband)
{
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_TRUE(load_segment_table(SHIPPED + "DEFAULT_77300A_PN.TXT", "DEFAULT_77300A_PN.TXT", wideband, table, error))
        << error;
    return table;
}

// A filter text as the segment builds it, accepted by the filter designer at the rate.
bool filter_accepted(const std::string& description, double rate, double output_rate)
{
    if (description.empty()) {
        return true;
    }
    std::string text = resolve_percent_corner(description, output_rate);
    char* cursor = text.data();
    const char* error = nullptr;
    DSP_FID* filter = DSP_FID_create(rate, &cursor, &error);
    const bool ok = filter != nullptr && error == nullptr;
    DSP_FID_destroy(filter);
    return ok;
}

TEST(SegmentTable, TheShippedTableTilesTheOffsetsWithoutGaps)
{
    const SEGMENT_TABLE table = shipped_table(true);
    EXPECT_EQ(table.nbcic.stages, 5);
    EXPECT_EQ(table.nbcic.rate_change, 460);
    EXPECT_EQ(table.nbcic.order, 48);
    EXPECT_EQ(table.wbcic.rate_change, 46);
    EXPECT_DOUBLE_EQ(table.wbcic.cutoff_hz, 1e6);
    ASSERT_EQ(table.wb.size(), 1u);
    ASSERT_EQ(table.nb.size(), 6u);
    EXPECT_EQ(table.wb[0].points, 2048);
    EXPECT_DOUBLE_EQ(table.wb[0].highest_hz, 1e6);
    // Wideband down to 50 kHz, then a decade a row down to 0.05 Hz.
    double top = table.wb[0].lowest_hz;
    for (const SEGMENT_ROW& row : table.nb) {
        EXPECT_DOUBLE_EQ(row.highest_hz, top);
        EXPECT_NEAR(row.highest_hz / row.lowest_hz, 10, 1e-9);
        EXPECT_EQ(row.points, 1024);
        top = row.lowest_hz;
    }
    EXPECT_DOUBLE_EQ(top, 0.05);
    EXPECT_EQ(table.nb[0].decimation, 1);
    EXPECT_TRUE(table.nb[0].lowpass.empty());
    for (size_t k = 1; k < table.nb.size(); ++k) {
        EXPECT_EQ(table.nb[k].decimation, 10);
        EXPECT_EQ(table.nb[k].lowpass, "LP10/58%");
        EXPECT_EQ(table.nb[k].highpass, "HP2/1%");
    }
}

// The loss in dB of a Butterworth filter of the text ("LP8/400.000000") at f: from the bilinear
// transform with the corner pre-warped, |H|^2 = 1 / (1 + (tan(pi f / rate) / tan(pi fc / rate))^(2n)),
// the ratio inverted for a high-pass.
double butterworth_loss_db(const std::string& resolved, double rate, double f)
{
    int order = 0;
    double corner = 0;
    char kind[3] = {};
    EXPECT_EQ(std::sscanf(resolved.c_str(), "%2s%d/%lf", kind, &order, &corner), 3) << resolved;
    double ratio = std::tan(M_PI * f / rate) / std::tan(M_PI * corner / rate);
    if (std::string(kind) == "HP") {
        ratio = 1 / ratio;
    }
    return 10 * std::log10(1 + std::pow(ratio, 2 * order));
}

TEST(SegmentTable, EveryShippedRowFitsItsRatesAtEveryCandidateClock)
{
    const SEGMENT_TABLE table = shipped_table(true);
    for (double clock : {97.023e6, 114.489725e6, 124.921e6}) {
        const auto check = [&](const std::vector<SEGMENT_ROW>& rows, double base_rate, double top_share) {
            double rate = base_rate;
            for (const SEGMENT_ROW& row : rows) {
                const double out = rate / row.decimation;
                const double bin = out / row.points;
                // The visible range lies below the Nyquist frequency and at least ten bins up.
                EXPECT_LT(row.highest_hz, top_share * out) << clock << " " << row.lowest_hz;
                EXPECT_GE(row.lowest_hz, 10 * bin) << clock << " " << row.lowest_hz;
                EXPECT_TRUE(filter_accepted(row.lowpass, rate, out)) << row.lowpass;
                EXPECT_TRUE(filter_accepted(row.highpass, out, out)) << row.highpass;
                // Flat within 0.1 dB over the visible range; what folds onto it (a tone's image) 85 dB
                // down.
                if (!row.lowpass.empty()) {
                    const std::string lp = resolve_percent_corner(row.lowpass, out);
                    EXPECT_LT(butterworth_loss_db(lp, rate, row.highest_hz), 0.1) << lp;
                    EXPECT_GT(butterworth_loss_db(lp, rate, out - row.highest_hz), 85) << lp;
                }
                if (!row.highpass.empty()) {
                    const std::string hp = resolve_percent_corner(row.highpass, out);
                    EXPECT_LT(butterworth_loss_db(hp, out, row.lowest_hz), 0.1) << hp;
                }
                rate = out;
            }
        };
        check(table.nb, clock / 460, 0.25);
        // The wideband stream's droop is compensated up to its Nyquist frequency.
        check(table.wb, clock / 46, 0.5);
    }
}

TEST(SegmentTable, ErrorsOfATable)
{
    struct CASE {
        const char* text;
        bool wideband;
        const char* error;
    };
    const CASE cases[] = {
        {"nbcic 5 1 48 460 114489725 100000\n", true, "Segment table must contain at least one nbseg entry"},
        {"nbseg 10 100\n", true, "Segment table must contain nbcic entry"},
        {"nbcic 5 0 48 460 114489725 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460 0.5 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nnbseg\nwbseg\n", true,
         "Table with wideband segments must contain wbcic entry"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 48 0 114489725 1e6\nnbseg\nwbseg\n", true,
         "Invalid wbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 48 46 114489725 1e6\nnbseg\nwbseg 1 2 4096\n", true,
         "Wideband segment cannot exceed 2048 points"},
        // Negative, unreadable or partly read fields.
        {"nbcic -5 1 48 460 114489725 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 -48 460 114489725 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460x 114489725 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460 114489725 1e5Hz\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 4294967756 114489725 100000\nnbseg\n", true, "Invalid nbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic 5 -1 48 46 114489725 1e6\nnbseg\nwbseg\n", true,
         "Invalid wbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 -48 46 114489725 1e6\nnbseg\nwbseg\n", true,
         "Invalid wbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 0 46 114489725 -1e6\nnbseg\nwbseg\n", true,
         "Invalid wbcic definition"},
        {"nbcic 5 1 48 460 114489725 100000\nwbcic five 1 0 46 114489725 1e6\nnbseg\nwbseg\n", true,
         "Invalid wbcic definition"},
    };
    for (const CASE& c : cases) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_FALSE(parse_segment_table(c.text, c.wideband, table, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(load_segment_table(SHIPPED + "NO_SUCH.TXT", "NO_SUCH.TXT", true, table, error));
    EXPECT_EQ(error, "Couldn't load segment table (NO_SUCH.TXT): No such file or directory");
}

// A table is a file the user edits: a row that cannot work is refused where it is read, naming its
// line and field, a wideband row too when wideband rows are not used.
TEST(SegmentTable, RowsThatCannotWorkAreRefusedNamingTheirLineAndField)
{
    const std::string head = "nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 48 46 114489725 1e6\n";
    struct CASE {
        std::string rows;
        bool wideband;
        const char* error;
    };
    std::string many;
    for (int k = 0; k < 17; ++k) {
        many += "nbseg 1 2 65536 1\n";
    }
    const CASE cases[] = {
        {"nbseg 5000 50000 1024 1\nnbseg 500 5000 2147483648 10\n", true,
         "Segment table line 4 (nbseg): FFT points 2147483648 is outside 3 to 65536 (0 or less for none)"},
        {"nbseg 500 5000 65537\n", true,
         "Segment table line 3 (nbseg): FFT points 65537 is outside 3 to 65536 (0 or less for none)"},
        {"nbseg 500 5000 1 1\n", true,
         "Segment table line 3 (nbseg): FFT points 1 is outside 3 to 65536 (0 or less for none)"},
        {"nbseg 500 5000 1024\nwbseg 50000 1000000 1 1\n", false,
         "Segment table line 4 (wbseg): FFT points 1 is outside 3 to 65536 (0 or less for none)"},
        // Two points put no bin above 0 Hz, nor do offsets the wrong way round.
        {"nbseg 500 5000 2 1\n", true,
         "Segment table line 3 (nbseg): FFT points 2 is outside 3 to 65536 (0 or less for none)"},
        {"nbseg 5000 500 1024 10 LP10/58% HP2/1%\n", true,
         "Segment table line 3 (nbseg): lowest offset 5000 is above highest offset 500"},
        {"nbseg 500 5000 1024\nwbseg 1e6 50000.5 2048 1\n", false,
         "Segment table line 4 (wbseg): lowest offset 1e+06 is above highest offset 50000.5"},
        // A segment counts its decimation in an int, a block of entries past a period at most.
        {"nbseg 500 5000 1024 0\n", true, "Segment table line 3 (nbseg): decimation 0 is outside 1 to 2147479552"},
        {"nbseg 500 5000 1024 2147479553\n", true,
         "Segment table line 3 (nbseg): decimation 2147479553 is outside 1 to 2147479552"},
        {"nbseg 500 5000 1024 4294967297\n", true,
         "Segment table line 3 (nbseg): decimation 4294967297 is outside 1 to 2147479552"},
        {"nbseg 500 5000 0 2147483647\n", true,
         "Segment table line 3 (nbseg): decimation 2147483647 is outside 1 to 2147479552"},
        {many, true, "Segment table line 19 (nbseg): FFT points 65536 take the rows past 1048576 points in all"},
    };
    for (const CASE& c : cases) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_FALSE(parse_segment_table(head + c.rows, c.wideband, table, error)) << c.rows;
        EXPECT_EQ(error, c.error) << c.rows;
    }
    // Sixteen rows of the largest size fit; points of 0 or less make decimation-only rows, whose
    // offsets show nothing.
    SEGMENT_TABLE table;
    std::string error;
    many.resize(many.size() - std::string("nbseg 1 2 65536 1\n").size());
    ASSERT_TRUE(parse_segment_table(head + many + "nbseg 1 2 -99999999999 10\nnbseg 2 1 0 10\n", true, table, error))
        << error;
    ASSERT_EQ(table.nb.size(), 18u);
    EXPECT_EQ(table.nb[16].points, 0);
    EXPECT_EQ(table.nb[16].decimation, 10);
    EXPECT_EQ(table.nb[17].points, 0);
    // The fewest points, the largest decimation and equal offsets work.
    ASSERT_TRUE(parse_segment_table(head + "nbseg 0.5 0.5 3 2147479552 LP10/58% HP2 / 1 %\n", true, table, error))
        << error;
    ASSERT_EQ(table.nb.size(), 1u);
    EXPECT_EQ(table.nb[0].points, 3);
    EXPECT_EQ(table.nb[0].decimation, 2147479552);
    EXPECT_EQ(table.nb[0].highpass, "HP2 / 1 %");
    // Text after a percent corner is part of the corner that the segment puts in hertz.
    ASSERT_TRUE(parse_segment_table(head + "nbseg 500 5000 1024 10 LP10/58%x HP2/1% extra 7 8 9\n"
                                           "wbseg 50000 1000000 2048 1 None HP2/1%%\n",
                                    true, table, error))
        << error;
    EXPECT_EQ(table.nb[0].lowpass, "LP10/58%x");
    EXPECT_EQ(table.nb[0].highpass, "HP2/1% extra 7 8 9");
    EXPECT_EQ(table.wb[0].highpass, "HP2/1%%");
}

TEST(SegmentTable, FieldsThatAreNotNumbersAreRefusedNamingTheirLineAndField)
{
    const std::string head = "nbcic 5 1 48 460 114489725 100000\nwbcic 5 1 48 46 114489725 1e6\n";
    struct CASE {
        const char* row;
        const char* error;
    };
    const CASE cases[] = {
        {"nbseg seven eighty many ten LP10/80% HP2/0.6%", "lowest offset \"seven\" is not a number"},
        {"nbseg 500 eighty 1024 10", "highest offset \"eighty\" is not a number"},
        {"nbseg 500 5000 many 10", "FFT points \"many\" is not a whole number"},
        {"nbseg 500 5000 1024 ten LP8/80%", "decimation \"ten\" is not a whole number"},
        {"nbseg 500 5000 10x", "FFT points \"10x\" is not a whole number"},
        {"nbseg 500 5000 1024 1.5", "decimation \"1.5\" is not a whole number"},
        {"nbseg 500 5000 0x400", "FFT points \"0x400\" is not a whole number"},
        {"nbseg 500 5000 1024 +-2", "decimation \"+-2\" is not a whole number"},
        {"nbseg 500,5 5000", "lowest offset \"500,5\" is not a number"},
        {"nbseg 500Hz 5000", "lowest offset \"500Hz\" is not a number"},
        {"nbseg 500 inf", "highest offset \"inf\" is not a number"},
        {"nbseg nan 5000", "lowest offset \"nan\" is not a number"},
        {"nbseg 500 1e999", "highest offset \"1e999\" is not a number"},
        {"nbseg 500 1.#INF", "highest offset \"1.#INF\" is not a number"},
    };
    for (const CASE& c : cases) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_FALSE(parse_segment_table(head + "tag t\n" + c.row + "\n", true, table, error)) << c.row;
        EXPECT_EQ(error, std::string("Segment table line 4 (nbseg): ") + c.error) << c.row;
    }
    // A NUL inside a field is shown in the refusal, which goes on past it.
    SEGMENT_TABLE with_nul;
    std::string nul_error;
    EXPECT_FALSE(parse_segment_table(head + std::string("nbseg 5000\0x 1024\n", 18), true, with_nul, nul_error));
    EXPECT_EQ(nul_error, "Segment table line 3 (nbseg): lowest offset \"5000\\0x\" is not a number");
    EXPECT_EQ(std::strlen(nul_error.c_str()), nul_error.size());

    // A wideband row is read, and refused, when wideband rows are not used.
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(parse_segment_table(head + "nbseg\nwbseg 50000 1000000 2048 one\n", false, table, error));
    EXPECT_EQ(error, "Segment table line 4 (wbseg): decimation \"one\" is not a whole number");

    // Names the engine does not read may hold any text; signs, exponents and fractions without a
    // leading digit are numbers, read alike whatever the program's locale.
    COMMA_DECIMAL_LOCALE comma;
    ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(parse_segment_table(head + "note seven eighty many\nnbsegs ten\n"
                                           "nbseg .5 +5e3 +1024 +2 None HP2/1%\n",
                                    true, table, error))
        << error;
    ASSERT_EQ(table.nb.size(), 1u);
    EXPECT_EQ(table.nb[0].lowest_hz, 0.5);
    EXPECT_EQ(table.nb[0].highest_hz, 5000);
    EXPECT_EQ(table.nb[0].points, 1024);
    EXPECT_EQ(table.nb[0].decimation, 2);
}

TEST(SegmentTable, BothShippedTablesLoadInAnyLocale)
{
    COMMA_DECIMAL_LOCALE comma;
    ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
    for (const char* name : {"DEFAULT_77300A_PN.TXT", "CURRENT_77300A_PN.TXT"}) {
        for (bool wideband : {true, false}) {
            SEGMENT_TABLE table;
            std::string error;
            ASSERT_TRUE(load_segment_table(SHIPPED + name, name, wideband, table, error)) << name << ": " << error;
            EXPECT_EQ(table.nb.size(), 6u) << name;
            EXPECT_EQ(table.wb.size(), wideband ? 1u : 0u) << name;
            EXPECT_DOUBLE_EQ(table.nb.back().lowest_hz, 0.05) << name;
            EXPECT_DOUBLE_EQ(table.nbcic.rate_hz, 114489725) << name;
        }
    }
}

TEST(SegmentTable, WidebandRowsIgnoredWhenNotAllowedAndDefaultsFillMissingFields)
{
    const char* text =
        "; a comment\n\n"
        "'tag' first tag\n"
        "tag second tag\n"
        "nbcic 5 1 48 460 114489725 100000\n"
        "nbcic 3 1 48 460 114489725 100000\n"
        "wbseg 1 2 4096\n"
        "nbseg 20\n"
        "nbseg 1 2 512 4 None  HP2 / 1%  \n";
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table(text, false, table, error)) << error;
    EXPECT_EQ(table.tag, "first tag");
    EXPECT_EQ(table.nbcic.stages, 5);
    EXPECT_TRUE(table.wb.empty());
    ASSERT_EQ(table.nb.size(), 2u);
    EXPECT_DOUBLE_EQ(table.nb[0].lowest_hz, 20);
    EXPECT_DOUBLE_EQ(table.nb[0].highest_hz, 10000);
    EXPECT_EQ(table.nb[0].points, 1024);
    EXPECT_EQ(table.nb[0].decimation, 1);
    EXPECT_TRUE(table.nb[0].lowpass.empty());
    EXPECT_EQ(table.nb[1].points, 512);
    EXPECT_EQ(table.nb[1].decimation, 4);
    EXPECT_TRUE(table.nb[1].lowpass.empty());
    EXPECT_EQ(table.nb[1].highpass, "HP2 / 1%");
}

}  // namespace
