// The readers of paths that a user names refuse a FIFO or a folder at once, with a message that
// names it, instead of waiting on it: .VXM loads (on the loader thread too), the noise imports and
// mask files.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/console_capture.h"
#include "model/limit_masks.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "model/vxm_test_support.h"
#include "platform/sys/fifo_guard.h"

// A .VXM load of a FIFO ends failed at once with the reason, even while the slot's lock is held
// (as a frame holds it): the loader refuses the path before it takes the lock, so a frame waiting
// for the lock is never held up by the file.
TEST(VxmLoader, AFifoFailsAtOnceWithoutHoldingTheSlot)
{
  FifoGuard fifo("pipe.vxm");
  auto s = std::make_unique<SOURCE>();
  ConsoleCapture console;
  std::optional<SOURCE_LOCK> frame(*s);
  ASSERT_TRUE(load_vxm_into(*s, fifo.path.c_str(), true));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!s->hSourceThread->ended() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool ended = s->hSourceThread->ended();
  frame.reset();
  fifo.ends_in_time([&] { return s->hSourceThread->ended(); });   // a loader that waited goes on
  EXPECT_TRUE(ended) << "the loader waited for the slot's lock or on the FIFO";
  s->hSourceThread->join();
  s->hSourceThread.reset();
  s->command = CMD_IDLE;
  EXPECT_EQ(s->state, STATE_FAILED);
  const std::string messages = console.take();
  EXPECT_NE(messages.find("Could not load " + fifo.path + ": it is a FIFO, not a regular file"), std::string::npos)
      << messages;
  s->close();
}

TEST(NamedPathReaders, RefuseAFifoOrAFolderAtOnceNamingIt)
{
  FifoGuard fifo("pipe");
  auto s = std::make_unique<SOURCE>();
  auto masks = std::make_unique<MASK_TABLE>();
  ConsoleCapture console;
  struct READER {
    const char* name;
    std::function<bool(const char*)> read;   // true when the reader took the path
    const char* message;
  };
  const READER readers[] = {
      {".VXM load", [&](const char* path) { return load_now(*s, path) != STATE_FAILED; }, "Could not load "},
      {"HP 3048A import", [&](const char* path) { return s->import_hp3048a(path); }, "Couldn't open "},
      {".PNP import", [&](const char* path) { return s->import_pnp_pm(path); }, "Couldn't read "},
      {"user mask file", [&](const char* path) { return masks->load(path, false); }, "Couldn't load mask file "},
      {"standard mask file", [&](const char* path) { return masks->load(path, true); }, "Couldn't load mask file "},
  };
  for (const READER& r : readers) {
    for (const auto& [path, what] : fifo.refused_paths()) {
      last_warning_ms = 0;   // no warning of the reader before is held back
      EXPECT_TRUE(fifo.refuses_at_once([&] { return r.read(path.c_str()); })) << r.name << ": " << path;
      const std::string messages = console.take();
      EXPECT_NE(messages.find(r.message + path + ": " + what), std::string::npos) << r.name << ": " << messages;
    }
  }
  s->close();
}
