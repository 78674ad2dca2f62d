#include "model/ref_tables.h"
#include "tree_paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

const char* ref_kind_name(RefKind kind) {
  switch (kind) {
    case RefKind::adev: return "oadev";
    case RefKind::hdev: return "ohdev";
    case RefKind::mdev: return "mdev";
    case RefKind::tdev: return "tdev";
    case RefKind::mtie: return "mtie";
  }
  return "?";
}

std::string ref_data_folder() {
  const char* env = std::getenv("VARNEX_REF_DIR");
  if (env && *env) return env;
  return VARNEX_FIXTURES_DIR "/ref/stable32";
}

// A decimal number, with an optional leading '+' as many instruments and programs write it.
static bool parse_number(const std::string& text, double& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return false;
  }
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && begin != end;
}

static std::vector<std::string> data_lines(const fs::path& path, std::string* error) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  if (!in) {
    *error += "cannot read " + path.string() + "\n";
    return lines;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    lines.push_back(line.substr(first));
  }
  return lines;
}

static bool table_name(const std::string& file, RefKind& kind, int& density) {
  static const std::pair<const char*, RefKind> kinds[] = {
      {"oadev", RefKind::adev}, {"ohdev", RefKind::hdev}, {"mdev", RefKind::mdev},
      {"tdev", RefKind::tdev},  {"mtie", RefKind::mtie}};
  static const std::pair<const char*, int> sequences[] = {{"octave", 2}, {"decade", 4}};
  for (const auto& [kname, k] : kinds) {
    for (const auto& [sname, d] : sequences) {
      if (file == std::string(kname) + "_" + sname + ".txt") {
        kind = k;
        density = d;
        return true;
      }
    }
  }
  return false;
}

static void load_table(const fs::path& path, RefTable& table, std::string* error) {
  const size_t value_column = table.kind == RefKind::mtie ? 3 : 5;
  for (const std::string& line : data_lines(path, error)) {
    std::istringstream words(line);
    std::vector<std::string> cols;
    for (std::string w; words >> w;) cols.push_back(w);
    double af = 0, count = 0, value = 0;
    if (cols.size() <= value_column || !parse_number(cols[0], af) ||
        !parse_number(cols[2], count) || !parse_number(cols[value_column], value)) {
      *error += path.string() + ": malformed row \"" + line + "\"\n";
      continue;
    }
    table.rows.push_back({static_cast<int>(af), static_cast<int64_t>(count), value});
  }
  if (table.rows.empty()) *error += path.string() + ": no rows\n";
}

std::vector<RefDataSet> load_ref_data_sets(const std::string& folder, std::string* error) {
  error->clear();
  std::vector<RefDataSet> sets;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = "no folder " + folder + "\n";
    return sets;
  }
  for (const fs::directory_entry& dir : fs::directory_iterator(folder, ec)) {
    if (!dir.is_directory() || !fs::exists(dir.path() / "phase.txt")) continue;
    RefDataSet set;
    set.name = dir.path().filename().string();
    for (const std::string& line : data_lines(dir.path() / "phase.txt", error)) {
      double v = 0;
      if (!parse_number(line, v)) {
        *error += set.name + "/phase.txt: malformed sample \"" + line + "\"\n";
        continue;
      }
      set.phase.push_back(v);
    }
    for (const fs::directory_entry& file : fs::directory_iterator(dir.path(), ec)) {
      RefTable table;
      table.file = file.path().filename().string();
      if (!table_name(table.file, table.kind, table.density)) continue;
      load_table(file.path(), table, error);
      set.tables.push_back(std::move(table));
    }
    std::sort(set.tables.begin(), set.tables.end(),
              [](const RefTable& a, const RefTable& b) { return a.file < b.file; });
    sets.push_back(std::move(set));
  }
  std::sort(sets.begin(), sets.end(),
            [](const RefDataSet& a, const RefDataSet& b) { return a.name < b.name; });
  return sets;
}

std::vector<std::string> compare_with_tables(const RefDataSet& set, const RefLookup& lookup,
                                             double rel_tolerance) {
  std::vector<std::string> differences;
  for (const RefTable& table : set.tables) {
    for (const RefRow& row : table.rows) {
      const std::string where = set.name + " " + table.file + " AF " + std::to_string(row.af);
      const std::optional<RefResult> got = lookup(table.kind, table.density, row.af);
      if (!got) {
        differences.push_back(where + ": no result");
        continue;
      }
      const double rel = std::fabs(got->value - row.value) / std::fabs(row.value);
      if (!(rel <= rel_tolerance)) {
        std::ostringstream text;
        text.precision(6);
        text << where << ": " << got->value << " against " << row.value << " (relative "
             << rel << ")";
        differences.push_back(text.str());
      }
      if (table.kind != RefKind::mtie && got->count != row.count) {
        differences.push_back(where + ": " + std::to_string(got->count) + " terms against " +
                              std::to_string(row.count));
      }
    }
  }
  return differences;
}
