#include "core/message_source.h"

#include "console_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A parent that records what reaches its emit.
class Recorder : public SRC {
public:
    bool emit(SRC* origin, int level, const char* text) override
    {
        seen_origin = origin;
        seen_level = level;
        seen_text = text;
        return false;
    }
    SRC* seen_origin = nullptr;
    int seen_level = 0;
    std::string seen_text;
};

TEST(MessageSource, PrintsAtOrAboveTheThresholdAndKeepsErrors)
{
    ConsoleCapture console;
    SRC source;
    EXPECT_EQ(source.threshold(), 5);
    EXPECT_TRUE(source.printf(SRC::LEVEL_DETAIL, "hidden"));
    EXPECT_TRUE(source.printf(SRC::LEVEL_NOTICE, "shown %d  \n\t", 1));
    EXPECT_TRUE(source.printf(SRC::LEVEL_ERROR, "failed"));
    EXPECT_TRUE(source.printf(SRC::LEVEL_NOTICE, " "));   // the first character is never cut
    EXPECT_EQ(console.take(), "shown 1\nfailed\n \n");
    EXPECT_STREQ(source.last_message, "failed");

    EXPECT_EQ(source.set_threshold(3), 5);
    source.printf(SRC::LEVEL_DETAIL, "detail");
    EXPECT_EQ(console.take(), "detail\n");
}

TEST(MessageSource, AttachParentRenamesAndHandsOutput)
{
    Recorder parent;
    parent.set_name("UCON");
    parent.set_threshold(2);
    SRC child;
    child.set_name("UDP");
    EXPECT_EQ(child.attach_parent(&parent, true), nullptr);
    EXPECT_STREQ(child.name(), "UCON::UDP");
    EXPECT_EQ(child.threshold(), 2);

    EXPECT_FALSE(child.printf(4, "to parent "));
    EXPECT_EQ(parent.seen_origin, &parent);
    EXPECT_EQ(parent.seen_level, 4);
    EXPECT_EQ(parent.seen_text, "to parent");

    Recorder unnamed;
    SRC other;
    other.set_name("own");
    other.attach_parent(&unnamed, true);
    EXPECT_STREQ(other.name(), "own");
    EXPECT_EQ(other.attach_parent(nullptr, false), &unnamed);
}

TEST(MessageSource, NamesAreCutAt511Characters)
{
    SRC parent;
    parent.set_name(std::string(400, 'p').c_str());
    SRC child;
    child.set_name(std::string(600, 'c').c_str());
    EXPECT_EQ(std::string(child.name()).size(), 511u);
    child.attach_parent(&parent, true);
    const std::string name = child.name();
    EXPECT_EQ(name.size(), 511u);
    EXPECT_EQ(name.substr(398, 4), "pp::");
}

}  // namespace
