#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "genetic/CandidateEvaluation.h"
#include "graph/LinkVector.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// A link vector told apart by its first entry.
massiv2 Vector(int k) { return massiv2{static_cast<double>(k), 0.5, 0.25}; }

TEST(ReliabilityMemo, KeepsWhatItHoldsOnceFull) {
  ReliabilityMemo memo(3);
  for (int k = 0; k < 5; ++k) memo.Store(Vector(k), 0.1L * k);
  EXPECT_EQ(memo.Size(), 3u);
  for (int k = 0; k < 5; ++k) {
    long double r = -1;
    EXPECT_EQ(memo.Find(Vector(k), r), k < 3) << "vector " << k;
    EXPECT_EQ(r, k < 3 ? 0.1L * k : -1.0L) << "vector " << k;
  }
  EXPECT_EQ(memo.Hits(), 3u);
  memo.Store(Vector(1), 0.9L);  // a vector it holds keeps its value
  long double r = -1;
  ASSERT_TRUE(memo.Find(Vector(1), r));
  EXPECT_EQ(r, 0.1L);
  EXPECT_EQ(memo.Size(), 3u);
}

TEST(ReliabilityMemo, AVectorIsFoundOnlyByItsOwnBits) {
  ReliabilityMemo memo(10);
  memo.Store({0.5, 0.0, 1.0}, 0.25L);
  long double r = -1;
  EXPECT_FALSE(memo.Find({0.5, 0.0}, r));
  EXPECT_FALSE(memo.Find({0.5, 1.0, 0.0}, r));
  EXPECT_FALSE(memo.Find({0.5, 0.0, 1.0, 0.0}, r));
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(memo.Find({0.5, 0.0, 1.0}, r));
  EXPECT_EQ(r, 0.25L);
}

// Threads store and find at once, all released together by a barrier. Each stores vectors of
// its own and looks for those of the others; what is found must be the stored value, and in
// the end everything is there. ThreadSanitizer sees any access outside the lock.
TEST(ReliabilityMemo, ConcurrentFindsAndStores) {
  constexpr int kThreads = 4, kPerThread = 300;
  ReliabilityMemo memo(kThreads * kPerThread);
  std::barrier start(kThreads);
  std::vector<int> wrong(kThreads, 0), found(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        const int mine = t * kPerThread + i;
        memo.Store(Vector(mine), mine / 4096.0L);
        const int theirs = ((t + 1) % kThreads) * kPerThread + i;
        long double r = -1;
        if (memo.Find(Vector(theirs), r)) {
          ++found[t];
          if (r != theirs / 4096.0L) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int totalFound = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    totalFound += found[t];
  }
  EXPECT_EQ(memo.Hits(), static_cast<std::uint64_t>(totalFound));
  EXPECT_EQ(memo.Size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (int k = 0; k < kThreads * kPerThread; ++k) {
    long double r = -1;
    ASSERT_TRUE(memo.Find(Vector(k), r)) << "vector " << k;
    EXPECT_EQ(r, k / 4096.0L) << "vector " << k;
  }
}

// Pendant K2 on node 1 of K4: nodes 1..4 complete, node 5 linked to 1, node 6 to 5.
Graph K4WithTail() {
  massiv from = {1, 1, 1, 2, 2, 3, 5, 6};
  massiv to = {2, 3, 4, 3, 4, 4, 1, 5};
  Graph g;
  EdgeListToGraph(6, from, to, g);
  return g;
}

TEST(PredictedCost, CountsTheLinksLeftAfterPendantsAndChainsAreFolded) {
  const struct {
    const char* name;
    Graph g;
    double cost;  // counted by hand
  } cases[] = {
      {"path", testing::Path(7), 0},           // all pendants, one by one
      {"star", testing::Star(6), 0},           // all pendants
      {"cycle", testing::Cycle(6), 0},         // 6 links, 6 nodes of degree 2 folded
      {"K4", testing::Complete(4), 6},         // nothing to fold
      {"K4 with a tail", K4WithTail(), 6},     // the tail goes, K4 stays
      {"3 x 3 grid", testing::Grid(3, 3), 8},  // 12 links, 4 corners of degree 2
      {"K5", testing::Complete(5), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(PredictedCost(c.g), c.cost) << c.name;
}

}  // namespace
}  // namespace netrel
