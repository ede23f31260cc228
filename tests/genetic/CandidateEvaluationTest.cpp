#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "genetic/CandidateEvaluation.h"
#include "graph/LinkVector.h"
#include "support/Errors.h"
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

using testing::Complete;
using testing::Cycle;
using testing::FromLinks;
using testing::Path;

// Another process as a check sees it: the job's bytes answered by AnswerCandidateCheck, as a
// serving rank answers them.
struct AnsweringRemote : RemoteWorkers {
  int calls = 0;
  void Open(int, std::size_t) override {}
  int Slots() const override { return 1; }
  std::string Call(const std::string& job) override {
    ++calls;
    return OpenAnswer(AnswerJob(AnswerCandidateCheck, job));
  }
};

// The check made on another process: its job is sent while the only local place is held.
bool CheckElsewhere(const CandidateEvaluation& how, const Graph& g, long double& R, double x,
                    bool& byBound) {
  AnsweringRemote remote;
  JobPlaces places(1, &remote);
  CandidateEvaluation there = how;
  there.Places = &places;
  bool reached = false;
  places.Run([] { return std::string(); },
             [&] {
               reached = CheckCandidate(there, g, R, x, &byBound);
               return std::string();
             });
  EXPECT_EQ(remote.calls, 1);
  return reached;
}

TEST(CandidateCheckJob, AnotherProcessGivesTheSameVerdictAndBits) {
  struct Case {
    const char* name;
    Graph g;
    double x;
    RelMethod method;
    bool reached;
    long double R;  // by hand; 0 where the check does not reach x
  };
  // Cycle of 4 at p = 0.9: all up or one down, 0.9^4 + 4 * 0.9^3 * 0.1 = 0.9477. A path of
  // 200 nodes at p = 0.01 works only with its 199 links up: 1e-398, below the range of double.
  // Two links in parallel merged into one keep 1 - R = 1e-6 * 1e-6 in Q.
  const Graph merged = [] {
    Graph g = FromLinks(2, {{1, 2}}, 1 - 1e-12);
    g.Q = {1e-12, 1e-12};
    return g;
  }();
  const Case cases[] = {
      {"cycle, exact", Cycle(4, 0.9), 0, RelMethod::Factoring, true, 0.9477L},
      {"cycle, reached", Cycle(4, 0.9), 0.9, RelMethod::Auto, true, 0.9477L},
      {"cycle, missed", Cycle(4, 0.9), 0.95, RelMethod::Frontier, false, 0},
      {"long path", Path(200, 0.01), 0, RelMethod::Auto, true, std::pow(0.01L, 199)},
      {"disconnected", FromLinks(4, {{1, 2}, {3, 4}}), 0.5, RelMethod::Auto, false, 0},
      {"merged links", merged, 0.5, RelMethod::Auto, true, 1 - 1e-12L},
  };
  for (const Case& c : cases) {
    for (const bool bounds : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bounds ? ", with bounds" : ""));
      CandidateEvaluation how;
      how.Method = c.method;
      how.UseBounds = bounds;
      long double here = -1, there = -2;
      bool hereByBound = false, thereByBound = true;
      const bool reachedHere = CheckCandidate(how, c.g, here, c.x, &hereByBound);
      const bool reachedThere = CheckElsewhere(how, c.g, there, c.x, thereByBound);
      EXPECT_EQ(reachedThere, c.reached);
      EXPECT_EQ(reachedThere, reachedHere);
      EXPECT_EQ(thereByBound, hereByBound);
      EXPECT_EQ(std::memcmp(&here, &there, 10), 0) << static_cast<double>(there);
      if (c.R == 0) {
        EXPECT_EQ(there, 0);
      } else {
        EXPECT_NEAR(static_cast<double>(there / c.R), 1, 1e-12);
      }
    }
  }
}

TEST(CandidateCheckJob, ARefusalOnAnotherProcessIsTheSameRefusal) {
  CandidateEvaluation how;
  how.Method = RelMethod::Subsets;  // 3^(n-1) subsets: a large network is refused
  const Graph big = Complete(40);
  long double R = 0;
  bool byBound = false;
  std::string here, there;
  try {
    CheckCandidate(how, big, R, 0);
  } catch (const RangeError& e) {
    here = e.what();
  }
  try {
    CheckElsewhere(how, big, R, 0, byBound);
  } catch (const RangeError& e) {
    there = e.what();
  }
  EXPECT_FALSE(here.empty()) << "the subsets method took K(40)";
  EXPECT_EQ(there, here);
}

TEST(CandidateCheckJob, BytesThatAreNoCheckAreRefused) {
  CandidateEvaluation how;
  const std::string job = CandidateCheckJob(how, Cycle(4), 0);
  EXPECT_THROW(AnswerCandidateCheck(job.substr(0, job.size() - 1)), IoError);
  EXPECT_THROW(AnswerCandidateCheck(job + "x"), IoError);
  EXPECT_THROW(AnswerCandidateCheck("R" + job.substr(1)), IoError);
  std::string unknownMethod = job;
  unknownMethod[1] = 99;
  EXPECT_THROW(AnswerCandidateCheck(unknownMethod), IoError);
}

}  // namespace
}  // namespace netrel
