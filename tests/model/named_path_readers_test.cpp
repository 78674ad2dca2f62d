// The readers of paths that a user names refuse a FIFO or a folder at once, with a message that
// names it, instead of waiting on it: .VXM loads (on the loader thread too), the noise imports and
// mask files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/console_capture.h"
#include "model/limit_masks.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "model/vxm_test_support.h"
#include "platform/sys/fifo_guard.h"

// The slot's lock stays free while a .VXM load of a FIFO is on its way, and the load ends failed
// with the reason; a frame waiting for the lock is never held up by the file.
TEST(VxmLoader, AFifoFailsAtOnceWithoutHoldingTheSlot)
{
  FifoGuard fifo("pipe.vxm");
  auto s = std::make_unique<SOURCE>();
  ConsoleCapture console;
  ASSERT_TRUE(load_vxm_into(*s, fifo.path.c_str(), true));
  bool held = false;
  const bool ended = fifo.ends_in_time([&] {
    if (s->lock.try_lock()) {
      s->lock.unlock();
    } else {
      held = true;
    }
    return s->hSourceThread->ended();
  });
  EXPECT_TRUE(ended) << "the load waited on the FIFO";
  EXPECT_FALSE(held) << "the loader held the slot's lock while it opened the FIFO";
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
