#include "recording_store.h"

#include "core/text_helpers.h"
#include "platform/sys/fifo_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class KvTextFormatTest : public testing::Test {
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "kvstore_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    folder = dir.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> files() const
  {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  fs::path dir;
  std::string folder;
};

// A settings block of every type, bound to variables, as the program declares its settings.
struct SETTINGS {
  int32_t width = 0;
  double span = 0;
  int64_t total = 0;
  uint32_t mask = 0;
  bool clip = false;
  uint32_t trace_color = 0;
  char data_path[260] = {};
  char notes[4096] = {};

  void declare(KVSTORE<KVAL>& store)
  {
    static const uint32_t default_color = 0xFF000000;
    store.addnum("INI_width", &width);
    store.adddbl("INI_span", &span);
    store.addnum64("INI_total", &total);
    store.addhex("INI_mask", &mask);
    store.addbool("INI_clip", &clip);
    store.addcolor("COLOR_trace", &trace_color, &default_color, "Trace");
    store.addstr("INI_data_path", data_path);
    store.addstr("INI_notes", notes);
    store.addstr("INI_session", nullptr, "not saved", 0, KVF_NOT_SAVED);
  }
};

const std::string LONG_NOTES(3067, 'n');

std::string expected_settings_text()
{
  return "\"INI_width\" 1024\n"
         "\"INI_span\" 2.5E-09\n"
         "\"INI_total\" -9007199254740993\n"
         "\"INI_mask\" 0xC0FFEE\n"
         "\"INI_clip\" True\n"
         "\"COLOR_trace\" RGB(16,32,48)\n"
         "\"INI_data_path\" /home/user/Messungen/\xC3\xA4\n"
         "\"INI_notes\" " + LONG_NOTES + "\n"
         "\"VXM_source\" /data/a.vxm\n"
         "\"VXM_source\" /data/b b.vxm\n"
         "'say \"hi\"' hello\n"
         "\"empty\" \n";
}

// Saves a filled settings store, reads it into a fresh one and saves that again.
void round_trip_settings(const std::string& folder)
{
  SETTINGS a;
  KVSTORE<KVAL> first;
  a.declare(first);
  a.width = 1024;
  a.span = 2.5e-9;
  a.total = -9007199254740993;
  a.mask = 0xC0FFEE;
  a.clip = true;
  a.trace_color = 0xFF102030;
  std::strcpy(a.data_path, "/home/user/Messungen/\xC3\xA4");
  std::strcpy(a.notes, LONG_NOTES.c_str());
  first.put("VXM_source", "/data/a.vxm");
  first.put("VXM_source", "/data/b b.vxm");
  first.put("say \"hi\"", "hello");
  first.put("empty", "");
  ASSERT_TRUE(first.save_file(folder.c_str(), "varnex.ini", false));
  EXPECT_EQ(read_text(folder + "varnex.ini"), expected_settings_text());

  SETTINGS b;
  RECORDING_STORE<> second;
  b.declare(second);
  ASSERT_TRUE(second.load_file(folder.c_str(), "varnex.ini", KV_REPORT_MISSING));
  EXPECT_TRUE(second.messages.empty());
  EXPECT_EQ(b.width, 1024);
  EXPECT_EQ(b.span, 2.5e-9);
  EXPECT_EQ(b.total, -9007199254740993);
  EXPECT_EQ(b.mask, 0xC0FFEEu);
  EXPECT_TRUE(b.clip);
  EXPECT_EQ(b.trace_color, 0xFF102030u);
  EXPECT_STREQ(b.data_path, a.data_path);
  EXPECT_EQ(std::string(b.notes), LONG_NOTES);
  EXPECT_EQ(second.count_named("VXM_source"), 2);
  EXPECT_STREQ(second.find("SAY \"HI\"")->str(), "hello");
  ASSERT_TRUE(second.save_file(folder.c_str(), "again.ini", false));
  EXPECT_EQ(read_text(folder + "again.ini"), expected_settings_text());
}

TEST_F(KvTextFormatTest, SettingsLinesRoundTrip)
{
  round_trip_settings(folder);
}

