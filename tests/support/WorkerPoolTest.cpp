#include <gtest/gtest.h>

#include <atomic>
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

// Tasks after the failing take are held back, so no thread runs ahead of it: each waits until
// the tasks before it have ended, and on a helper thread also at a gate that opens only when
// that take raises (the calling thread never waits there, as it must reach the take). At most
// one task per thread has begun when the error starts, and the pool must then begin no more
// than the few a thread can claim before the batch stops. Whatever began is over when Run
// returns, and nothing begins after.
TEST(WorkerPool, ErrorWhileTakingDropsTheRest) {
  constexpr std::size_t kCount = 100000, kFailingTake = 2;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<int> begun{0}, ended{0}, firstEnded{0};
    std::atomic<bool> gateOpen{false};
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> taken;
    int begunAtReturn = 0, endedAtReturn = 0;
    {
      WorkerPool pool(threads);
      const auto task = [&](std::size_t i) {
        ++begun;
        if (i > kFailingTake) {
          while (firstEnded.load() <= static_cast<int>(kFailingTake)) std::this_thread::yield();
          while (std::this_thread::get_id() != caller && !gateOpen.load()) {
            std::this_thread::yield();
          }
        }
        if (i <= kFailingTake) ++firstEnded;
        ++ended;
      };
      const auto take = [&](std::size_t i) {
        taken.push_back(i);
        if (i == kFailingTake) {
          gateOpen = true;
          throw std::logic_error("stop");
        }
      };
      EXPECT_THROW(pool.Run(kCount, task, take), std::logic_error);
      begunAtReturn = begun.load();
      endedAtReturn = ended.load();
    }  // the helpers are joined here: any task begun late has run by now
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(endedAtReturn, begunAtReturn) << "Run returned while tasks were running";
    EXPECT_EQ(begun.load(), begunAtReturn) << "a task began after Run had returned";
    if (threads == 1) {
      EXPECT_EQ(begunAtReturn, 3) << "one thread evaluates each task right before its take";
    }
    EXPECT_LT(begunAtReturn, static_cast<int>(kCount) / 2) << "the batch ran on after the error";
  }
}

// The stop is requested by task 3. Every task that begins after the request must see it
// (PollStop raises on every thread, the helpers included), the batch ends with Stopped in
// task 3's turn, and no later result is taken.
TEST(WorkerPool, TasksAnswerTheStopSignalOfTheCaller) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WorkerPool pool(threads);
    StopSignal signal;
    const StopScope scope(&signal);
    std::atomic<int> ranOnAfterTheRequest{0};
    std::vector<std::size_t> taken;
    EXPECT_THROW(pool.Run(
                     64,
                     [&](std::size_t i) {
                       if (i == 3) signal.Request();
                       const bool requested = signal.requested.load();
                       PollStop();
                       if (requested) ++ranOnAfterTheRequest;
                     },
                     [&](std::size_t i) { taken.push_back(i); }),
                 Stopped);
    EXPECT_EQ(ranOnAfterTheRequest.load(), 0) << "a task ran on past the stop";
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2}));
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
