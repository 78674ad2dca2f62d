// How a mask file is read: a line too long ends the read where it passes the limit, without
// reading on to its end, a file too large is refused unread, and a file that does not open or a
// read that fails is reported with its reason, not taken for the end.
#include "mask_test_support.h"
#include "platform/sys/hostile_files.h"

#include <string>
#include <unistd.h>

// A file of 16 MiB, the most a mask file may have, whose second line never ends: a reader that
// reads on to the end of the line reads all of it.
TEST_F(MaskFileTest, AHugeLineEndsTheReadWhereItPassesTheLimit)
{
  const std::string huge = one_line_file(dir, "huge.txt", "mask A\na (1, 1) (2, 2) ", 16 << 20);
  alert_text[0] = '\0';
  bool loaded = true;
  const long long read = bytes_read_by([&] { loaded = table->load(huge.c_str(), false); });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(std::string(alert_text), "Line longer than 510 characters in " + huge + ", line 2");
  EXPECT_LT(read, 1 << 20);
}

TEST_F(MaskFileTest, AFailedReadIsReportedWithItsReason)
{
  const std::string unreadable = unreadable_file(dir, "masks.txt");
  for (const bool report_missing : {false, true}) {
    alert_text[0] = '\0';
    EXPECT_FALSE(table->load(unreadable.c_str(), report_missing));
    EXPECT_EQ(std::string(alert_text), "Couldn't read mask file " + unreadable + ": Input/output error");
  }
  EXPECT_EQ(table->count, 0);
}

// A file that is there and does not open is a failure even where a missing file is none, and
// every failure says why; a file of 2 GiB is refused from its size, unread.
TEST_F(MaskFileTest, AFileThatDoesNotOpenIsReportedWithItsReason)
{
  const std::string loop = (dir / "loop.txt").string();
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string huge = one_line_file(dir, "huge.txt", "mask A\n", off_t{2} << 30);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {loop, "Too many levels of symbolic links"},
      {dir.string(), "it is a folder"},
      {huge, "it is 2147483648 bytes, larger than the limit of 16777216 bytes"},
  };
  for (const auto& c : cases) {
    for (const bool report_missing : {false, true}) {
      alert_text[0] = '\0';
      bool loaded = true;
      const long long read = bytes_read_by([&] { loaded = table->load(c.path.c_str(), report_missing); });
      EXPECT_FALSE(loaded) << c.path;
      EXPECT_EQ(std::string(alert_text), "Couldn't load mask file " + c.path + ": " + c.reason);
      EXPECT_LT(read, 1 << 20);
    }
  }
  EXPECT_EQ(table->count, 0);
}