TEST_F(KvTextFormatTest, SettingsLinesRoundTripUnderACommaDecimalLocale)
{
  COMMA_DECIMAL_LOCALE locale;
  if (!locale.ok()) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
  }
  round_trip_settings(folder);
}

std::vector<std::string> typed_lines(KVSTORE<KVAL>& store)
{
  std::vector<std::string> lines;
  char buffer[3069];
  for (KVAL* e = store.first(); e != nullptr; e = store.next(e)) {
    lines.emplace_back(e->print(buffer, sizeof buffer, ""));
  }
  return lines;
}

// Writes typed attribute lines of every type, reads them back through the keydef forms and
// writes them again.
void round_trip_typed_lines()
{
  KVSTORE<KVAL> attributes;
  attributes.addstr("Notes", nullptr, "two  blanks, 'single' and \"double\" quotes", 0x00010005);
  attributes.addstr("say \"hi\"", nullptr, "quoted name", 0);
  attributes.addstr("it's", nullptr, "", 0xFFFFFFFF);
  attributes.addnum("Bins", nullptr, "29", 32);
  attributes.addnum("Offset", nullptr, "-2147483648", 33);
  attributes.addhex("Flags", nullptr, "0x8000001F", 34);
  for (double v : {0.1, -1.0 / 3.0, 1e-300, 2.5e-9, 10e6, 6.02214076e23}) {
    attributes.adddbl("Value", v, 35, KVF_REPEATABLE);
  }
  attributes.addnum64("Samples", nullptr, "-9223372036854775808", 36);
  attributes.addbool("Cross", true, 37, 0);
  const std::vector<std::string> lines = typed_lines(attributes);
  EXPECT_EQ(lines[0], "STR 0x00010005 \"Notes\" two  blanks, 'single' and \"double\" quotes");
  EXPECT_EQ(lines[1], "STR 0x00000000 'say \"hi\"' quoted name");
  EXPECT_EQ(lines[3], "S32 0x00000020 \"Bins\" 29");
  EXPECT_EQ(lines[6], "DBL 0x00000023 \"Value\" 0.1");
  EXPECT_EQ(lines[9], "DBL 0x00000023 \"Value\" 2.5E-09");

  RECORDING_STORE<> read_back;
  for (const std::string& line : lines) {
    const size_t blank = line.find(' ');
    const int type = kv_type_from_tag(line.substr(0, blank).c_str());
    ASSERT_NE(type, KV_NONE) << line;
    ASSERT_NE(read_back.add_keydef(type, line.c_str() + blank + 1, KVF_REPEATABLE), nullptr) << line;
  }
  EXPECT_TRUE(read_back.messages.empty());
  EXPECT_EQ(typed_lines(read_back), lines);
  KVAL* a = attributes.find("Value");
  KVAL* b = read_back.find("Value");
  for (; a != nullptr && b != nullptr; a = attributes.next(a), b = read_back.next(b)) {
    if (a->type == KV_DBL) {
      EXPECT_EQ(a->dbl_value(), b->dbl_value()) << a->str();
    }
  }
}

TEST_F(KvTextFormatTest, TypedAttributeLinesRoundTrip)
{
  round_trip_typed_lines();
}

TEST_F(KvTextFormatTest, TypedAttributeLinesRoundTripUnderACommaDecimalLocale)
{
  COMMA_DECIMAL_LOCALE locale;
  if (!locale.ok()) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
  }
  round_trip_typed_lines();
}

