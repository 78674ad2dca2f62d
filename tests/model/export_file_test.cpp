// The file of an export or a save: text gathered in blocks reaches the file whole and in order,
// whatever the sizes of its pieces, and a file that cannot be written keeps its target.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "core/console_capture.h"
#include "model/export_file.h"
#include "model/vxm_test_support.h"

namespace {

TEST(ExportFile, PiecesOfEverySizeReachTheFileInOrder)
{
  ScratchFolder dir;
  const std::string path = dir.path("pieces.txt");
  EXPORT_FILE file;
  ASSERT_TRUE(file.open(path.c_str()));
  std::string expected;
  // Small pieces, then pieces about as large as a block and larger, each written, formatted or
  // put in place, while the block holds some text and while it is empty, so that the blocks are
  // handed on at every kind of boundary.
  enum HOW { WRITE, PRINTF, ROOM };
  const struct {
    HOW how;
    size_t size;
  } pieces[] = {{WRITE, 1},       {PRINTF, 27},      {ROOM, 30},      {WRITE, 4096},    {PRINTF, 1000000},
                {WRITE, 48577},   {ROOM, 4096},      {WRITE, 1046000}, {ROOM, 4096},     {PRINTF, 1048575},
                {WRITE, 1048576}, {ROOM, 7},         {WRITE, 3000001}, {WRITE, 3000001}, {PRINTF, 2100000},
                {PRINTF, 5},      {WRITE, 1048000}};
  for (const auto& piece : pieces) {
    const std::string text(piece.size, static_cast<char>('a' + expected.size() % 26));
    switch (piece.how) {
      case WRITE:
        ASSERT_TRUE(file.write(text.data(), text.size()));
        expected += text;
        break;
      case PRINTF:
        ASSERT_TRUE(file.printf("%s|%zu\n", text.c_str(), piece.size));
        expected += text + "|" + std::to_string(piece.size) + "\n";
        break;
      case ROOM: {
        char* room = file.room(piece.size);
        ASSERT_NE(room, nullptr);
        std::memcpy(room, text.data(), text.size());
        file.keep(text.size());
        expected += text;
        break;
      }
    }
  }
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(read_bytes(path) == expected) << "the file differs from what was written";
}

TEST(ExportFile, AFileThatCannotBeWrittenKeepsItsTarget)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  const std::string path = dir.path("kept.txt");
  write_bytes(path, "old");
  // A file-size limit stands in for a full disk: it stops the first block handed on.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPORT_FILE file;
  bool written = file.open(path.c_str());
  const std::string line(100, 'x');
  for (int i = 0; i < 40000 && written; ++i) {
    written = file.printf("%s\n", line.c_str());
  }
  const bool committed = file.commit();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_FALSE(committed);
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.folder), {}), 1);
}

}  // namespace
