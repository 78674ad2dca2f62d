// Helpers of the export and import tests: a scratch folder, whole-file reads, number columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/c_locale.h"
#include "tree_paths.h"

class ScratchFolder {
 public:
  ScratchFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnex_export_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~ScratchFolder()
  {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Names of every file in the folder.
  std::vector<std::string> names() const
  {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }

  std::filesystem::path dir;
};

// A file of tests/fixtures/noise.
inline std::string noise_fixture(const char* name)
{
  return (std::filesystem::path(VARNEX_FIXTURES_DIR) / "noise" / name).string();
}

inline std::string read_whole_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_whole_file(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> file_lines(const std::string& path)
{
  std::vector<std::string> lines;
  std::istringstream in(read_whole_file(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The numbers of a line split at the separator (',' plus blanks, or blanks alone).
inline std::vector<double> line_numbers(const std::string& line)
{
  std::vector<double> out;
  const char* p = line.c_str();
  while (*p != '\0') {
    while (*p == ' ' || *p == ',') p++;
    if (*p == '\0') break;
    char* end = nullptr;
    out.push_back(c_strtod(p, &end));
    if (end == p) break;
    p = end;
  }
  return out;
}

// The data lines (not starting with '#').
inline std::vector<std::string> data_lines(const std::string& path)
{
  std::vector<std::string> out;
  for (const std::string& line : file_lines(path)) {
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}
