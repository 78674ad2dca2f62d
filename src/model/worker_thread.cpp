#include "model/worker_thread.h"

#include <chrono>
#include <system_error>

WORKER_WAIT worker_wait = worker_wait_real;

bool worker_wait_real(WORKER_THREAD& worker, uint32_t timeout_ms) { return worker.wait(timeout_ms); }

WORKER_THREAD::~WORKER_THREAD() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(shared->mutex);
    if (!shared->open) shared->cancelled = shared->open = true;
    shared->changed.notify_all();
  }
  thread.join();
}

bool WORKER_THREAD::create(std::function<void()> body, std::string& error_text) {
  auto s = std::make_shared<SHARED>();
  try {
    thread = std::thread([s, body = std::move(body)] {
      {
        std::unique_lock<std::mutex> guard(s->mutex);
        s->changed.wait(guard, [&] { return s->open; });
      }
      if (!s->cancelled) body();
      std::lock_guard<std::mutex> guard(s->mutex);
      s->ended = true;
      s->changed.notify_all();
    });
  } catch (const std::system_error& e) {
    error_text = e.what();
    return false;
  }
  shared = std::move(s);
  return true;
}

void WORKER_THREAD::start() {
  std::lock_guard<std::mutex> guard(shared->mutex);
  shared->open = true;
  shared->changed.notify_all();
}

bool WORKER_THREAD::ended() const {
  if (!shared) return true;
  std::lock_guard<std::mutex> guard(shared->mutex);
  return shared->ended;
}

bool WORKER_THREAD::started() const {
  if (!shared) return false;
  std::lock_guard<std::mutex> guard(shared->mutex);
  return shared->open && !shared->cancelled;
}

bool WORKER_THREAD::wait(uint32_t timeout_ms) {
  if (!shared) return true;
  std::unique_lock<std::mutex> guard(shared->mutex);
  return shared->changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return shared->ended; });
}

void WORKER_THREAD::join() {
  if (thread.joinable()) thread.join();
}

void WORKER_THREAD::detach() {
  if (thread.joinable()) thread.detach();
}
