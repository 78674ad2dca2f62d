// The slot's lock with its nesting counter, its worker thread and the stop protocol, driven
// without waiting on the clock.
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

#include "model/host/acquisition_request.h"
#include "model/source.h"

namespace {

// Stop waits that never wait: a worker counts as ended only when it already has.
bool no_wait(WORKER_THREAD& worker, uint32_t) { return worker.ended(); }

struct FakeWait {
  FakeWait() { worker_wait = no_wait; }
  ~FakeWait() { worker_wait = worker_wait_real; }
};

// A body that runs until the test opens its gate.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool entered = false;
  void pass() {
    std::unique_lock<std::mutex> l(m);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return open; });
  }
  void wait_entered() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return entered; });
  }
  void release() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
};

std::unique_ptr<WORKER_THREAD> started_worker(std::function<void()> body) {
  auto w = std::make_unique<WORKER_THREAD>();
  std::string error;
  EXPECT_TRUE(w->create(std::move(body), error));
  w->start();
  return w;
}

std::string stop_wait_calls;
void record_stop_wait(bool busy) { stop_wait_calls += busy ? "shown " : "restored"; }

int destroyed_contexts = 0;
void count_destroy(void*) { destroyed_contexts++; }

// Makes owner the head of a run whose first two children are child and sibling.
void link_run(SOURCE& owner, SOURCE& child, SOURCE& sibling) {
  for (SOURCE* c : {&child, &sibling}) c->owner = c->primary = &owner;
  owner.children[0] = &child;
  owner.children[1] = &sibling;
  owner.n_children = 2;
}

}  // namespace

TEST(SourceLock, NestingCounterFollowsTheDepth) {
  auto s = std::make_unique<SOURCE>();
  EXPECT_EQ(s->lock_count, 0);
  {
    SOURCE_LOCK a(*s);
    EXPECT_EQ(s->lock_count, 1);
    {
      SOURCE_LOCK b(*s);
      EXPECT_EQ(s->lock_count, 2);
    }
    EXPECT_EQ(s->lock_count, 1);
  }
  EXPECT_EQ(s->lock_count, 0);
}

TEST(SourceStop, SlotWithoutWorkerStillClearsWordsAndOwnership) {
  auto owner = std::make_unique<SOURCE>();
  auto s = std::make_unique<SOURCE>();
  s->owner = s->primary = owner.get();
  s->command = CMD_ACQUIRE;
  s->state = STATE_WORKING;
  EXPECT_EQ(s->stop_thread(), 0);
  EXPECT_EQ(s->owner, s.get());
  EXPECT_EQ(s->primary, s.get());
  EXPECT_EQ(s->command, CMD_IDLE);
  EXPECT_EQ(s->state, STATE_IDLE);
}

TEST(SourceStop, ChildStopsOwnersCooperativeWorkerAndDeletesTheRequestThroughIt) {
  auto child = std::make_unique<SOURCE>();
  auto sibling = std::make_unique<SOURCE>();
  auto owner = std::make_unique<SOURCE>();   // destroyed first, while its children live
  link_run(*owner, *child, *sibling);
  child->channel = 1;
  sibling->channel = 2;
  owner->acq = new VXL_ACQ;
  owner->acq->user_data = owner.get();
  owner->acq->destroy_callback = count_destroy;
  destroyed_contexts = 0;

  owner->command = CMD_ACQUIRE;
  SOURCE* o = owner.get();
  owner->hSourceThread = started_worker([o] {
    while (o->command != CMD_STOP) std::this_thread::yield();
    o->state = STATE_DRIVER_ERRORS;
  });

  EXPECT_EQ(child->stop_thread(), STATE_DRIVER_ERRORS);
  EXPECT_EQ(owner->hSourceThread, nullptr);
  EXPECT_EQ(owner->acq, nullptr);
  EXPECT_EQ(destroyed_contexts, 1);
  EXPECT_EQ(owner->command, CMD_IDLE);
  EXPECT_EQ(owner->state, STATE_IDLE);
  EXPECT_EQ(child->owner, child.get());
  EXPECT_EQ(sibling->owner, owner.get());
}

