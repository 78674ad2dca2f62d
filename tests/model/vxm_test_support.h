// Helpers of the measurement-file tests: scratch folders, whole-file reads and writes, and loads
// on a thread of the test's or through the loader thread, waited for while the loader works.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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

// Waits until ended() holds, for as long as the slot's worker moves through its work: the bytes it
// reads, the points its estimators take. A worker that stood still for a minute is taken for hung,
// the very fault a damaged file may bring out: the test fails, and as a thread caught in a loop can
// be neither stopped nor joined, and the slot it works on cannot be let go, the test program ends
// here, naming the file.
inline void wait_while_the_worker_works(SOURCE& s, const std::function<bool()>& ended)
{
  if (wait_while_progressing(ended, [&] { return static_cast<long long>(s.work_done.load()); })) {
    return;
  }
  ADD_FAILURE() << "The worker on " << s.path << " stood still for a minute: taken for hung, the test program ends";
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// Waits for the slot's worker thread to end, while it works.
inline void wait_for_worker(SOURCE& s)
{
  wait_while_the_worker_works(s, [&] { return s.hSourceThread == nullptr || s.hSourceThread->ended(); });
}

// Loads as the loader thread does, on a thread of the test's, waited for while it works, and leaves
// the slot idle as the main loop does when it reaps the loader; the final state.
inline int load_now(SOURCE& s, const std::string& path, bool announce = true)
{
  s.close();
  s.reset();
  std::snprintf(s.path, sizeof(s.path), "%s", path.c_str());
  s.announce_load = announce ? 1 : 0;
  s.command = CMD_LOAD;
  std::promise<void> finished;
  std::future<void> loaded = finished.get_future();
  std::thread loader([&] {
    vxm_loader_thread(&s);
    finished.set_value();
  });
  wait_while_the_worker_works(
      s, [&] { return loaded.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready; });
  loader.join();
  s.command = CMD_IDLE;
  return s.state;
}

// Loads through the loader thread; the final state.
inline int load_threaded(SOURCE& s, const std::string& path)
{
  EXPECT_TRUE(load_vxm_into(s, path.c_str(), true));
  wait_for_worker(s);
  const int state = s.state;
  s.hSourceThread->join();
  s.hSourceThread.reset();
  s.command = CMD_IDLE;
  return state;
}