TEST_F(KvTextFormatTest, ReaderSplitsNamesAndValuesAndSkipsComments)
{
  write_text(dir / "odd.ini",
             "; comment\n"
             "  ;not a comment\n"
             "\"unclosed quote name\n"
             "'x\n"
             "\"quoted name\"   value with  inner  blanks   \r\n"
             "plain\tname value\n"
             "bare\n"
             "   \t \n"
             "\n"
             "\"e\" \n"
             "last \"line\" without line feed");
  RECORDING_STORE<> store;
  ASSERT_TRUE(store.load_file(folder.c_str(), "odd.ini", 0));
  std::vector<std::pair<std::string, std::string>> entries;
  for (KVAL* e = store.first(); e != nullptr; e = store.next(e)) {
    entries.emplace_back(e->name, e->str());
  }
  const std::vector<std::pair<std::string, std::string>> expected{
    {";not", "a comment"},
    {"unclosed quote name", ""},
    {"x", ""},
    {"quoted name", "value with  inner  blanks"},
    {"plain\tname", "value"},
    {"bare", ""},
    {"e", ""},
    {"last", "\"line\" without line feed"},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(store.messages.empty());
}

TEST_F(KvTextFormatTest, OverlongLinesAreSkippedWholeWithAnError)
{
  const std::string longest = "\"fits\" " + std::string(KV_LINE_MAX - 7, 'f');
  write_text(dir / "long.ini", "\"a\" 1\n\"b\" " + std::string(20000, 'b') + " \"c\" 9\n" + longest + "\r\n\"d\" 4\n");
  RECORDING_STORE<> store;
  ASSERT_TRUE(store.load_file(folder.c_str(), "long.ini", 0));
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "Line 2 of '" + folder + "long.ini' was skipped: it is longer than 16383 characters");
  EXPECT_EQ(store.count(), 3);
  EXPECT_STREQ(store.find("a")->str(), "1");
  EXPECT_EQ(std::strlen(store.find("fits")->str()), static_cast<size_t>(KV_LINE_MAX - 7));
  EXPECT_STREQ(store.find("d")->str(), "4");
  EXPECT_EQ(store.find("b"), nullptr);
  EXPECT_EQ(store.find("c"), nullptr);
}

// A line holding a control character (a zero byte, an escape sequence, a carriage return inside
// it) or a name that is not UTF-8 is no line of a store's file: it is skipped, the skipped lines
// are told once with their count and the first of them escaped, and a save writes back only the
// lines that were taken. A tab, a line's CR LF end and a value in another encoding are text.
TEST_F(KvTextFormatTest, LinesWithControlCharactersAreSkippedAndCountedOnce)
{
  write_text(dir / "mixed.ini", std::string("\"a\" 1\n\"nul\" x\0y\n", 16) + "\"esc\" \x1b[31mred\n\"cr\" in\rside\n" +
                                    "\"del\" \x7f\n\"tab\"\tvalue\twith tab\r\n\"latin\" caf\xe9\n\"\xe9t\xe9\" x\n\"b\" " +
                                    std::string(20000, 'b') + "\n\"z\" 2\n");
  RECORDING_STORE<> store;
  EXPECT_TRUE(store.load_file(folder.c_str(), "mixed.ini", 0));
  const std::string said = "6 lines of '" + folder +
                           "mixed.ini' were skipped: 5 hold control characters or a name that is not UTF-8 (the first, line "
                           "2: \"nul\" x\\x00y), 1 "
                           "is longer than 16383 characters (line 9)";
  EXPECT_EQ(store.messages, std::vector<std::string>{said});
  EXPECT_EQ(store.last_error, said);
  ASSERT_TRUE(store.save_file(folder.c_str(), "mixed.ini", false));
  EXPECT_EQ(read_text(dir / "mixed.ini"), "\"a\" 1\n\"tab\" value\twith tab\n\"latin\" caf\xe9\n\"z\" 2\n");

  write_text(dir / "one.ini", "\"a\" 1\n\"b\" \x01\xff\xc3\xa4" + std::string(60, 'x') + "\n");
  RECORDING_STORE<> one;
  EXPECT_TRUE(one.load_file(folder.c_str(), "one.ini", 0));
  EXPECT_EQ(one.messages, std::vector<std::string>{"Line 2 of '" + folder + "one.ini' was skipped: it holds control "
                                                   "characters or a name that is not UTF-8: \"b\" \\x01\\xFF\xc3\xa4" +
                                                   std::string(32, 'x') + "..."});
}

