// Every quoted include under src/, plugins/, sim/ and tools/ looks down the layers, never up:
// shell -> script -> render -> model -> settings -> core -> platform. src/vxl/ is the plug-in
// interface: anyone may include it, and it includes nothing of ours. Plug-ins, simulated devices
// and tools stand beside the program and may include only the interface, core and platform of it;
// among themselves, each of their folders has a row that names the folders it may include.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "tree_paths.h"

namespace fs = std::filesystem;

namespace {

// The program's layers, lowest first.
constexpr std::array<const char*, 7> kLayers = {"platform", "core", "settings", "model",
                                                "render",   "script", "shell"};
constexpr int kNoLayer = -1;

int layer_rank(const std::string& folder) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (folder == kLayers[i]) return static_cast<int>(i);
  return kNoLayer;
}

// The folders beside the program that hold sources, each with the folders beside the program it
// may include besides its own. Inside a plug-in the rooms look down; plugins/common/ serves every
// plug-in; the simulator module's registry stands above the bus and the device models.
struct BesideFolder {
  const char* path;
  std::vector<const char*> may_include;
};
const std::vector<BesideFolder> kBesideFolders = {
    {"plugins/common", {}},
    {"plugins/calvaro/host", {"plugins/common"}},
    {"plugins/calvaro/device", {"plugins/calvaro/host", "plugins/common"}},
    {"plugins/calvaro/engine", {"plugins/calvaro/device", "plugins/calvaro/host", "plugins/common"}},
    {"plugins/calvaro/intref", {"plugins/calvaro/device", "plugins/calvaro/host", "plugins/common"}},
    {"plugins/calvaro/front",
     {"plugins/calvaro/engine", "plugins/calvaro/intref", "plugins/calvaro/device", "plugins/calvaro/host",
      "plugins/common"}},
    {"plugins/nordane/host", {"plugins/common"}},
    {"plugins/nordane/device", {"plugins/nordane/host", "plugins/common"}},
    {"plugins/nordane/engine", {"plugins/nordane/host", "plugins/common"}},
    {"plugins/nordane/front",
     {"plugins/nordane/engine", "plugins/nordane/device", "plugins/nordane/host", "plugins/common"}},
    {"sim/usb", {}},
    {"sim/intref", {}},
    {"sim/calvaro", {"sim/usb", "sim/intref"}},
    {"sim/nordane", {"sim/usb"}},
    {"sim/module", {"sim/usb", "sim/calvaro", "sim/nordane"}},
    {"sim/driver", {}},
    {"sim/serial", {}},
    {"tools/quillet", {}},
};
// The top folders that stand beside the program.
constexpr std::array<const char*, 3> kBesideTops = {"plugins", "sim", "tools"};

const BesideFolder* beside_folder(const std::string& path) {
  for (const BesideFolder& f : kBesideFolders)
    if (path == f.path) return &f;
  return nullptr;
}

