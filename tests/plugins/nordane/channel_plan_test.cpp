// The channel expressions of a run: the cross products logged, used ADCs, references, errors.
#include <gtest/gtest.h>

#include "nordane/engine/channel_plan.h"
#include "recording_host.h"

TEST(ChannelPlan, DefaultsUseAllFourAdcs)
{
    RECORDING_HOST host;
    CHANNEL_PLAN plan;
    CHANNEL_TEXTS texts{true, true, "0-1", "2-3", "0-1", "1, 3", 1};
    ASSERT_TRUE(plan_channels(host, texts, plan));
    EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   FFT: (0 - 1) * conj(2 - 3)\n"));
    for (bool used : plan.used)
        EXPECT_TRUE(used);
    EXPECT_EQ(plan.first_reference, 1);
    EXPECT_EQ(plan.first_input, 0);
    EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   Channel mask = 1010\n"));
}

TEST(ChannelPlan, UnusedReferencesAreIgnored)
{
    RECORDING_HOST host;
    CHANNEL_PLAN plan;
    CHANNEL_TEXTS texts{true, false, "0", "1", "", "1, 3", 0};
    ASSERT_TRUE(plan_channels(host, texts, plan));
    EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   FFT: 0 * conj(1)\n"));
    EXPECT_EQ(plan.reference_mask, 0b0010u);
    EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   Channel mask = 0010\n"));
    EXPECT_EQ(plan.first_input, 0);
}

TEST(ChannelPlan, ErrorsAreFailures)
{
    struct CASE {
        CHANNEL_TEXTS texts;
        const char* message;
    } cases[] = {
        {{true, false, "", "1", "", "1", 0}, "Must specify at least one valid ADC"},
        {{true, false, "0-7", "1", "", "1", 0}, "ADC 7 in the 'FFT 0' field"},
        {{true, false, "0", "4", "", "1", 0}, "ADC 4 in the 'FFT 1' field"},
        {{false, true, "", "", "0-1,2-3,0-2,1-3,0-3", "1", 5}, "More than 4 subexpressions"},
        {{false, true, "", "", "0", "1", 1}, "requires two ADC input channels"},
        {{false, true, "", "", "1-1", "1", 1}, "two different ADC input channels"},
        {{false, true, "", "", " ", "1", 0}, "at least one subexpression"},
        {{false, true, "", "", "0-9", "1", 1}, "'Stability Ch' field"},
        {{false, true, "", "", "0-1", "1;3", 1}, "Syntax error in reference channel list"},
        {{false, true, "", "", "0-1", "5", 1}, "'Ref Ch' field"},
        {{false, true, "", "", "0-1", "2", 1}, "No valid reference channels"},
        {{false, true, "", "", "0-1", "0,1", 1}, "No valid input channels"},
    };
    for (const CASE& c : cases) {
        RECORDING_HOST host;
        CHANNEL_PLAN plan;
        EXPECT_FALSE(plan_channels(host, c.texts, plan)) << c.message;
        EXPECT_TRUE(host.has_report(REPORT::FAILURE, c.message)) << c.message;
    }
}
