// The worker thread of a slot: starting the refresh thread, the yielding recompute loop, and
// stopping and reaping whatever worker serves the slot's run.
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "core/reporting.h"
#include "model/deviation_autoscale_hold.h"
#include "model/host/acquisition_request.h"
#include "model/source.h"
#include "platform/sys/thread_info.h"

namespace {

uint32_t steady_now_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void steady_sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int thread_random() {
  thread_local std::minstd_rand generator(std::random_device{}());
  return static_cast<int>(generator() & 0x7FFFFFFF);
}

constexpr uint32_t STOP_WAIT_MS = 2000;
constexpr uint32_t STOP_EXTRA_WAIT_MS = 10000;

// Takes a child that left its run out of the head's list; the others keep their channels.
void drop_child(SOURCE& head, const SOURCE* child) {
  SOURCE_LOCK hold(head);
  for (int i = 0; i < head.n_children && i < MAX_SOURCES; i++) {
    if (head.children[i] == child) head.children[i] = nullptr;
  }
}

}  // namespace

RECOMPUTE_TIMING recompute_timing = {steady_now_ms, steady_sleep_ms, thread_random};
STOP_WAIT_NOTICE stop_wait_notice = nullptr;

void SOURCE::run_deviation_steps() {
  if (P[0] == nullptr) return;
  stop_condition = 0;   // the estimators finish at the end of the stored data
  uint32_t t = recompute_timing.now_ms();
  int64_t taken = estimator_points();
  while (owner->command != CMD_STOP) {
    const bool more = deviation_steps(64);
    const int64_t now_taken = estimator_points();
    if (now_taken > taken) work_done.fetch_add(now_taken - taken, std::memory_order_relaxed);
    taken = now_taken;
    if (!more) return;
    uint32_t now = recompute_timing.now_ms();
    uint32_t budget = static_cast<uint32_t>(recompute_timing.random() % 50 + 25);
    if (now - t > budget) {
      // Let the renderer and the services in; released only when the caller holds it once.
      leave_lock();
      recompute_timing.sleep_ms(5);
      enter_lock();
      t = now;
    }
  }
}

int source_refresh_thread(SOURCE* slot) {
  set_thread_name("Refresh thread", CALLING_THREAD);
  slot->owner->state = STATE_WORKING;
  slot->enter_lock();
  if (slot->P[0] != nullptr) {
    slot->run_deviation_steps();
    slot->update_extents();
  }
  slot->owner->state = STATE_COMPLETE;
  slot->leave_lock();
  return 1;
}

bool SOURCE::start_refresh() {
  SOURCE_LOCK hold(*this);
  expire_axis_hysteresis();
  if (owner->hSourceThread != nullptr || owner->worker_lingering()) {
    VX_debug_printf("TRS: 0x%p already has thread\n", static_cast<void*>(this));
    return false;
  }
  VX_debug_printf("TRS: 0x%p triggered\n", static_cast<void*>(this));
  owner->command = CMD_REFRESH;
  owner->state = STATE_IDLE;
  auto worker = std::make_unique<WORKER_THREAD>();
  std::string error_text;
  if (!worker->create([this] { source_refresh_thread(this); }, error_text)) {
    owner->command = CMD_IDLE;
    VX_failure_printf("Couldn't allocate thread handle: %.511s", error_text.empty() ? "Hosed" : error_text.c_str());
    return false;
  }
  worker->start();
  owner->hSourceThread = std::move(worker);
  return true;
}

void SOURCE::recompute_statistics() {
  SOURCE_LOCK hold(*this);
  free_deviation_arrays();
  create_deviation_arrays();
  start_refresh();
}

int SOURCE::stop_thread() { return stop_thread_within(STOP_WAIT_MS + STOP_EXTRA_WAIT_MS); }

int SOURCE::stop_thread_within(uint32_t wait_ms) {
  int result = 0;
  bool context_in_use = false;
  if (owner->hSourceThread != nullptr && !owner->hSourceThread->started()) {
    // A run cancelled before it was started: its thread is let go without running the plug-in.
    owner->hSourceThread.reset();
    result = owner->state;
  } else if (owner->hSourceThread != nullptr) {
    WORKER_THREAD& worker = *owner->hSourceThread;
    owner->command = CMD_STOP;
    const uint32_t first_wait_ms = std::min(wait_ms, STOP_WAIT_MS);
    bool ended = worker_wait(worker, first_wait_ms);
    bool waited_more = false;
    if (!ended && wait_ms > first_wait_ms) {
      VX_status_printf("Terminating, please wait . . .");
      if (stop_wait_notice) stop_wait_notice(true);
      ended = worker_wait(worker, wait_ms - first_wait_ms);
      if (stop_wait_notice) stop_wait_notice(false);
      waited_more = true;
    }
    if (!ended) {
      // Threads are never killed: the worker runs on alone, and the slot stays out of use and
      // keeps the run's request (the worker may still use it) until the worker ends.
      VX_warning_printf("Warning: The driver or interface failed to respond.  Forced thread termination");
      // From here the worker sees its stop for good, and whatever end it reports later is not
      // the run's: the run failed.
      {
        SOURCE_LOCK hold(*owner);
        if (owner->acq != nullptr) owner->acq->abandoned = true;
        owner->state = STATE_FAILED;
        owner->pending_event = STATE_FAILED;
      }
      worker.detach();
      owner->lingering_worker = std::move(owner->hSourceThread);
      context_in_use = true;
      // Every plot of the run stays out of use with the head, whichever plot was stopped: the
      // thread still locks the plots its request names.
      for (int i = 0; i < owner->n_children && i < MAX_SOURCES; i++) {
        SOURCE* child = owner->children[i];
        if (child != nullptr && child != owner) child->held_for = owner;
      }
    } else {
      if (waited_more) VX_status_printf("Terminated");
      worker.join();
      owner->hSourceThread.reset();
    }
    result = owner->state;
  }
  if (!context_in_use && !owner->worker_lingering()) owner->delete_acquisition_context();
  owner->command = CMD_IDLE;
  owner->state = STATE_IDLE;
  // A child leaves its run: the head no longer counts the slot, which the next run may take.
  if (owner != this) drop_child(*owner, this);
  owner = this;
  primary = this;
  for (int i = 0; i < n_children && i < MAX_SOURCES; i++) {
    if (children[i] != nullptr) children[i]->owner = children[i]->primary = children[i];
    children[i] = nullptr;
  }
  n_children = 0;   // the run is dissolved
  command = CMD_IDLE;
  state = STATE_IDLE;
  return result;
}

int64_t SOURCE::estimator_points() {
  if (!deviations.created()) return 0;
  const ADEV_ARRAY& a = *deviations.ADEV[deviations.window_index];
  return static_cast<int64_t>(a.window_offset()) + a.pos();
}

int SOURCE::stats_progress_percent() {
  if (P[0] == nullptr || P[0]->x.empty() || P[0]->capacity == 0 || !deviations.created()) return 0;
  return static_cast<int>(estimator_points() * 100 / P[0]->capacity);
}

bool SOURCE::acquisition_progress(double* percent) {
  if (stop_condition == 1 || owner->state != STATE_WORKING) return false;
  if (!attributes.find("Duration Type") || !attributes.find("Duration") || !attributes.find("MJD")) return false;
  if (stats_progress_percent() == 100) {
    *percent = 100;
    return true;
  }
  double e = elapsed_seconds() * 1e6;
  double d = duration_seconds() * 1e6;
  *percent = e >= d ? 100 : e * 99.9 / d;
  return true;
}
