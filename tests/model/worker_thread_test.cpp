#include "model/worker_thread.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(WorkerThread, BodyRunsOnlyAfterTheLatchOpens) {
  std::atomic<int> runs{0};
  WORKER_THREAD worker;
  std::string error;
  ASSERT_TRUE(worker.create([&] { runs++; }, error));
  EXPECT_FALSE(worker.wait(0));
  EXPECT_EQ(runs, 0);
  worker.start();
  worker.join();
  EXPECT_TRUE(worker.ended());
  EXPECT_EQ(runs, 1);
}

TEST(WorkerThread, NeverStartedThreadIsReleasedWithoutRunning) {
  std::atomic<int> runs{0};
  {
    WORKER_THREAD worker;
    std::string error;
    ASSERT_TRUE(worker.create([&] { runs++; }, error));
  }
  EXPECT_EQ(runs, 0);
}

TEST(WorkerThread, DetachedThreadReportsItsEnd) {
  std::mutex gate;
  gate.lock();
  WORKER_THREAD worker;
  std::string error;
  ASSERT_TRUE(worker.create([&] { std::lock_guard<std::mutex> g(gate); }, error));
  worker.start();
  worker.detach();
  EXPECT_FALSE(worker.ended());
  gate.unlock();
  worker.join();   // no-op after detach
  while (!worker.wait(1000)) {
  }
  EXPECT_TRUE(worker.ended());
}
