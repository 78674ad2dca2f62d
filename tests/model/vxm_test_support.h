// Helpers of the measurement-file tests: scratch folders, whole-file reads and writes, and loads
// on the calling thread or through the loader thread, waited for while it works.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "model/source.h"
#include "model/vxm_loader.h"
#include "progress_wait.h"

class ScratchFolder {
 public:
  ScratchFolder()
  {
    static int counter = 0;
    folder = std::filesystem::temp_directory_path() /
             ("vxm_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
  }
  ~ScratchFolder() { std::filesystem::remove_all(folder); }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

inline std::string read_bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Loads on the calling thread, as the loader thread would, and leaves the slot idle as the main
// loop does when it reaps the loader; the final state.
inline int load_now(SOURCE& s, const std::string& path, bool announce = true)
{
  s.close();
  s.reset();
  std::snprintf(s.path, sizeof(s.path), "%s", path.c_str());
  s.announce_load = announce ? 1 : 0;
  s.command = CMD_LOAD;
  vxm_loader_thread(&s);
  s.command = CMD_IDLE;
  return s.state;
}

// The processor time, in clock ticks, that the threads of this process other than the caller have
// had: what moves while a worker reads or computes, however slowly a busy machine runs it.
inline long long other_threads_ticks()
{
  const std::string self = std::to_string(::gettid());
  long long ticks = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    if (task.path().filename() == self) {
      continue;
    }
    std::ifstream in(task.path() / "stat");
    std::stringstream text;
    text << in.rdbuf();
    // After the name in parentheses: the state, ten counts and ids, then user and system time.
    const std::string line = text.str();
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
      continue;
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string skipped;
    for (int i = 0; i < 11; ++i) {
      fields >> skipped;
    }
    long long user = 0, system = 0;
    fields >> user >> system;
    ticks += user + system;
  }
  return ticks;
}

// Waits for the slot's worker to end, for as long as the process's other threads work.
inline bool wait_for_worker(SOURCE& s)
{
  return wait_while_progressing([&] { return s.hSourceThread == nullptr || s.hSourceThread->ended(); },
                                other_threads_ticks);
}

// Loads through the loader thread; the final state.
inline int load_threaded(SOURCE& s, const std::string& path)
{
  EXPECT_TRUE(load_vxm_into(s, path.c_str(), true));
  EXPECT_TRUE(wait_for_worker(s));
  const int state = s.state;
  s.hSourceThread->join();
  s.hSourceThread.reset();
  s.command = CMD_IDLE;
  return state;
}
