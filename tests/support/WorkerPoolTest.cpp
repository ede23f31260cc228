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

// The stop is requested by task 3, once tasks 0-2 (begun before it, in slot order) are done.
// Every task that begins after the request must see it (PollStop raises on every thread, the
// helpers included), the batch ends with Stopped in task 3's turn, and no later result is taken.
TEST(WorkerPool, TasksAnswerTheStopSignalOfTheCaller) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WorkerPool pool(threads);
    StopSignal signal;
    const StopScope scope(&signal);
    std::atomic<int> ranOnAfterTheRequest{0}, firstThreeDone{0};
    std::vector<std::size_t> taken;
    EXPECT_THROW(pool.Run(
                     64,
                     [&](std::size_t i) {
                       if (i == 3) {
                         while (firstThreeDone.load() < 3) std::this_thread::yield();
                         signal.Request();
                       }
                       const bool requested = signal.requested.load();
                       PollStop();
                       if (requested) ++ranOnAfterTheRequest;
                       if (i < 3) ++firstThreeDone;
                     },
                     [&](std::size_t i) { taken.push_back(i); }),
                 Stopped);
    EXPECT_EQ(ranOnAfterTheRequest.load(), 0) << "a task ran on past the stop";
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2}));
  }
}

// One thread runs the ready tasks by priority, equal ones in the order added, and a task's
// follow-ons join the others as they come.
TEST(WorkerPoolTasks, OneThreadRunsTheMostUrgentReadyTaskFirst) {
  WorkerPool pool(1);
  std::string trace;
  pool.RunTasks(
      3,
      [&](WorkerPool::Tasks& tasks) {
        tasks.Add(0, 1, [&](WorkerPool::Tasks& t) {
          trace += "a";
          t.Add(0, 9, [&](WorkerPool::Tasks&) { trace += "f"; });  // most urgent now
        });
        tasks.Add(1, 5, [&](WorkerPool::Tasks&) { trace += "b"; });
        tasks.Add(2, 5, [&](WorkerPool::Tasks&) { trace += "c"; });
        tasks.Add(2, 1, [&](WorkerPool::Tasks&) { trace += "d"; });
      },
      [&](std::size_t i) { trace += std::to_string(i); });
  // Slot 0 waits for a (after b and c, of higher priority) and its follow-on f; slot 1 is
  // done by then, and slot 2 still has d.
  EXPECT_EQ(trace, "bcaf01d2");
}

// Every task and follow-on runs once, and a slot is taken only after all of its tasks.
TEST(WorkerPoolTasks, ASlotIsTakenAfterAllItsTasksOnAnyNumberOfThreads) {
  constexpr std::size_t kSlots = 40;
  for (int threads : {1, 2, 3, 8}) {
    WorkerPool pool(threads);
    std::vector<std::atomic<int>> done(kSlots);
    std::vector<int> atTake(kSlots, -1);
    std::vector<std::size_t> taken;
    // Slot i: one task, which adds i % 4 follow-ons, each adding one more: 1 + 2 (i % 4).
    const auto chain = [&](std::size_t i) {
      return [&, i](WorkerPool::Tasks& t) {
        ++done[i];
        for (std::size_t k = 0; k < i % 4; ++k) {
          t.Add(i, static_cast<double>(k), [&, i](WorkerPool::Tasks& u) {
            ++done[i];
            u.Add(i, -1, [&, i](WorkerPool::Tasks&) { ++done[i]; });
          });
        }
      };
    };
    pool.RunTasks(
        kSlots,
        [&](WorkerPool::Tasks& tasks) {
          for (std::size_t i = 0; i < kSlots; ++i) {
            if (i % 5 != 4) tasks.Add(i, static_cast<double>(i % 7), chain(i));
          }
        },
        [&](std::size_t i) {
          atTake[i] = done[i].load();
          taken.push_back(i);
        });
    for (std::size_t i = 0; i < kSlots; ++i) {
      const int expected = i % 5 == 4 ? 0 : 1 + 2 * static_cast<int>(i % 4);
      EXPECT_EQ(atTake[i], expected) << threads << " threads, slot " << i;
      EXPECT_EQ(done[i].load(), expected) << threads << " threads, slot " << i;
      ASSERT_EQ(taken.at(i), i);
    }
    EXPECT_EQ(pool.TimeProfile().Busy.size(), static_cast<std::size_t>(threads));
  }
}

TEST(WorkerPoolTasks, ErrorsOfFollowOnTasksAndOfTheStartEndTheBatch) {
  for (int threads : {1, 3}) {
    WorkerPool pool(threads);
    std::vector<std::size_t> taken;
    try {
      pool.RunTasks(
          6,
          [&](WorkerPool::Tasks& tasks) {
            for (std::size_t i = 0; i < 6; ++i) {
              tasks.Add(i, 0, [i](WorkerPool::Tasks& t) {
                t.Add(i, 0, [i](WorkerPool::Tasks&) {
                  if (i == 2) throw std::runtime_error("follow-on of slot 2");
                });
              });
            }
          },
          [&](std::size_t i) { taken.push_back(i); });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "follow-on of slot 2");
    }
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1})) << threads << " threads";

    // An error while adding the tasks: nothing is taken, and the pool serves the next batch.
    taken.clear();
    EXPECT_THROW(pool.RunTasks(
                     3,
                     [](WorkerPool::Tasks& tasks) {
                       tasks.Add(0, 0, [](WorkerPool::Tasks&) {});
                       throw std::logic_error("start");
                     },
                     [&](std::size_t i) { taken.push_back(i); }),
                 std::logic_error);
    EXPECT_TRUE(taken.empty());
    int count = 0;
    pool.Run(
        4, [](std::size_t) {}, [&](std::size_t) { ++count; });
    EXPECT_EQ(count, 4) << threads << " threads";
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