// A file of binary garbage around a few settings: the settings are read, one report says how many
// lines were skipped and holds no raw control character or broken UTF-8 for a terminal to act on,
// and a save writes back none of the garbage.
TEST_F(KvTextFormatTest, BinaryGarbageGivesOneCleanReportAndIsNotWrittenBack)
{
  std::string text = "\"a\" 1\n";
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    text += static_cast<char>(seed >> 24);
  }
  text += "\n\"z\" 2\n";
  write_text(dir / "garbage.ini", text);
  RECORDING_STORE<> store;
  int32_t a = 0;
  int32_t z = 0;
  store.addnum("a", &a);
  store.addnum("z", &z);
  store.load_file(folder.c_str(), "garbage.ini", 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(z, 2);
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_NE(store.messages[0].find(" lines of '" + folder + "garbage.ini' were skipped: "), std::string::npos)
    << store.messages[0];
  EXPECT_EQ(controls_escaped(store.messages[0]), store.messages[0]);
  ASSERT_TRUE(store.save_file(folder.c_str(), "garbage.ini", false));
  EXPECT_EQ(read_text(dir / "garbage.ini"), "\"a\" 1\n\"z\" 2\n");
}

// A file may hold so much and no more: reading ends at the first line beyond the bound, says so
// with the file's name, and keeps what came before. A file of a gigabyte is not read whole. The
// save then keeps the whole file under the name the reading named, the first free one, and writes
// what was read in its place; a later save replaces the file as any save does.
TEST_F(KvTextFormatTest, AFileBeyondTheBoundIsReadOnlyUpToIt)
{
  std::string many;
  for (int i = 1; i <= KV_FILE_MAX_LINES + 1; ++i) {
    many += "\"k" + std::to_string(i) + "\" v\n";
  }
  std::string wide = "\"a\" 1\n";
  while (wide.size() <= KV_FILE_MAX_BYTES) {
    wide += "\"w" + std::to_string(wide.size()) + "\" " + std::string(1000, 'w') + "\n";
  }
  write_text(dir / "many.ini", many);
  write_text(dir / "wide.ini", wide);
  write_text(dir / "huge.ini", "\"a\" 1\n");
  fs::resize_file(dir / "huge.ini", uint64_t{1} << 30);   // sparse: a gigabyte of zero bytes after the line
  struct CASE {
    const char* name;
    int count;       // entries taken
    int taken_lines; // the lines read before the bound
  };
  int wide_lines = 0;   // the lines that end within the bound
  for (size_t start = 0, end; (end = wide.find('\n', start)) <= KV_FILE_MAX_BYTES; start = end + 1) {
    ++wide_lines;
  }
  write_text(dir / "wide.ini.old", "in the way\n");
  for (const CASE& c : {CASE{"many.ini", KV_FILE_MAX_LINES, KV_FILE_MAX_LINES}, CASE{"wide.ini", wide_lines, wide_lines},
                        CASE{"huge.ini", 1, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + c.name;
    const std::string kept = path + (c.name == std::string("wide.ini") ? ".old.2" : ".old");
    const uintmax_t size = fs::file_size(path);
    RECORDING_STORE<> store;
    EXPECT_FALSE(store.load_file(folder.c_str(), c.name, 0));
    EXPECT_EQ(store.count(), c.count);
    EXPECT_EQ(store.messages, std::vector<std::string>{"File '" + path +
                                                       "' is larger than a settings file may be (10000 lines, 1 MiB): "
                                                       "what follows line " + std::to_string(c.taken_lines) +
                                                       " was not read; the next save keeps the whole file as '" + kept +
                                                       "' and writes a new one"});
    store.messages.clear();
    ASSERT_TRUE(store.save_file(folder.c_str(), c.name, false));
    EXPECT_EQ(store.messages, std::vector<std::string>{"File '" + path + "' was read only in part: the whole file is "
                                                       "kept as '" + kept + "'"});
    EXPECT_EQ(fs::file_size(kept), size);
    RECORDING_STORE<> again;
    EXPECT_TRUE(again.load_file(folder.c_str(), c.name, 0));
    EXPECT_EQ(again.count(), c.count);
    ASSERT_TRUE(store.save_file(folder.c_str(), c.name, false));
    EXPECT_EQ(store.messages.size(), 1u);
    EXPECT_EQ(fs::file_size(kept), size);
  }
  EXPECT_EQ(read_text(dir / "wide.ini.old"), "in the way\n");
  EXPECT_EQ(read_text(dir / "many.ini.old"), many);
}

// A settings file is written with the mode that the user's umask gives, whatever stood at its
// name: a link to a device or to a file open to all, or another account's file, gives its mode to
// nothing. Only a file of the user's own keeps its mode.
TEST_F(KvTextFormatTest, ASavedFileHasTheUsersOwnModeWhateverStoodAtItsName)
{
  const mode_t previous_umask = ::umask(022);
  write_text(dir / "open_target", "\"x\" 1\n");
  fs::permissions(dir / "open_target", fs::perms::all);
  fs::create_symlink("/dev/null", dir / "device.ini");
  fs::create_symlink(dir / "open_target", dir / "link.ini");
  write_text(dir / "private.ini", "\"a\" 0\n");
  fs::permissions(dir / "private.ini", fs::perms::owner_read | fs::perms::owner_write);
  write_text(dir / "foreign.ini", "\"a\" 0\n");
  fs::permissions(dir / "foreign.ini", fs::perms::all);
  const bool foreign = ::chown((dir / "foreign.ini").c_str(), 4242, 4242) == 0;   // as root only
  struct CASE {
    const char* name;
    fs::perms mode;
  };
  const fs::perms umasked = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  for (const CASE& c : {CASE{"device.ini", umasked}, CASE{"link.ini", umasked}, CASE{"new.ini", umasked},
                        CASE{"foreign.ini", umasked}, CASE{"private.ini", fs::perms::owner_read | fs::perms::owner_write}}) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "foreign.ini" && !foreign) {
      continue;
    }
    RECORDING_STORE<> store;
    store.put("a", "1");
    ASSERT_TRUE(store.save_file(folder.c_str(), c.name, false));
    const fs::file_status saved = fs::symlink_status(dir / c.name);
    EXPECT_EQ(saved.type(), fs::file_type::regular);
    EXPECT_EQ(saved.permissions(), c.mode);
  }
  ::umask(previous_umask);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_EQ(read_text(dir / "open_target"), "\"x\" 1\n");
}

