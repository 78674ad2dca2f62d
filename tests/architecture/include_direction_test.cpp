// Every quoted include under src/, plugins/, sim/ and tools/ looks down the layers, never up:
// shell -> script -> render -> model -> settings -> core -> platform. src/vxl/ is the plug-in
// interface: anyone may include it, and it includes nothing of ours. Plug-ins, simulated devices
// and tools stand beside the program and may include only the interface, core and platform.
// Inside a plug-in the rooms look down too, and plugins/common/ serves every plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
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

// A plug-in's rooms, each with its rank: a room may include its own room and rooms of lower rank.
// Rooms of one rank stand side by side and may not include each other.
struct Room {
  const char* name;
  int rank;
};
struct PluginRooms {
  const char* plugin;
  std::vector<Room> rooms;
};
const std::vector<PluginRooms> kPluginRooms = {
    {"calvaro", {{"host", 0}, {"device", 1}, {"engine", 2}, {"intref", 2}, {"front", 3}}},
    {"nordane", {{"host", 0}, {"device", 1}, {"engine", 1}, {"front", 2}}},
};

// The rank of `room` in `plugin`, kNoLayer when it is none of its rooms; null when the plug-in
// has no rooms.
const std::vector<Room>* rooms_of(const std::string& plugin) {
  for (const PluginRooms& p : kPluginRooms)
    if (plugin == p.plugin) return &p.rooms;
  return nullptr;
}

int room_rank(const std::vector<Room>& rooms, const std::string& room) {
  for (const Room& r : rooms)
    if (room == r.name) return r.rank;
  return kNoLayer;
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
  // plugins/, sim/ and tools/: the interface, core, platform, and their own folder, named from
  // the project's root ("sim/usb/...") or from theirs ("calvaro/...").
  const std::string inside = file.substr(root.size() + 1);
  const std::string own = first_component(inside);
  if (to == "core" || to == "platform") return "";
  if (root == "plugins") {
    if (to == "common") return "";
    if (own == "common") return "plugins/common/ serves the plug-ins and includes none of them";
    if (to != own) return "only vxl/, core/, platform/, common/ and its own plug-in may be included here";
    const std::vector<Room>* rooms = rooms_of(own);
    if (rooms == nullptr) return "";
    const int from = room_rank(*rooms, first_component(inside.substr(own.size() + 1)));
    const std::string to_room = first_component(target.substr(to.size() + 1));
    const int other = room_rank(*rooms, to_room);
    if (from == kNoLayer) return "the file is in none of its plug-in's rooms";
    if (other == kNoLayer) return "not a room of the plug-in";
    if (to_room == first_component(inside.substr(own.size() + 1))) return "";
    return other < from ? "" : "includes a room of its plug-in at or above its own";
  }
  if (to == root || to == own) return "";
  return "only vxl/, core/, platform/ and its own folder may be included here";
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
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".cpp") continue;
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
      {"plugins/calvaro/a.cpp", "core/kv_store.h", true},
      {"plugins/calvaro/a.cpp", "model/source.h", false},
      {"sim/usb/a.cpp", "platform/usb/usb_backend.h", true},
      {"sim/usb/a.cpp", "sim/usb/model.h", true},
      {"plugins/calvaro/front/a.cpp", "calvaro/host/acq_settings.h", true},
      {"plugins/calvaro/a.cpp", "nordane/acq_options.h", false},
      {"plugins/nordane/a.cpp", "common/service_table.h", true},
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

}  // namespace
