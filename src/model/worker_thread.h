// The worker thread of a measurement slot: created waiting at a start latch (it runs nothing
// until start() opens the latch), observed through an end flag, and never killed. A thread that
// does not end when asked is detached; its end flag stays readable, so its slot can be kept out
// of use until it really ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class WORKER_THREAD {
 public:
  WORKER_THREAD() = default;
  WORKER_THREAD(const WORKER_THREAD&) = delete;
  WORKER_THREAD& operator=(const WORKER_THREAD&) = delete;
  ~WORKER_THREAD();   // a thread never started is let go without running its body; joins

  // Creates the thread waiting at its latch; false when the system refuses a thread, with the
  // system's text in error_text.
  bool create(std::function<void()> body, std::string& error_text);
  void start();                       // opens the latch; the body runs
  bool ended() const;
  bool started() const;               // the latch was opened
  bool wait(uint32_t timeout_ms);     // true when the body has ended within the time-out
  void join();                        // waits for the end without limit and joins
  void detach();                      // lets a live thread run on alone; ended() stays valid

 private:
  struct SHARED {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool ended = false;
    bool cancelled = false;   // released without being started: the body never runs
  };
  std::thread thread;
  std::shared_ptr<SHARED> shared;
};

// How stop requests wait for a worker; tests replace it so that no test waits on the clock.
using WORKER_WAIT = bool (*)(WORKER_THREAD& worker, uint32_t timeout_ms);
bool worker_wait_real(WORKER_THREAD& worker, uint32_t timeout_ms);
extern WORKER_WAIT worker_wait;