TEST_F(KvTextFormatTest, KnownOnlyModeSkipsUnknownNamesAndAReadOnlyLineIsSkippedWithItsError)
{
  write_text(dir / "opts.ini", "\"a\" 5\n\"zz\" 1\n\"ro\" 2\n\"a\" 6\n");
  RECORDING_STORE<> store;
  int32_t a = 0;
  store.addnum("a", &a);
  store.addnum("ro", nullptr, "0", 0, KVF_READ_ONLY);
  EXPECT_FALSE(store.load_file(folder.c_str(), "opts.ini", KV_KNOWN_ONLY));
  EXPECT_EQ(a, 6) << "the lines after the one the store refused are still read";
  EXPECT_STREQ(store.find("ro")->str(), "0");
  EXPECT_EQ(store.find("zz"), nullptr);
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "KVAL error: can't update read-only value ro");

  RECORDING_STORE<> all;
  all.addnum("a", &a);
  ASSERT_TRUE(all.load_file(folder.c_str(), "opts.ini", 0));
  EXPECT_EQ(a, 6);
  EXPECT_STREQ(all.find("zz")->str(), "1");
}

TEST_F(KvTextFormatTest, MissingFileIsReportedOnlyWhenAsked)
{
  RECORDING_STORE<> store;
  EXPECT_FALSE(store.load_file(folder.c_str(), "absent.ini", 0));
  EXPECT_TRUE(store.messages.empty());
  EXPECT_FALSE(store.load_file(folder.c_str(), "absent.ini", KV_REPORT_MISSING));
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "File '" + folder + "absent.ini' not found");
}

