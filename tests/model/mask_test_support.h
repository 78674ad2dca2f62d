// Test helpers for the mask reader: mask files written into a scratch folder and loaded into a
// table of the test's own, with the console sent to a scratch file.
#pragma once

#include "core/reporting.h"
#include "model/limit_masks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class MaskFileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("varnex_masks_" + std::to_string(getpid()) + "_" + info->name());
    std::filesystem::create_directories(dir);
    console = std::tmpfile();
    previous_console = set_console_stream(console);
  }

  void TearDown() override
  {
    set_console_stream(previous_console);
    std::fclose(console);
    std::filesystem::remove_all(dir);
  }

  // Writes the bytes as they are into a file of the scratch folder; returns its path.
  std::string write(const std::string& name, const std::string& bytes)
  {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Loads the text as a mask file, reporting a missing file; the failure text is in alert_text.
  bool load(const std::string& text, const std::string& name = "masks.txt")
  {
    path = write(name, text);
    alert_text[0] = '\0';
    return table->load(path.c_str(), true);
  }

  std::unique_ptr<MASK_TABLE> table = std::make_unique<MASK_TABLE>();
  std::filesystem::path dir;
  std::string path;   // the last file loaded

private:
  FILE* console = nullptr;
  FILE* previous_console = nullptr;
};