std::string parent_folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string first_component(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Why the file at `file` (relative to the project root) may not include `target`; empty when it may.
std::string include_fault(const std::string& file, const std::string& target) {
  const std::string root = first_component(file);
  const std::string to = first_component(target);
  if (to.empty() || to == "..") return to.empty() ? "" : "relative path leaves the folder";
  if (to == "vxl") return "";
  if (root == "src") {
    const std::string from = first_component(file.substr(4));
    if (from == "vxl") return "the plug-in interface includes nothing of ours";
    const int own = layer_rank(from);
    const int other = layer_rank(to);
    if (other == kNoLayer) return "not a layer of the program";
    if (own == kNoLayer) return "the file is in no layer";
    return other > own ? "includes a layer above its own" : "";
  }
  // plugins/, sim/ and tools/: the interface, core, platform, their own folder, and the folders
  // of their row, named from the project's root ("sim/usb/...") or from their top ("calvaro/...").
  const std::string own = parent_folder(file);
  const BesideFolder* row = beside_folder(own);
  if (row == nullptr) return "the file is in no folder of the table beside the program";
  if (to == "core" || to == "platform") return "";
  const bool from_root = std::find_if(kBesideTops.begin(), kBesideTops.end(), [&](const char* top) {
                           return to == top;
                         }) != kBesideTops.end();
  const std::string folder = parent_folder(from_root ? target : root + "/" + target);
  if (folder == own) return "";
  for (const char* allowed : row->may_include)
    if (folder == allowed) return "";
  return "only vxl/, core/, platform/, its own folder and the folders of its row may be included here";
}

bool is_source(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".cpp";
}

struct Violation {
  std::string where;  // file:line
  std::string target;
  std::string why;
};

std::vector<Violation> scan(const fs::path& project) {
  static const std::regex include_line(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  std::vector<Violation> found;
  for (const char* top : {"src", "plugins", "sim", "tools"}) {
    const fs::path dir = project / top;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      const std::string rel = fs::relative(entry.path(), project).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string why = include_fault(rel, m[1]);
        if (!why.empty()) found.push_back({rel + ":" + std::to_string(n), m[1], why});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Violation& a, const Violation& b) { return a.where < b.where; });
  return found;
}

TEST(IncludeDirection, RulesOfTheLayers) {
  struct Case {
    const char* file;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {"src/render/plot/a.cpp", "model/source.h", true},
      {"src/render/plot/a.cpp", "render/panes.h", true},
      {"src/render/plot/a.cpp", "shell/startup.h", false},
      {"src/model/a.cpp", "settings/settings.h", true},
      {"src/settings/a.cpp", "model/source.h", false},
      {"src/platform/sys/a.cpp", "core/reporting.h", false},
      {"src/core/a.h", "vxl/vxl.h", true},
      {"src/vxl/vxl.h", "core/reporting.h", false},
      {"src/script/a.cpp", "render/panes.h", true},
      {"src/script/a.cpp", "shell/startup.h", false},
      {"src/core/a.cpp", "same_folder.h", true},
      {"src/core/a.cpp", "../model/source.h", false},
      {"src/core/a.cpp", "unknown/thing.h", false},
      {"plugins/calvaro/device/a.cpp", "core/kv_store.h", true},
      {"plugins/calvaro/front/a.cpp", "model/source.h", false},
      {"sim/usb/a.cpp", "platform/usb/usb_backend.h", true},
      {"sim/usb/a.cpp", "sim/usb/model.h", true},
      {"plugins/calvaro/front/a.cpp", "calvaro/host/acq_settings.h", true},
      {"plugins/calvaro/front/a.cpp", "nordane/front/acq_options.h", false},
      {"plugins/nordane/engine/a.cpp", "common/service_table.h", true},
      {"plugins/common/a.cpp", "calvaro/acq_settings.h", false},
      {"plugins/nordane/device/a.cpp", "nordane/front/acq_context.h", false},
      {"plugins/nordane/device/a.cpp", "nordane/engine/engine.h", false},
      {"plugins/nordane/device/a.cpp", "nordane/host/host_binding.h", true},
      {"plugins/nordane/host/a.cpp", "nordane/device/usb_device.h", false},
      {"plugins/nordane/engine/a.cpp", "nordane/engine/engine_host.h", true},
      {"plugins/nordane/front/a.cpp", "nordane/engine/engine.h", true},
      {"plugins/nordane/front/a.cpp", "nordane/device/io_context.h", true},
      {"plugins/nordane/a.cpp", "nordane/host/host_binding.h", false},
      {"plugins/nordane/front/a.cpp", "nordane/acq_context.h", false},
      {"tools/quillet/a.cpp", "render/panes.h", false},
      {"plugins/calvaro/device/a.cpp", "calvaro/engine/fft_worker.h", false},
      {"plugins/calvaro/device/a.cpp", "calvaro/host/host_binding.h", true},
      {"plugins/calvaro/engine/a.cpp", "calvaro/device/io_context.h", true},
      {"plugins/calvaro/engine/a.cpp", "calvaro/intref/intref_module.h", false},
      {"plugins/calvaro/intref/a.cpp", "calvaro/engine/rf_process.h", false},
      {"plugins/calvaro/intref/a.cpp", "calvaro/front/acq_context.h", false},
      {"plugins/calvaro/host/a.cpp", "calvaro/device/usb_device.h", false},
      {"plugins/calvaro/front/a.cpp", "calvaro/engine/rf_process.h", true},
      {"plugins/calvaro/front/a.cpp", "calvaro/intref/intref_module.h", true},
      {"plugins/calvaro/front/a.cpp", "calvaro/front/acq_context.h", true},
      {"plugins/calvaro/a.cpp", "calvaro/host/acq_settings.h", false},
      {"plugins/calvaro/intref/a.cpp", "common/device_list.h", true},
      {"sim/usb/a.cpp", "sim/calvaro/calvaro_model.h", false},
      {"sim/usb/a.cpp", "nordane/nordane_model.h", false},
      {"sim/usb/a.cpp", "sim/module/model_registry.h", false},
      {"sim/module/a.cpp", "sim/calvaro/calvaro_model.h", true},
      {"sim/module/a.cpp", "sim/usb/loopback_model.h", true},
      {"sim/calvaro/a.cpp", "sim/usb/device_model.h", true},
      {"sim/calvaro/a.cpp", "sim/intref/module_sim.h", true},
      {"sim/calvaro/a.cpp", "sim/nordane/scenario.h", false},
      {"sim/nordane/a.cpp", "sim/intref/module_sim.h", false},
      {"sim/intref/a.cpp", "sim/usb/device_model.h", false},
      {"sim/serial/a.cpp", "serial/data_logger.h", true},
      {"sim/driver/a.cpp", "model/source.h", false},
      {"sim/a.cpp", "sim/usb/device_model.h", false},
      {"sim/other/a.cpp", "core/reporting.h", false},
      {"sim/other/a.cpp", "sim/usb/device_model.h", false},
      {"tools/quillet/a.cpp", "sim/usb/device_model.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(include_fault(c.file, c.target).empty(), c.allowed) << c.file << " -> " << c.target;
}

TEST(IncludeDirection, NoFileIncludesAboveItsLayer) {
  const std::vector<Violation> found = scan(VARNEX_SOURCE_DIR);
  for (const Violation& v : found)
    ADD_FAILURE() << v.where << ": includes \"" << v.target << "\": " << v.why;
  EXPECT_TRUE(found.empty()) << found.size() << " includes break the layering";
}

// Every folder beside the program has a row in the table or holds folders that have one, and
// every row names a folder on disk.
TEST(IncludeDirection, TheTableKnowsEveryFolderBesideTheProgram) {
  const fs::path project = VARNEX_SOURCE_DIR;
  std::set<std::string> on_disk;
  for (const char* top : kBesideTops)
    for (const auto& entry : fs::recursive_directory_iterator(project / top))
      if (entry.is_directory()) on_disk.insert(fs::relative(entry.path(), project).generic_string());
  for (const std::string& folder : on_disk) {
    const bool holds_rows = std::any_of(kBesideFolders.begin(), kBesideFolders.end(), [&](const BesideFolder& f) {
      return std::string(f.path).starts_with(folder + "/");
    });
    EXPECT_TRUE(beside_folder(folder) != nullptr || holds_rows) << folder << "/ has no row in the table";
  }
  for (const BesideFolder& f : kBesideFolders)
    EXPECT_TRUE(on_disk.contains(f.path)) << f.path << "/ of the table is no folder on disk";
}

}  // namespace