// Whatever keeps a settings file from being read is named with the file, never taken for a
// missing file, and never waited on; the store's values stay as they were.
TEST_F(KvTextFormatTest, AFileThatCannotBeReadIsNamedWithItsReason)
{
  const FifoGuard fifo("fifo.ini");
  fs::create_directory(dir / "folder.ini");
  fs::create_symlink(dir / "gone.ini", dir / "link.ini");
  fs::create_symlink("loop.ini", dir / "loop.ini");
  struct CASE {
    std::string path;
    std::string reason;
  };
  std::vector<CASE> cases = {
      {folder + "folder.ini", "it is a folder"},
      {fifo.path, "it is a FIFO, not a regular file"},
      {folder + "link.ini", "it is a link to " + (dir / "gone.ini").string() + ", which does not exist"},
      {folder + "loop.ini", "Too many levels of symbolic links"},
  };
  // Root reads any file whatever its mode.
  if (geteuid() != 0) {
    write_text(dir / "locked.ini", "\"a\" 1\n");
    fs::permissions(dir / "locked.ini", fs::perms::none);
    cases.push_back({folder + "locked.ini", "Permission denied"});
  }
  for (const CASE& c : cases) {
    for (const int mode : {0, KV_REPORT_MISSING}) {
      RECORDING_STORE<> store;
      int32_t a = 7;
      store.addnum("a", &a);
      const size_t slash = c.path.rfind('/') + 1;
      bool loaded = true;
      EXPECT_TRUE(fifo.returns_in_time([&] {
        loaded = store.load_file(c.path.substr(0, slash).c_str(), c.path.substr(slash).c_str(), mode);
      })) << c.path;
      EXPECT_FALSE(loaded) << c.path;
      EXPECT_EQ(store.messages, std::vector<std::string>{"File '" + c.path + "' could not be opened for reading: " + c.reason});
      EXPECT_EQ(std::string(store.last_error), store.messages.empty() ? "" : store.messages[0]);
      EXPECT_EQ(a, 7) << c.path;
    }
  }
}

// A read that fails part-way keeps what was read before it and names the file, the line and the
// reason.
TEST_F(KvTextFormatTest, AReadThatFailsPartWayNamesTheFileTheLineAndTheReason)
{
  struct FAILING_READ {
    std::string text = "\"a\" 1\n\"b\" 2\n";
    bool given = false;
  } source;
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    auto* s = static_cast<FAILING_READ*>(cookie);
    if (s->given) {
      errno = EIO;
      return -1;
    }
    s->given = true;
    const size_t n = std::min(size, s->text.size());
    std::memcpy(buffer, s->text.data(), n);
    return static_cast<ssize_t>(n);
  };
  FILE* stream = fopencookie(&source, "r", io);
  ASSERT_NE(stream, nullptr);
  RECORDING_STORE<> store;
  EXPECT_FALSE(store.load(stream, 0, "/settings/opts.ini"));
  EXPECT_EQ(store.messages,
            std::vector<std::string>{"Read failure in '/settings/opts.ini' after line 2: Input/output error; the next "
                                     "save keeps the whole file as '/settings/opts.ini.old' and writes a new one"});
  EXPECT_STREQ(store.find("b")->str(), "2");
}