// A child stopped (closed) on its own leaves its run: when its slot serves the next run, the old
// run's end no longer reaches it.
TEST(SourceStop, AChildThatLeftItsRunIsNotUnlinkedFromItsNextRun) {
  auto child = std::make_unique<SOURCE>();
  auto sibling = std::make_unique<SOURCE>();
  auto next = std::make_unique<SOURCE>();
  auto owner = std::make_unique<SOURCE>();
  link_run(*owner, *child, *sibling);

  child->stop_thread();
  EXPECT_EQ(owner->children[0], nullptr);
  EXPECT_EQ(owner->children[1], sibling.get());   // the others keep their channels

  child->owner = child->primary = next.get();
  next->children[0] = child.get();
  next->n_children = 1;
  owner->stop_thread();
  EXPECT_EQ(child->owner, next.get());
  EXPECT_EQ(sibling->owner, sibling.get());
}

// A run given up through one of its children keeps its plots out of use until its worker ends, as
// when it is given up through its head.
TEST(SourceStop, ARunGivenUpThroughAChildKeepsItsPlotsOutOfUse) {
  FakeWait fake;
  auto child = std::make_unique<SOURCE>();
  auto sibling = std::make_unique<SOURCE>();
  auto owner = std::make_unique<SOURCE>();
  link_run(*owner, *child, *sibling);
  owner->acq = new VXL_ACQ;
  Gate gate;
  owner->command = CMD_ACQUIRE;
  owner->hSourceThread = started_worker([&] { gate.pass(); });
  gate.wait_entered();

  EXPECT_EQ(child->stop_thread(), STATE_FAILED);
  EXPECT_TRUE(owner->worker_lingering());
  EXPECT_TRUE(sibling->worker_lingering());
  EXPECT_TRUE(child->worker_lingering());   // left the run, but the thread may still lock it
  EXPECT_EQ(owner->children[0], nullptr);

  gate.release();
  while (sibling->worker_lingering() || child->worker_lingering()) std::this_thread::yield();
  EXPECT_EQ(owner->acq, nullptr);
  owner->stop_thread();
}

TEST(SourceStop, UnresponsiveWorkerIsDetachedAndKeepsTheSlotOutOfUseUntilItEnds) {
  FakeWait fake;
  auto s = std::make_unique<SOURCE>();
  s->acq = new VXL_ACQ;
  Gate gate;
  s->command = CMD_ACQUIRE;
  s->hSourceThread = started_worker([&] { gate.pass(); });
  gate.wait_entered();

  stop_wait_calls.clear();
  stop_wait_notice = record_stop_wait;
  EXPECT_EQ(s->stop_thread(), STATE_FAILED);
  stop_wait_notice = nullptr;
  EXPECT_EQ(stop_wait_calls, "shown restored");   // the long wait is shown, then the cursor restored
  EXPECT_EQ(s->hSourceThread, nullptr);
  EXPECT_TRUE(s->worker_lingering());
  EXPECT_NE(s->acq, nullptr);   // still the worker's
  EXPECT_EQ(s->command, CMD_IDLE);
  EXPECT_FALSE(s->start_refresh());

  gate.release();
  while (s->worker_lingering()) std::this_thread::yield();
  s->stop_thread();
  EXPECT_EQ(s->acq, nullptr);
}

TEST(SourceRefresh, SecondStartWhileTheOwnerHasAThreadChangesNothing) {
  auto s = std::make_unique<SOURCE>();
  Gate gate;
  s->hSourceThread = started_worker([&] { gate.pass(); });
  s->command = CMD_LOAD;
  s->state = STATE_WORKING;
  EXPECT_FALSE(s->start_refresh());
  EXPECT_EQ(s->command, CMD_LOAD);
  EXPECT_EQ(s->state, STATE_WORKING);
  gate.release();
  s->hSourceThread->join();
}

TEST(SourceRefresh, ThreadWithoutRecordEndsCompleteAndIsReaped) {
  auto s = std::make_unique<SOURCE>();
  ASSERT_TRUE(s->start_refresh());
  EXPECT_EQ(s->command, CMD_REFRESH);
  s->hSourceThread->join();
  EXPECT_EQ(s->state, STATE_COMPLETE);
  EXPECT_EQ(s->lock_count, 0);
  EXPECT_EQ(s->stop_thread(), STATE_COMPLETE);
  EXPECT_EQ(s->hSourceThread, nullptr);
  EXPECT_EQ(s->state, STATE_IDLE);
}
