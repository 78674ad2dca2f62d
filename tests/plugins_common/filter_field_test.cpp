// The filter fields of both plug-ins' segment tables: a percent corner put in hertz, and the
// refusal of a field that cannot be designed.
#include <gtest/gtest.h>

#include "common/filter_field.h"

#include <string>

namespace {

// Whatever follows the number before the '%' goes with the corner it is part of.
TEST(FilterField, APercentCornerBecomesAShareOfTheOutputNyquistFrequency)
{
    struct CASE {
        const char* field;
        double output_hz;
        const char* resolved;
    };
    const CASE cases[] = {
        {"LP8/80%", 1000, "LP8/400.000000"},
        {"LP10/58%x", 1000, "LP10/290.000000"},
        {"HP2/1%%", 1000, "HP2/5.000000"},
        {"HP2/1% extra 7 8 9", 1000, "HP2/5.000000"},
        {"hp2 / 0.6%", 2000, "hp2 /6.000000"},
        {"HP2/x%", 1000, "HP2/250.000000"},        // no number: 50 %
        {"LP2/1/2%", 1000, "LP2/1/10.000000"},     // the last '/' counts
        {"LP4/800", 1000, "LP4/800"},
        {"LP4%", 1000, "LP4%"},                    // no corner
        {"LP10/1e-300%", 1000, "LP10/0.000000"},
        {"LP10/1e308%", 1000, "LP10/inf"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(resolve_percent_corner(c.field, c.output_hz), c.resolved) << c.field;
    // Every digit of a large corner is printed: 1e291 Hz.
    const std::string large = resolve_percent_corner("LP4/1e290%", 2000);
    EXPECT_EQ(large.size(), std::string("LP4/").size() + 292 + 7);
    EXPECT_EQ(large.rfind("LP4/1000000000", 0), 0u);
}

TEST(FilterField, ARefusalNamesTheRowAndTheFieldAsWritten)
{
    EXPECT_EQ(filter_design_refusal("Segment table line 3 (nbseg)", "LPF", "LP10/1e308%", "LP10/inf",
                                    "Corner frequency must lie below 50 Hz: 'LP10/inf'"),
              "Segment table line 3 (nbseg): Error creating LPF \"LP10/1e308%\" (corner inf Hz): Corner frequency "
              "must lie below 50 Hz");
    EXPECT_EQ(filter_design_refusal("Segment table line 2 (seg)", "HPF", "XX2/1", "XX2/1",
                                    "Filter type must be LP or HP: 'XX2/1'"),
              "Segment table line 2 (seg): Error creating HPF \"XX2/1\": Filter type must be LP or HP");
    EXPECT_EQ(filter_design_refusal("Segment table line 2 (seg)", "HPF", "HP2/1", "HP2/1", "Out of memory"),
              "Segment table line 2 (seg): Error creating HPF \"HP2/1\": Out of memory");
    // A NUL or a control character of the field is shown escaped.
    const std::string field("XX2\0\t1", 6);
    EXPECT_EQ(filter_design_refusal("Segment table line 2 (seg)", "HPF", field, field, "Filter type must be LP or HP"),
              "Segment table line 2 (seg): Error creating HPF \"XX2\\0\\x091\": Filter type must be LP or HP");
}

}  // namespace