// A save that cannot be made names the file and the real reason; only a full disk is called one.
// Nothing is waited on, and the old file and its folder are left as they were.
TEST_F(KvTextFormatTest, AFailedSaveNamesTheFileAndItsReason)
{
  const FifoGuard fifo("fifo.ini", dir);
  fs::create_directory(dir / "folder.ini");
  write_text(dir / "folder.ini" / "inside", "x");
  struct CASE {
    const char* name;
    bool merge;
    std::string message;
  };
  const CASE cases[] = {
      {"folder.ini", false, "File '" + folder + "folder.ini' could not be opened for writing: Is a directory"},
      {"folder.ini", true, "File '" + folder + "folder.ini' could not be opened for reading: it is a folder"},
      {"fifo.ini", true, "File '" + folder + "fifo.ini' could not be opened for reading: it is a FIFO, not a regular file"},
  };
  for (const CASE& c : cases) {
    RECORDING_STORE<> store;
    store.put("a", "1");
    bool saved = true;
    EXPECT_TRUE(fifo.returns_in_time([&] { saved = store.save_file(folder.c_str(), c.name, c.merge); })) << c.name;
    EXPECT_FALSE(saved) << c.name;
    EXPECT_EQ(store.messages, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(read_text(dir / "folder.ini" / "inside"), "x");
  std::vector<std::string> names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo.ini", "folder.ini"}));

  // A device that is always full, as a disk is once it is: the line cannot be written.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  RECORDING_STORE<> store;
  store.put("a", "1");
  EXPECT_FALSE(store.write_entry(full, store.find("a"), "/dev/full"));
  std::fclose(full);
  EXPECT_EQ(store.messages,
            std::vector<std::string>{"Write failure on '/dev/full' -- disk full? (No space left on device)"});
}

TEST_F(KvTextFormatTest, MergingSaveKeepsForeignLinesFirstAndUsesARelativePathAsItIs)
{
  write_text(dir / "rel.ini", "\"foreign\" 1\n\"mine\" old\n\"VXM_source\" /x.vxm\n\"VXM_source\" /y.vxm\n");
  KVSTORE<KVAL> store;
  store.put("mine", "new");
  store.addstr("hidden", nullptr, "h", 0, KVF_NOT_SAVED);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  const bool saved = store.save_file("", "rel.ini", true);
  fs::current_path(cwd);
  ASSERT_TRUE(saved);
  EXPECT_EQ(read_text(dir / "rel.ini"), "\"foreign\" 1\n\"VXM_source\" /x.vxm\n\"VXM_source\" /y.vxm\n\"mine\" new\n");
  EXPECT_EQ(files(), std::vector<std::string>{"rel.ini"});
}

// A value that the file cannot hold (a line break, a line too long) is left out and named, and
// every other line is saved: one plot's path never costs the whole settings file.
TEST_F(KvTextFormatTest, AValueTheFileCannotHoldIsLeftOutNamedAndTheRestSaved)
{
  write_text(dir / "keep.ini", "\"a\" 1\n");
  RECORDING_STORE<> store;
  store.put("a", "2");
  store.addstr("VXM_source", nullptr, "/data/one.vxm", 0, KVF_REPEATABLE);
  store.addstr("VXM_source", nullptr, "/data/two\nlines.vxm", 0, KVF_REPEATABLE);
  store.addstr("VXM_source", nullptr, "/data/three.vxm", 0, KVF_REPEATABLE);
  store.put("long", std::string(KV_LINE_MAX, 'x').c_str());
  store.put("z", "last");
  EXPECT_TRUE(store.save_file(folder.c_str(), "keep.ini", false));
  ASSERT_EQ(store.messages.size(), 2u);
  EXPECT_EQ(store.messages[0], "KVAL warning: VXM_source /data/two\\nlines.vxm not saved: it holds a line break");
  EXPECT_EQ(store.messages[1].rfind("KVAL warning: long xxx", 0), 0u);
  EXPECT_NE(store.messages[1].find("... not saved: it is longer than the 16383 characters of a line"), std::string::npos);
  EXPECT_STREQ(store.last_error, "");
  EXPECT_EQ(read_text(dir / "keep.ini"),
            "\"a\" 2\n\"VXM_source\" /data/one.vxm\n\"VXM_source\" /data/three.vxm\n\"z\" last\n");
  EXPECT_EQ(files(), std::vector<std::string>{"keep.ini"});
}

TEST_F(KvTextFormatTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
  write_text(dir / "keep.ini", "\"a\" 1\n");
  RECORDING_STORE<> store;
  store.put("a", "2");
  store.put("notes", std::string(8000, 'n').c_str());
  // A file-size limit makes the write fail part-way.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 1024;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = store.save_file(folder.c_str(), "keep.ini", false);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "Write failure on '" + folder + "keep.ini': File too large");
  EXPECT_EQ(read_text(dir / "keep.ini"), "\"a\" 1\n");
  EXPECT_EQ(files(), std::vector<std::string>{"keep.ini"});

  store.messages.clear();
  EXPECT_FALSE(store.save_file((folder + "no/such/").c_str(), "x.ini", false));
  ASSERT_EQ(store.messages.size(), 1u);
  EXPECT_EQ(store.messages[0], "File '" + folder + "no/such/x.ini' could not be opened for writing: No such file or directory");
}

TEST_F(KvTextFormatTest, PathTooLongIsRefusedNeverCut)
{
  RECORDING_STORE<> store;
  store.put("a", "1");
  const std::string deep = folder + std::string(KV_PATH_SIZE, 'd') + "/";
  EXPECT_FALSE(store.save_file(deep.c_str(), "x.ini", false));
  EXPECT_FALSE(store.load_file(deep.c_str(), "x.ini", KV_REPORT_MISSING));
  ASSERT_EQ(store.messages.size(), 2u);
  EXPECT_EQ(store.messages[0].rfind("Path too long: ", 0), 0u);
  EXPECT_EQ(store.messages[0].substr(store.messages[0].size() - 5), "x.ini");
  EXPECT_TRUE(files().empty());
}

}  // namespace
