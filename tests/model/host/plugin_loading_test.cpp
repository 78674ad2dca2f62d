// Loading real plug-in files: what passes in silence, what is reported, and what each start-up
// entry leaves in the registry and the menu order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/console_capture.h"
#include "core/microsecond_timer.h"
#include "model/host/driver_registry.h"
#include "model/host/plugin_loader.h"
#include "model/host/service_table.h"
#include "tree_paths.h"

namespace fs = std::filesystem;

namespace {

struct PluginCase {
  const char* title;
  std::vector<std::string> files;   // plug-ins copied into the folder (as name.vxl)
  const char* names;                // VXL_TEST_NAMES
  const char* version;              // VXL_TEST_VERSION
  const char* result;               // VXL_TEST_RESULT
  std::vector<std::string> menu;    // in-use driver names in menu order
  const char* console;              // text the console shows, or ""
};

class PluginFolder {
 public:
  PluginFolder() : dir(fs::temp_directory_path() / ("vxl_test_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PluginFolder() {
    unload_plugin_modules();
    fs::remove_all(dir);
    for (const char* v : {"VXL_TEST_NAMES", "VXL_TEST_VERSION", "VXL_TEST_RESULT"}) unsetenv(v);
  }
  void add(const std::string& plugin, const std::string& as) {
    fs::copy_file(fs::path(VXL_TEST_PLUGIN_DIR) / (plugin + ".vxl"), dir / as);
  }
  void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
  void load() {
    static APP_FOLDERS folders{};
    const std::string path = dir.string();
    const char* list[] = {path.c_str()};
    load_drivers_from(list, 1, &folders, &host_timer);
  }
  fs::path dir;
};

std::vector<std::string> menu_names() {
  std::vector<std::string> names;
  for (DRIVER_RECORD* r : driver_list) {
    if (r->in_use) names.push_back(r->name);
  }
  return names;
}

void set_env(const char* name, const char* value) {
  if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
}

std::string elf_header(unsigned char elf_class) {
  std::string h(64, '\0');
  h[0] = 0x7F, h[1] = 'E', h[2] = 'L', h[3] = 'F', h[4] = static_cast<char>(elf_class), h[5] = 1, h[6] = 1;
  h[16] = 3;      // shared object
  h[18] = 0x3E;   // x86-64
  return h;
}

std::string thirty_three_names() {
  std::string names;
  for (int i = 0; i < 33; i++) names += (i ? "|" : "") + std::string("Driver ") + std::to_string(100 + i);
  return names;
}

std::vector<std::string> first_32_names() {
  std::vector<std::string> v;
  for (int i = 0; i < 32; i++) v.push_back("Driver " + std::to_string(100 + i));
  return v;
}

}  // namespace

TEST(PluginLoading, EachFileEndsAsItsCaseSays) {
  const std::string names33 = thirty_three_names();
  const PluginCase cases[] = {
      {"no start-up entry", {"no_startup"}, nullptr, nullptr, nullptr, {}, "Incompatible driver file"},
      {"obsolete version", {"test_plugin"}, "Old", "0x6F", nullptr, {},
       "Skipping obsolete driver \"Old\" (0x006F found, 0x0070 required)"},
      {"oldest accepted version", {"test_plugin"}, "New", "0x70", nullptr, {"New"}, ""},
      {"missing dependency", {"needs_dependency"}, nullptr, nullptr, nullptr, {}, "Failed to load"},
      {"33rd registration refused", {"test_plugin"}, names33.c_str(), nullptr, nullptr, first_32_names(),
       "Couldn't register driver -- too many already loaded!"},
      {"menu order by name", {"test_plugin"}, "b|A|c", nullptr, nullptr, {"A", "b", "c"}, ""},
      {"registered, then start-up says 0", {"test_plugin"}, "Gone", nullptr, "0", {}, ""},
      {"Calvaro's binding list resolves", {"calvaro_contract"}, "Calvaro contract", nullptr, nullptr,
       {"Calvaro contract"}, ""},
      {"Nordane's binding list resolves", {"nordane_contract"}, "Nordane contract", nullptr, nullptr,
       {"Nordane contract"}, ""},
  };
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleCapture console;
    last_warning_ms = 0;   // a warning soon after another is held back
    {
      PluginFolder folder;
      for (const std::string& f : c.files) folder.add(f, f + ".vxl");
      set_env("VXL_TEST_NAMES", c.names);
      set_env("VXL_TEST_VERSION", c.version);
      set_env("VXL_TEST_RESULT", c.result);
      folder.load();
      EXPECT_EQ(menu_names(), c.menu);
    }
    const std::string text = console.take();
    if (c.console[0] != '\0') {
      EXPECT_NE(text.find(c.console), std::string::npos) << text;
    }
  }
}

TEST(PluginLoading, ForeignFilesPassInSilence) {
  ConsoleCapture console;
  {
    PluginFolder folder;
    folder.write("other_class.vxl", elf_header(1));
    folder.write("notes.vxl", "just some text\n");
    folder.write("empty.vxl", "");
    folder.load();
    EXPECT_TRUE(menu_names().empty());
  }
  EXPECT_EQ(console.take(), "");
}

TEST(PluginLoading, HotKeyIsTheCharacterTwoAfterTheTab) {
  PluginFolder folder;
  folder.add("test_plugin", "test_plugin.vxl");
  set_env("VXL_TEST_NAMES", "x\t s|y\t|z|w\tq");
  folder.load();
  EXPECT_EQ(find_driver("x\t s")->hotkey, static_cast<uint64_t>('s'));
  EXPECT_EQ(find_driver("y\t")->hotkey, 0u);
  EXPECT_EQ(find_driver("z")->hotkey, 0u);
  EXPECT_EQ(find_driver("w\tq")->hotkey, 0u);
  EXPECT_EQ(find_driver("X\t S"), find_driver("x\t s"));
}

TEST(PluginLoading, ShutdownRunsOncePerModule) {
  ConsoleCapture console;
  {
    PluginFolder folder;
    folder.add("test_plugin", "one.vxl");
    folder.add("test_plugin", "two.vxl");
    set_env("VXL_TEST_NAMES", "P|Q");
    folder.load();
    EXPECT_EQ(menu_names().size(), 4u);
    console.take();
    unload_plugin_modules();
    const std::string text = console.take();
    size_t count = 0;
    for (size_t at = text.find("test plug-in shut down"); at != std::string::npos;
         at = text.find("test plug-in shut down", at + 1)) {
      count++;
    }
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(menu_names().empty());
  }
}

TEST(ServiceTable, FiftyThreeNamesResolveInAnyCase) {
  for (int i = 0; i < HOST_SERVICE_COUNT; i++) {
    const std::string name = host_service_name(i);
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(lookup_service(name.c_str()), nullptr) << name;
    EXPECT_EQ(lookup_service(upper.c_str()), lookup_service(name.c_str())) << name;
  }
  EXPECT_EQ(host_service_name(HOST_SERVICE_COUNT), nullptr);
  EXPECT_EQ(lookup_service("VX_no_such_service"), nullptr);
  EXPECT_EQ(lookup_service(nullptr), nullptr);
}

TEST(DriverRegistry, FormerNameFindsTheCurrentDriver) {
  reset_driver_registry();
  DRIVER_RECORD* r = VX_register_driver(nullptr, "Brisvale 77300A ...", 0x80, 1, 0, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(find_driver("penhallow labs calvaro ..."), r);
  VX_unregister_driver(r);
  EXPECT_EQ(find_driver("Brisvale 77300A ..."), nullptr);
}
