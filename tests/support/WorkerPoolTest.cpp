#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Stop.h"
#include "support/WorkerPool.h"

namespace netrel {
namespace {

TEST(WorkerPool, EveryTaskOnceAndResultsTakenInOrder) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (std::size_t count : {0u, 1u, 7u, 100u}) {
      std::vector<std::atomic<int>> evaluated(count);
      std::vector<std::size_t> taken;
      pool.Run(
          count, [&](std::size_t i) { ++evaluated[i]; },
          [&](std::size_t i) {
            EXPECT_EQ(evaluated[i].load(), 1) << "task " << i << " taken before it finished";
            taken.push_back(i);
          });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(evaluated[i].load(), 1);
      ASSERT_EQ(taken.size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(taken[i], i);
    }
  }
}

TEST(WorkerPool, OneThreadEvaluatesEachTaskRightBeforeTakingIt) {
  WorkerPool pool(1);
  std::string trace;
  pool.Run(
      3, [&](std::size_t i) { trace += "e" + std::to_string(i); },
      [&](std::size_t i) { trace += "t" + std::to_string(i); });
  EXPECT_EQ(trace, "e0t0e1t1e2t2");
}

TEST(WorkerPool, ErrorOfATaskIsRaisedInItsTurn) {
  for (int threads : {1, 3}) {
    WorkerPool pool(threads);
    std::vector<std::size_t> taken;
    try {
      pool.Run(
          10,
          [](std::size_t i) {
            if (i == 4) throw std::runtime_error("task 4");
          },
          [&](std::size_t i) { taken.push_back(i); });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task 4");
    }
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3})) << threads << " threads";
    // The pool serves the next batch as before.
    int count = 0;
    pool.Run(
        5, [](std::size_t) {}, [&](std::size_t) { ++count; });
    EXPECT_EQ(count, 5);
  }
}

TEST(WorkerPool, ErrorWhileTakingDropsTheRest) {
  WorkerPool pool(2);
  std::atomic<int> evaluated = 0;
  const auto slowTask = [&](std::size_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    ++evaluated;
  };
  EXPECT_THROW(pool.Run(1000, slowTask,
                        [](std::size_t i) {
                          if (i == 2) throw std::logic_error("stop");
                        }),
               std::logic_error);
  const int atReturn = evaluated.load();
  EXPECT_LT(atReturn, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(evaluated.load(), atReturn) << "no task runs once Run has returned";
}

TEST(WorkerPool, TasksAnswerTheStopSignalOfTheCaller) {
  for (int threads : {1, 2}) {
    WorkerPool pool(threads);
    StopSignal signal;
    const StopScope scope(&signal);
    std::atomic<int> polled{0};
    EXPECT_THROW(pool.Run(
                     64,
                     [&](std::size_t i) {
                       if (i == 3) signal.Request();
                       ++polled;
                       PollStop();
                     },
                     [](std::size_t) {}),
                 Stopped)
        << threads << " threads";
    EXPECT_LT(polled.load(), 64) << "the batch ran on after the stop";
  }
}

TEST(ResolveThreads, ZeroMeansOnePerCore) {
  EXPECT_GE(ResolveThreads(0), 1);
  EXPECT_EQ(ResolveThreads(1), 1);
  EXPECT_EQ(ResolveThreads(3), 3);
  EXPECT_EQ(ResolveThreads(100000), 256);
}

}  // namespace
}  // namespace netrel
