#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "genetic/Budget.h"
#include "genetic/Evolution.h"
#include "genetic/Operators.h"
#include "genetic/Population.h"
#include "genetic/Tournament.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "support/Errors.h"
#include "support/RemoteWork.h"
#include "support/Stop.h"
#include "support/WorkerPool.h"
#include "tests/genetic/Fixtures.h"
#include "tests/support/Enumeration.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

struct Recorder : EvolutionObserver {
  std::vector<PopPrDiam> initial;
  std::vector<OperationRecord> operations;
  std::vector<std::pair<std::uint16_t, double>> children;
  std::vector<GenerationStats> generations;
  long stopAfter = -1;  // operations before a stop is requested; -1 never

  void OnInitialPopulation(const PopPrDiam& p) override { initial.push_back(p); }
  void OnOperation(const OperationRecord& op) override { operations.push_back(op); }
  void OnChild(std::uint16_t slot, double rel) override { children.push_back({slot, rel}); }
  void OnGeneration(const GenerationStats& stats) override { generations.push_back(stats); }
  bool StopRequested() override {
    return stopAfter >= 0 && static_cast<long>(operations.size()) >= stopAfter;
  }
};

// A run as these tests see it: the settings it is given and the state it leaves, under one
// name.
struct TestRun : RunSettings, RunState {
  double LinkBudget() const { return ComputeRunBudget(*this).LinkBudget; }
};

void Evolve(TestRun& run, EvolutionObserver* observer) {
  RunEvolution(CheckRunSettings(run), run, observer);
}

void Populate(TestRun& run, EvolutionObserver* observer) {
  GeneratePopulation(CheckPopulationSettings(run), run, observer);
}

// A small run: 9 nodes, 12 links, cost 20 % (E = 16), diameter 4.
TestRun SmallRun(std::uint64_t seed, std::uint16_t iterations = 4) {
  TestRun s;
  s.VertexCount = 9;
  s.EdgeCount = 12;
  s.PopSize = 8;
  s.IterCount = iterations;
  s.MaxDiam = 4;
  s.TourSize = 2;
  s.MutProb = 0.05;
  s.Cost = 20;
  s.Seed = seed;
  s.Threads = 1;
  return s;
}

using Untimed = std::tuple<std::uint16_t, std::string, std::int16_t, std::uint16_t, double>;
std::vector<Untimed> WithoutTimes(const std::vector<OperationRecord>& ops) {
  std::vector<Untimed> out;
  for (const auto& op : ops) out.emplace_back(op.Column, op.Header, op.Verdict, op.Edges, op.Rel);
  return out;
}

// The reliability of an individual by enumerating its link states, each network once: a run
// meets the same networks again and again.
long double Enumerated(const MGraph& m) {
  static std::map<massiv2, long double> known;
  const auto [at, added] = known.try_emplace(m.Links, 0.0L);
  if (added) at->second = testing::EnumeratedReliability(m.Gr);
  return at->second;
}

// Within 1e-12 relative of an independent truth.
bool SameRelative(double value, long double truth) {
  return std::fabs(value - static_cast<double>(truth)) <= 1e-12 * static_cast<double>(truth);
}

void ExpectValidPopulation(const PopPrDiam& p, const TestRun& s) {
  ASSERT_EQ(p.Pop.size(), s.PopSize);
  ASSERT_EQ(p.Pr.size(), s.PopSize);
  ASSERT_EQ(p.Diam.size(), s.PopSize);
  for (std::size_t i = 0; i < p.Pop.size(); ++i) {
    const Graph& g = p.Pop[i].Gr;
    massiv2 links;
    GraphToLinks(g, links);
    EXPECT_EQ(p.Pop[i].Links, links) << "individual " << i;
    EXPECT_TRUE(IsConnected(g)) << "individual " << i;
    EXPECT_LE(LinkCount(g), s.LinkBudget()) << "individual " << i;
    EXPECT_EQ(p.Diam[i], Diameter(g)) << "individual " << i;
    EXPECT_LE(p.Diam[i], s.MaxDiam) << "individual " << i;
    EXPECT_EQ(p.Pr[i], static_cast<double>(testing::ExactRel(g))) << "individual " << i;
    EXPECT_TRUE(SameRelative(p.Pr[i], Enumerated(p.Pop[i]))) << "individual " << i;
  }
}

TEST(RunEvolution, LogTalliesTimesAndPopulationsAgree) {
  for (std::uint16_t iterations : {0, 1, 4}) {
    TestRun s = SmallRun(11 + iterations, iterations);
    Recorder r;
    Evolve(s, &r);
    const int generations = std::max<int>(iterations, 1);
    const std::size_t operations = 2u * s.PopSize * generations;
    SCOPED_TRACE("iterations " + std::to_string(iterations));

    ASSERT_EQ(r.operations.size(), operations);
    EXPECT_EQ(s.OpCount, operations);
    int counted[3] = {0, 0, 0};
    for (std::size_t k = 0; k < operations; ++k) {
      const OperationRecord& op = r.operations[k];
      EXPECT_EQ(op.Column, k + 1);
      EXPECT_EQ(op.Header, (k % 2 == 0 ? "cr" : "mut") + std::to_string(k + 1));
      ASSERT_GE(op.Verdict, 0);
      ASSERT_LE(op.Verdict, 2);
      ++counted[op.Verdict];
      if (op.Verdict == kConstraintCut) {
        EXPECT_EQ(op.Rel, 0);
        EXPECT_EQ(op.TimeOrig, 0);
        EXPECT_EQ(op.TimeCumul, 0);
      } else {
        EXPECT_GT(op.Rel, 0);
        EXPECT_LE(op.Edges, s.LinkBudget());
      }
    }
    EXPECT_EQ(s.DCutCount, counted[0]);
    EXPECT_EQ(s.RCutCount, counted[1]);
    EXPECT_EQ(s.ApprovedCount, counted[2]);
    EXPECT_EQ(s.DCutCount + s.RCutCount + s.ApprovedCount, static_cast<int>(operations));

    EXPECT_NEAR(s.Time1, s.TimeC1 + s.TimeM1, 1e-9);
    EXPECT_NEAR(s.Time2, s.TimeC2 + s.TimeM2, 1e-9);
    double orig = 0, cumul = 0;
    for (const auto& op : r.operations) orig += op.TimeOrig, cumul += op.TimeCumul;
    EXPECT_NEAR(s.Time1, orig, 1e-9);
    EXPECT_NEAR(s.Time2, cumul, 1e-9);

    ASSERT_EQ(r.initial.size(), 1u);
    ExpectValidPopulation(r.initial[0], s);
    ExpectValidPopulation(s.CurPop, s);

    ASSERT_EQ(r.generations.size(), generations + 1u);
    for (int g = 0; g <= generations; ++g) EXPECT_EQ(r.generations[g].Generation, g);
    const auto& last = r.generations.back();
    EXPECT_EQ(last.Best, *std::max_element(s.CurPop.Pr.begin(), s.CurPop.Pr.end()));
    EXPECT_EQ(last.Worst, *std::min_element(s.CurPop.Pr.begin(), s.CurPop.Pr.end()));
    EXPECT_NEAR(last.Mean, std::accumulate(s.CurPop.Pr.begin(), s.CurPop.Pr.end(), 0.0) / s.PopSize,
                1e-15);
    EXPECT_EQ(r.generations[0].Best,
              *std::max_element(r.initial[0].Pr.begin(), r.initial[0].Pr.end()));

    ASSERT_EQ(r.children.size(), s.PopSize * static_cast<std::size_t>(generations));
    for (std::size_t k = 0; k < r.children.size(); ++k)
      EXPECT_EQ(r.children[k].first, k % s.PopSize);
    for (std::uint16_t j = 0; j < s.PopSize; ++j) {
      EXPECT_EQ(r.children[r.children.size() - s.PopSize + j].second, s.CurPop.Pr[j]);
    }
  }
}

TEST(RunEvolution, SameSeedRepeatsTheRunOperationForOperation) {
  TestRun a = SmallRun(5), b = SmallRun(5), c = SmallRun(6);
  Recorder ra, rb, rc;
  Evolve(a, &ra);
  Evolve(b, &rb);
  Evolve(c, &rc);
  EXPECT_EQ(WithoutTimes(ra.operations), WithoutTimes(rb.operations));
  EXPECT_EQ(a.CurPop.Pop, b.CurPop.Pop);
  EXPECT_EQ(a.CurPop.Pr, b.CurPop.Pr);
  EXPECT_EQ(a.CurPop.Diam, b.CurPop.Diam);
  EXPECT_EQ(a.RelThreshold, b.RelThreshold);
  EXPECT_EQ(a.SavedIndividual, b.SavedIndividual);
  EXPECT_NE(WithoutTimes(ra.operations), WithoutTimes(rc.operations));

  // A run is a function of its settings: a second run on the state of the first, whatever
  // that state's generator has drawn, repeats it.
  Recorder ra2;
  Evolve(a, &ra2);
  EXPECT_EQ(WithoutTimes(ra2.operations), WithoutTimes(ra.operations));
  EXPECT_EQ(a.CurPop.Pop, b.CurPop.Pop);
}

// A logged value that was not computed (NaN) compares equal to another such value.
std::vector<Untimed> Comparable(const std::vector<OperationRecord>& ops) {
  std::vector<Untimed> out = WithoutTimes(ops);
  for (auto& op : out) {
    if (std::isnan(std::get<4>(op))) std::get<4>(op) = -1;
  }
  return out;
}

// Two runs that must be the same operation by operation: logs, initial population, children,
// final population, the operators' last state and the tallies.
void ExpectSameRun(const TestRun& a, const Recorder& ra, const TestRun& b, const Recorder& rb) {
  EXPECT_EQ(Comparable(ra.operations), Comparable(rb.operations));
  ASSERT_EQ(ra.initial.size(), rb.initial.size());
  if (!ra.initial.empty()) {
    EXPECT_EQ(ra.initial[0].Pr, rb.initial[0].Pr);
    EXPECT_EQ(ra.initial[0].Diam, rb.initial[0].Diam);
  }
  EXPECT_EQ(ra.children, rb.children);
  EXPECT_EQ(a.CurPop.Pop, b.CurPop.Pop);
  EXPECT_EQ(a.CurPop.Pr, b.CurPop.Pr);
  EXPECT_EQ(a.CurPop.Diam, b.CurPop.Diam);
  EXPECT_EQ(a.Child, b.Child);
  EXPECT_EQ(a.RelThreshold, b.RelThreshold);
  EXPECT_EQ(a.SavedIndividual, b.SavedIndividual);
  EXPECT_EQ(a.DCutCount, b.DCutCount);
  EXPECT_EQ(a.RCutCount, b.RCutCount);
  EXPECT_EQ(a.ApprovedCount, b.ApprovedCount);
  EXPECT_EQ(a.LinkCount, b.LinkCount);
  EXPECT_EQ(std::isnan(a.LastRel), std::isnan(b.LastRel));
  if (!std::isnan(b.LastRel)) {
    EXPECT_EQ(a.LastRel, b.LastRel);
  }
}

TEST(RunEvolution, ThreadsChangeNoResult) {
  // The compared run and the design mode, whose evaluations run as separate tasks in another
  // order on every thread count; the design mode's memo is shared by the threads.
  for (bool compare : {true, false}) {
    TestRun one = SmallRun(31, 3);
    one.Compare = compare;
    one.Method = compare ? RelMethod::Factoring : RelMethod::Auto;
    Recorder r1;
    Evolve(one, &r1);
    for (int threads : {2, 3, 0}) {
      TestRun many = SmallRun(31, 3);
      many.Compare = one.Compare;
      many.Method = one.Method;
      many.Threads = threads;
      Recorder r;
      Evolve(many, &r);
      SCOPED_TRACE(std::to_string(threads) + " threads, " + (compare ? "compared" : "design"));
      ExpectSameRun(many, r, one, r1);
      EXPECT_EQ(many.Rng.reseedCount, one.Rng.reseedCount);
      EXPECT_EQ(many.ThreadBusy.size(), static_cast<std::size_t>(ResolveThreads(threads)));
    }
  }
}

// Other processes as a run sees them: each job goes through its bytes to a thread of its own
// that answers it as a serving rank does, outside the caller's stop signal; several calls are
// under way at once from the pool's threads.
struct ThreadRemote : RemoteWorkers {
  int slots = 0;
  std::atomic<int> calls{0};
  std::size_t memoryLimit = 0;
  void Open(int threads, std::size_t memory) override {
    slots = 3 + threads;
    memoryLimit = memory;
  }
  int Slots() const override { return slots; }
  std::string Call(const std::string& job) override {
    ++calls;
    std::string answer;
    std::thread([&] { answer = AnswerJob(AnswerCandidateCheck, job); }).join();
    return OpenAnswer(answer);
  }
};

// Networks of 16 nodes and about 30 links: checks long enough to overlap, so that some go to
// the other processes.
TestRun LargerRun(bool compare) {
  TestRun s = SmallRun(31, 2);
  s.VertexCount = 16;
  s.EdgeCount = 30;
  s.MaxDiam = 5;
  s.Compare = compare;
  s.Method = compare ? RelMethod::Factoring : RelMethod::Auto;
  return s;
}

TEST(RunEvolution, OtherProcessesChangeNoResult) {
  for (bool compare : {true, false}) {
    TestRun one = LargerRun(compare);
    Recorder r1;
    Evolve(one, &r1);
    TestRun many = LargerRun(compare);
    ThreadRemote remote;
    Recorder r;
    RunEvolution(CheckRunSettings(many), many, &r, &remote);
    SCOPED_TRACE(compare ? "compared" : "design");
    ExpectSameRun(many, r, one, r1);
    EXPECT_GT(remote.calls.load(), 0) << "no check went to the other processes";
    EXPECT_EQ(remote.memoryLimit, MemoryLimit());
    // One thread here and one per remote slot.
    EXPECT_EQ(many.ThreadBusy.size(), static_cast<std::size_t>(1 + remote.slots));
  }
}

// The bounds only spare exact checks: with them and without, every seed gives the same log,
// populations and tallies, in the compared run and in the design mode, and each candidate the
// bounds rejected is one evaluation fewer.
TEST(RunEvolution, BoundsChangeNoResultOnlyTheEvaluationsMade) {
  // Links at 0.5 (loose bounds on R, few rejections) and at 0.9 (where most are rejected).
  std::uint64_t rejected[2] = {0, 0};
  for (bool compare : {true, false}) {
    for (std::uint64_t seed : {3u, 17u, 30u, 44u}) {
      const int high = seed % 2 == 0 ? 1 : 0;
      TestRun with = SmallRun(seed, 6), without = SmallRun(seed, 6);
      with.LinkP = without.LinkP = high ? 0.9 : 0.5;
      with.Compare = without.Compare = compare;
      with.Method = without.Method = compare ? RelMethod::Factoring : RelMethod::Auto;
      without.UseBounds = false;
      Recorder rw, ro;
      Evolve(with, &rw);
      Evolve(without, &ro);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", p " + std::to_string(with.LinkP) +
                   (compare ? ", compared" : ", design"));
      ExpectSameRun(with, rw, without, ro);
      EXPECT_EQ(with.Remembered, without.Remembered);
      EXPECT_EQ(without.RejectedByBound, 0u);
      EXPECT_LE(with.RejectedByBound, with.RCutCount);
      EXPECT_EQ(with.Evaluations + with.RejectedByBound, without.Evaluations);
      rejected[high] += with.RejectedByBound;
    }
  }
  EXPECT_GT(rejected[0], 0u) << "no candidate was rejected by its bounds at p 0.5";
  EXPECT_GT(rejected[1], 0u) << "no candidate was rejected by its bounds at p 0.9";
}

// Watches a run from inside: at every operation and every filled slot it keeps what the run
// state then holds (the individual the operator delivered, the current population), so the
// log can be checked against the networks themselves.
struct Auditor : EvolutionObserver {
  struct Operation {
    OperationRecord record;
    MGraph child;          // state.Child after the operator
    double threshold = 0;  // state.RelThreshold after the operator
    massiv2 current;       // fitness of the population the parents come from
    std::vector<massiv2> currentLinks;
    bool saved = false;
    massiv2 savedLinks;
  };
  struct Slot {
    std::uint16_t slot = 0;
    double rel = 0;
    MGraph individual;  // NextPop.Pop[slot]
    double pr = 0;      // NextPop.Pr[slot]
    std::uint16_t diam = 0;
  };
  const RunState* state = nullptr;
  std::vector<Operation> operations;
  std::vector<Slot> slots;
  std::vector<GenerationStats> generations;

  void OnOperation(const OperationRecord& op) override {
    Operation o{op, state->Child, state->RelThreshold, state->CurPop.Pr, {}, false, {}};
    for (const MGraph& m : state->CurPop.Pop) o.currentLinks.push_back(m.Links);
    o.saved = state->HasSavedIndividual;
    o.savedLinks = state->SavedIndividual.Links;
    operations.push_back(std::move(o));
  }
  void OnChild(std::uint16_t slot, double rel) override {
    slots.push_back(
        {slot, rel, state->NextPop.Pop[slot], state->NextPop.Pr[slot], state->NextPop.Diam[slot]});
  }
  void OnGeneration(const GenerationStats& stats) override { generations.push_back(stats); }
};

// Checks the network of an individual: connected, within the budget and the diameter limit.
void ExpectFeasible(const MGraph& m, const TestRun& s, const std::string& where) {
  massiv2 links;
  GraphToLinks(m.Gr, links);
  EXPECT_EQ(links, m.Links) << where << ": network and link vector differ";
  EXPECT_TRUE(IsConnected(m.Gr)) << where;
  EXPECT_LE(LinkCount(m.Gr), s.LinkBudget()) << where;
  EXPECT_LE(Diameter(m.Gr), s.MaxDiam) << where;
}

// What the operators promise, checked on every operation of whole runs, each reliability
// against an enumeration of the network's link states:
// - a crossover delivers an approved child at least as reliable as the better parent (whose
//   fitness becomes RelThreshold), or else the better parent itself, an individual of the
//   current population; the log holds the delivered individual's reliability (0 after a cut);
// - an approved mutant replaces the child and its reliability is logged; a rejected mutant
//   leaves the child as it was, logging the mutant's lower reliability; a mutant that breaks a
//   limit logs 0 and keeps the child as the saved individual;
// - every slot of the next population is the child after both, feasible, with its exact
//   reliability and diameter, never below the worst of the current population, so the worst
//   of a generation never falls.
TEST(RunEvolution, EveryOperationKeepsThePromisesOfItsOperator) {
  for (std::uint64_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestRun s = SmallRun(seed, 4);
    s.MutProb = 0.08;  // mutants of every verdict
    Auditor a;
    a.state = &s;
    Evolve(s, &a);
    ASSERT_EQ(a.operations.size(), 2u * s.PopSize * 4);
    ASSERT_EQ(a.slots.size(), s.PopSize * 4u);
    int verdicts[2][3] = {};
    for (std::size_t k = 0; k < a.slots.size(); ++k) {
      const Auditor::Operation& cross = a.operations[2 * k];
      const Auditor::Operation& mut = a.operations[2 * k + 1];
      const Auditor::Slot& slot = a.slots[k];
      const std::string where = "slot " + std::to_string(k);
      ++verdicts[0][cross.record.Verdict];
      ++verdicts[1][mut.record.Verdict];

      const long double delivered = Enumerated(cross.child);
      const auto isCurrent = [&](const MGraph& m) {
        return std::find(cross.currentLinks.begin(), cross.currentLinks.end(), m.Links) !=
               cross.currentLinks.end();
      };
      ExpectFeasible(cross.child, s, where + ", crossover");
      if (cross.record.Verdict == kApproved) {
        EXPECT_TRUE(SameRelative(cross.record.Rel, delivered)) << where;
        EXPECT_EQ(cross.record.Edges, LinkCount(cross.child.Gr)) << where;
        EXPECT_NE(std::find(cross.current.begin(), cross.current.end(), cross.threshold),
                  cross.current.end())
            << where << ": RelThreshold is no parent's fitness";
        EXPECT_GE(delivered, cross.threshold * (1 - 1e-12)) << where;
      } else {
        EXPECT_TRUE(isCurrent(cross.child)) << where << ": a cut delivers a parent";
        if (cross.record.Verdict == kReliabilityCut) {
          EXPECT_TRUE(SameRelative(cross.record.Rel, delivered)) << where;
        } else {
          EXPECT_EQ(cross.record.Rel, 0) << where;
        }
      }

      const long double final = Enumerated(mut.child);
      ExpectFeasible(mut.child, s, where + ", mutation");
      if (mut.record.Verdict == kApproved) {
        EXPECT_TRUE(SameRelative(mut.record.Rel, final)) << where;
        EXPECT_EQ(mut.record.Edges, LinkCount(mut.child.Gr)) << where;
        EXPECT_GE(final, delivered * (1 - 1e-12)) << where;
      } else {
        EXPECT_EQ(mut.child.Links, cross.child.Links) << where << ": a rejected mutant stayed";
        if (mut.record.Verdict == kReliabilityCut) {
          EXPECT_GT(mut.record.Rel, 0) << where;
          EXPECT_LT(mut.record.Rel, static_cast<double>(delivered) * (1 + 1e-12)) << where;
        } else {
          EXPECT_EQ(mut.record.Rel, 0) << where;
          EXPECT_TRUE(mut.saved) << where;
          EXPECT_EQ(mut.savedLinks, mut.child.Links) << where;
        }
      }

      EXPECT_EQ(slot.slot, k % s.PopSize) << where;
      EXPECT_EQ(slot.individual.Links, mut.child.Links) << where;
      EXPECT_EQ(slot.rel, slot.pr) << where;
      EXPECT_TRUE(SameRelative(slot.rel, final)) << where;
      EXPECT_EQ(slot.diam, Diameter(mut.child.Gr)) << where;
      EXPECT_GE(slot.rel, *std::min_element(cross.current.begin(), cross.current.end())) << where;
    }
    // The run met every verdict of both operators, so no branch above went unchecked.
    for (int op = 0; op < 2; ++op)
      for (int verdict = 0; verdict < 3; ++verdict)
        EXPECT_GT(verdicts[op][verdict], 0) << "operator " << op << ", verdict " << verdict;
    for (std::size_t g = 1; g < a.generations.size(); ++g)
      EXPECT_GE(a.generations[g].Worst, a.generations[g - 1].Worst) << "generation " << g;
  }
}

// Runs small enough to know every outcome by hand. Links work with probability 1/2.
// - Two nodes: every network is the one link (R = 1/2). Two copies of it cross into the same
//   link, approved at 1/2; a mutation that flips nothing is approved too, and one that flips
//   every gene removes the link: a constraint cut logging 0 links and R 0.
// - Three nodes, two links per generated network: a path (R = 1/4) or, with a third link, the
//   triangle (R = 1/2: two of the three links must work, 4 of 8 states). Within a budget of 2
//   every feasible network is a path of R 1/4, so nothing is ever cut for its reliability.
//   With a budget of 3, a triangle beats every path: a logged R is 1/4 for 2 links and 1/2 for
//   3, except a crossover cut for its reliability, which logs the triangle parent it lost to.
//   (Factoring reaches the triangle's 1/2 through a series step worth 1/3, so its R may end a
//   rounding below the fitness of a triangle parent, and a triangle may lose to a triangle.)
TEST(RunEvolution, SmallRunsWhoseEveryOperationIsKnown) {
  const auto run = [](std::uint16_t n, std::uint16_t m, double cost, double mutProb,
                      std::uint64_t seed) {
    TestRun s = SmallRun(seed, 5);
    s.VertexCount = n;
    s.EdgeCount = m;
    s.PopSize = 6;
    s.MaxDiam = 2;
    s.MutProb = mutProb;
    s.Cost = cost;
    Recorder r;
    Evolve(s, &r);
    EXPECT_EQ(r.operations.size(), 60u);
    return std::make_pair(s, r);
  };
  {  // two nodes, mutation flips nothing
    const auto [s, r] = run(2, 1, 0, 0, 1);
    for (const OperationRecord& op : r.operations) {
      EXPECT_EQ(op.Verdict, kApproved) << op.Header;
      EXPECT_EQ(op.Edges, 1) << op.Header;
      EXPECT_EQ(op.Rel, 0.5) << op.Header;
    }
    EXPECT_EQ(s.ApprovedCount, 60);
    EXPECT_EQ(s.CurPop.Pr, massiv2(6, 0.5));
  }
  {  // two nodes, mutation flips every gene
    const auto [s, r] = run(2, 1, 0, 1, 2);
    for (const OperationRecord& op : r.operations) {
      const bool mutation = op.Header.rfind("mut", 0) == 0;
      EXPECT_EQ(op.Verdict, mutation ? kConstraintCut : kApproved) << op.Header;
      EXPECT_EQ(op.Edges, mutation ? 0 : 1) << op.Header;
      EXPECT_EQ(op.Rel, mutation ? 0 : 0.5) << op.Header;
    }
    EXPECT_EQ(s.DCutCount, 30);
    EXPECT_EQ(s.ApprovedCount, 30);
    EXPECT_EQ(s.CurPop.Pr, massiv2(6, 0.5));
  }
  for (std::uint64_t seed : {3u, 4u, 5u}) {  // three nodes, a budget of 2 links
    const auto [s, r] = run(3, 2, 0, 0.3, seed);
    for (const OperationRecord& op : r.operations) {
      EXPECT_NE(op.Verdict, kReliabilityCut) << op.Header;
      EXPECT_EQ(op.Rel, op.Verdict == kApproved ? 0.25 : 0) << op.Header;
      EXPECT_EQ(op.Edges == 2, op.Verdict == kApproved) << op.Header;
    }
    EXPECT_GT(s.DCutCount, 0);
    EXPECT_EQ(s.RCutCount, 0);
    EXPECT_EQ(s.CurPop.Pr, massiv2(6, 0.25));
  }
  for (std::uint64_t seed : {6u, 7u, 8u}) {  // three nodes, a budget of 3 links
    const auto [s, r] = run(3, 2, 100, 0.3, seed);
    const auto rel = [](int links) { return links == 3 ? 0.5 : 0.25; };
    int approvedTriangles = 0;
    for (const OperationRecord& op : r.operations) {
      const bool crossover = op.Header.rfind("cr", 0) == 0;
      if (op.Verdict == kConstraintCut) {
        EXPECT_EQ(op.Rel, 0) << op.Header;
        EXPECT_LE(op.Edges, 1) << op.Header << ": only fewer than 2 links break a limit";
      } else {
        ASSERT_GE(op.Edges, 2) << op.Header;
        // A crossover cut for its reliability logs the triangle parent it lost to.
        const double expected = crossover && op.Verdict == kReliabilityCut ? 0.5 : rel(op.Edges);
        EXPECT_NEAR(op.Rel, expected, 1e-15) << op.Header;
        approvedTriangles += op.Verdict == kApproved && op.Edges == 3;
      }
    }
    EXPECT_GT(approvedTriangles, 0);
    for (double pr : s.CurPop.Pr) {
      EXPECT_TRUE(std::fabs(pr - 0.25) < 1e-15 || std::fabs(pr - 0.5) < 1e-15) << pr;
    }
  }
}

TEST(RunEvolution, LimitsThatCutManyCandidatesRaiseNoError) {
  // Trees within a budget of their own links: most children fall apart. The largest diameter
  // limit must not overflow on them, and a mutation probability of 0 flips nothing.
  TestRun s = SmallRun(3, 2);
  s.EdgeCount = 8;
  s.Cost = 0;
  s.MaxDiam = 65535;
  Recorder r;
  Evolve(s, &r);
  EXPECT_GT(s.DCutCount, 0);

  TestRun z = SmallRun(4, 2);
  z.MutProb = 0;
  Recorder rz;
  Evolve(z, &rz);
  for (const auto& op : rz.operations) {
    if (op.Header.rfind("mut", 0) == 0) {
      EXPECT_NE(op.Verdict, kConstraintCut) << op.Header;
    }
  }
}

TEST(RunEvolution, RefusesImpossibleParametersBeforeAnyWork) {
  const struct {
    const char* name;
    void (*change)(TestRun&);
    const char* message;
    bool runOnly = false;  // "Generate P" runs no generation: it needs no tournament
  } cases[] = {
      {"population of one", [](TestRun& s) { s.PopSize = 1; },
       "Size of Population: 1 is outside 2..65535: tournament selection needs at least 2 "
       "individuals"},
      {"population of none", [](TestRun& s) { s.PopSize = 0; }, "Size of Population: 0"},
      {"tournament of none", [](TestRun& s) { s.TourSize = 0; }, "Tournament: 0", true},
      {"too many operations",
       [](TestRun& s) {
         s.PopSize = 300;
         s.IterCount = 200;
       },
       "Size of Population, Iterations: 300 individuals over 200 generations make 120000 "
       "operations, more than the 65535 a run can log",
       true},
      {"operations with iterations 0",
       [](TestRun& s) {
         s.PopSize = 32768;
         s.IterCount = 0;
       },
       "65536 operations", true},
      {"budget below m",
       [](TestRun& s) {
         s.VertexCount = 20;
         s.EdgeCount = 35;
         s.Cost = -10;  // E = 35 + Trunc(-10 x 155 / 100) = 20
       },
       "Cost (%): the link budget E = 20 is below the 35 links of every generated network"},
      {"too many links", [](TestRun& s) { s.EdgeCount = 200; },
       "Number of Edges: 200 is outside 8..36 for 9 nodes"},
      {"one node",
       [](TestRun& s) {
         s.VertexCount = 1;
         s.EdgeCount = 0;
       },
       "Number of Vertex: 1 is outside 2..255"},
      {"no diameter above 255 nodes",
       [](TestRun& s) {
         s.VertexCount = 256;
         s.EdgeCount = 300;
       },
       "Number of Vertex: 256 is outside 2..255"},
      {"negative threads", [](TestRun& s) { s.Threads = -1; }, "Threads: -1"},
  };
  for (const auto& c : cases) {
    for (bool run : {true, false}) {
      if (!run && c.runOnly) continue;
      TestRun s = SmallRun(1);
      s.Cost = 100;
      c.change(s);
      s.CurPop.Pr = {0.25};
      s.OpCount = 7;
      const auto reseeds = s.Rng.reseedCount;
      Recorder r;
      try {
        run ? Evolve(s, &r) : Populate(s, &r);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const RangeError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
      }
      EXPECT_EQ(s.CurPop.Pr, massiv2{0.25}) << c.name;
      EXPECT_EQ(s.OpCount, 7) << c.name;
      EXPECT_EQ(s.Rng.reseedCount, reseeds) << c.name;
      EXPECT_TRUE(r.initial.empty() && r.operations.empty()) << c.name;
    }
  }
}

TEST(RunEvolution, StopRequestEndsTheRunWhereItIs) {
  for (int threads : {1, 2}) {
    for (long stopAfter : {1L, 5L, 16L}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, stop after " + std::to_string(stopAfter));
      TestRun s = SmallRun(9, 3);
      s.Threads = threads;
      Recorder r;
      r.stopAfter = stopAfter;
      EXPECT_THROW(Evolve(s, &r), RunStopped);
      EXPECT_EQ(r.operations.size(), static_cast<std::size_t>(stopAfter));
      EXPECT_EQ(s.OpCount, stopAfter);
      EXPECT_EQ(s.DCutCount + s.RCutCount + s.ApprovedCount, stopAfter);
      ASSERT_EQ(r.initial.size(), 1u);
      // After 16 operations the first generation of 8 slots is complete.
      EXPECT_EQ(r.generations.size(), stopAfter == 16 ? 2u : 1u);
      EXPECT_EQ(s.CurPop.Pop, (stopAfter == 16 ? s.NextPop.Pop : r.initial[0].Pop));
    }
  }
}

TEST(RunEvolution, StopRequestDuringTheInitialPopulationKeepsCurPop) {
  for (bool run : {true, false}) {
    TestRun s = SmallRun(4);
    s.CurPop.Pr = {0.25};
    Recorder r;
    r.stopAfter = 0;  // asked already before the first candidate network
    EXPECT_THROW(run ? Evolve(s, &r) : Populate(s, &r), RunStopped);
    EXPECT_TRUE(r.initial.empty());
    EXPECT_EQ(s.CurPop.Pr, massiv2{0.25});
  }
}

TEST(GeneratePopulation, NeedsNoTournamentNorRoomForOperations) {
  TestRun s = SmallRun(3);
  s.TourSize = 0;
  s.IterCount = 65535;
  Populate(s, nullptr);
  ExpectValidPopulation(s.CurPop, s);
}

TEST(GeneratePopulation, FillsCurPopWithinTheLimits) {
  TestRun s = SmallRun(2);
  s.OpCount = 5;
  Recorder r;
  Populate(s, &r);
  ExpectValidPopulation(s.CurPop, s);
  ASSERT_EQ(r.initial.size(), 1u);
  EXPECT_EQ(r.initial[0].Pr, s.CurPop.Pr);
  EXPECT_EQ(s.OpCount, 5) << "building a population is no operation of a run";
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

// Counts the initial population as it goes, and asks the thread's stop signal to stop once
// a given number of networks is found.
struct ProgressRecorder : EvolutionObserver {
  std::vector<PopulationProgress> seen;
  StopSignal* signal = nullptr;
  int stopAtBuilt = -1;
  void OnPopulationProgress(const PopulationProgress& p) override {
    seen.push_back(p);
    if (p.Built == stopAtBuilt) signal->Request();
  }
};

TEST(GeneratePopulation, ReportsNetworksFoundTriesAndEvaluations) {
  TestRun s = SmallRun(3);
  ProgressRecorder recorder;
  Populate(s, &recorder);
  ASSERT_FALSE(recorder.seen.empty());
  const PopulationProgress& last = recorder.seen.back();
  EXPECT_EQ(last.Built, s.PopSize);
  EXPECT_EQ(last.Evaluated, s.PopSize);
  EXPECT_GE(last.Tries, s.PopSize);
  for (std::size_t i = 1; i < recorder.seen.size(); ++i) {
    EXPECT_GE(recorder.seen[i].Built, recorder.seen[i - 1].Built);
    EXPECT_GE(recorder.seen[i].Tries, recorder.seen[i - 1].Tries);
  }
}

TEST(GeneratePopulation, TheThreadsStopSignalEndsItInsideTheInitialPopulation) {
  for (int threads : {1, 2}) {
    TestRun s = SmallRun(4);
    s.Threads = threads;
    StopSignal signal;
    const StopScope scope(&signal);
    ProgressRecorder recorder;
    recorder.signal = &signal;
    recorder.stopAtBuilt = 3;
    EXPECT_THROW(Populate(s, &recorder), Stopped);
    EXPECT_LE(recorder.seen.back().Built, 4);
    EXPECT_TRUE(s.CurPop.Pop.empty()) << "a stopped population replaced the current one";
  }
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

// A run large enough for children equal to their parents and networks met again.
TestRun DesignRun(std::uint64_t seed, RelMethod method, bool compare, int threads) {
  TestRun s = SmallRun(seed, 8);
  s.VertexCount = 12;
  s.EdgeCount = 18;
  s.PopSize = 10;
  s.MaxDiam = 5;
  s.MutProb = 0.02;
  s.Cost = 15;
  s.Method = method;
  s.Compare = compare;
  s.Threads = threads;
  return s;
}

struct Outcome {
  std::vector<OperationRecord> operations;
  PopPrDiam final;
  std::uint64_t evaluations = 0, remembered = 0;
};

Outcome RunDesign(TestRun s) {
  Recorder r;
  Evolve(s, &r);
  return {r.operations, s.CurPop, s.Evaluations, s.Remembered};
}

TEST(DesignMode, SameVerdictsPopulationsAndReliabilitiesAsTheComparedRun) {
  for (RelMethod method : {RelMethod::Factoring, RelMethod::Frontier, RelMethod::Auto}) {
    for (std::uint64_t seed : {21u, 22u}) {
      const Outcome compared = RunDesign(DesignRun(seed, method, true, 1));
      for (int threads : {1, 2}) {
        SCOPED_TRACE(std::string(RelMethodName(method)) + ", seed " + std::to_string(seed) + ", " +
                     std::to_string(threads) + " threads");
        const Outcome design = RunDesign(DesignRun(seed, method, false, threads));
        ASSERT_EQ(design.operations.size(), compared.operations.size());
        for (std::size_t k = 0; k < design.operations.size(); ++k) {
          const OperationRecord& d = design.operations[k];
          const OperationRecord& c = compared.operations[k];
          EXPECT_EQ(d.Verdict, c.Verdict) << "operation " << k + 1;
          EXPECT_EQ(d.Edges, c.Edges) << "operation " << k + 1;
          EXPECT_EQ(d.TimeOrig, 0) << "operation " << k + 1;
          // A rejected mutant is not evaluated to the end without comparing.
          if (std::isnan(d.Rel)) {
            EXPECT_EQ(c.Verdict, kReliabilityCut) << "operation " << k + 1;
            EXPECT_EQ(c.Header.rfind("mut", 0), 0u) << "operation " << k + 1;
          } else {
            EXPECT_EQ(d.Rel, c.Rel) << "operation " << k + 1;
          }
        }
        EXPECT_EQ(design.final.Pr, compared.final.Pr);
        EXPECT_EQ(design.final.Diam, compared.final.Diam);
        for (std::size_t i = 0; i < design.final.Pop.size(); ++i) {
          EXPECT_EQ(design.final.Pop[i].Links, compared.final.Pop[i].Links) << "individual " << i;
        }
        EXPECT_LT(design.evaluations, compared.evaluations);
        EXPECT_GT(design.remembered, 0u) << "no network was met twice";
      }
    }
  }
}

TEST(DesignMode, EveryMethodAgreesWithFactoringOnTheReliabilitiesItKeeps) {
  for (RelMethod method : {RelMethod::Frontier, RelMethod::Auto}) {
    const Outcome design = RunDesign(DesignRun(23, method, false, 2));
    for (std::size_t i = 0; i < design.final.Pop.size(); ++i) {
      const long double exact = testing::ExactRel(design.final.Pop[i].Gr);
      EXPECT_NEAR(design.final.Pr[i], static_cast<double>(exact), 1e-12 * exact)
          << RelMethodName(method) << ", individual " << i;
    }
  }
}

TEST(DesignMode, LinksOfTheDesignCarryItsLinkReliability) {
  TestRun s = DesignRun(24, RelMethod::Auto, false, 1);
  s.LinkP = 0.95;
  Evolve(s, nullptr);
  for (const MGraph& m : s.CurPop.Pop) {
    for (double gene : m.Links) EXPECT_TRUE(gene == 0 || gene == 0.95) << gene;
    for (double p : m.Gr.Pr) EXPECT_EQ(p, 0.95);
  }
  EXPECT_GT(*std::min_element(s.CurPop.Pr.begin(), s.CurPop.Pr.end()), 0.5);
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

// Trees of 12 nodes within a diameter of 2: only the star, which a random tree almost never
// is, so the random draws give up and the population is built to meet the limit.
TestRun StarRun(int threads) {
  TestRun s = SmallRun(41, 1);
  s.VertexCount = 12;
  s.EdgeCount = 11;
  s.MaxDiam = 2;
  s.PopSize = 4;
  s.Cost = 0;  // E = 11
  s.Threads = threads;
  return s;
}

struct NoticeRecorder : Recorder {
  std::vector<std::string> notices;
  std::vector<PopulationProgress> progress;
  void OnNotice(const std::string& text) override { notices.push_back(text); }
  void OnPopulationProgress(const PopulationProgress& p) override { progress.push_back(p); }
};

TEST(RunEvolution, BuildsTheInitialPopulationToMeetTheDiameterWhenDrawsGiveUp) {
  TestRun one = StarRun(1);
  NoticeRecorder r1;
  Evolve(one, &r1);
  ASSERT_EQ(r1.notices.size(), 1u);
  EXPECT_THAT(r1.notices[0],
              HasSubstr("Diameter: no random network among 65535 had a hop diameter within 2; "
                        "the other 4 individuals are built to meet it"));
  EXPECT_EQ(one.Constructed, 4);
  EXPECT_EQ(r1.progress.back().Constructed, 4);
  EXPECT_EQ(r1.progress.back().Tries, 65535u);
  ASSERT_EQ(r1.initial.size(), 1u);
  // Every tree of diameter 2 is a star; the exact reliability of a tree is p^links.
  for (std::size_t i = 0; i < r1.initial[0].Pop.size(); ++i) {
    EXPECT_EQ(r1.initial[0].Diam[i], 2) << "individual " << i;
    EXPECT_EQ(LinkCount(r1.initial[0].Pop[i].Gr), 11) << "individual " << i;
    EXPECT_EQ(r1.initial[0].Pr[i], std::ldexp(1.0, -11)) << "individual " << i;
  }
  ExpectValidPopulation(one.CurPop, one);

  TestRun two = StarRun(2);
  NoticeRecorder r2;
  Evolve(two, &r2);
  EXPECT_EQ(r2.notices, r1.notices);
  EXPECT_EQ(WithoutTimes(r2.operations), WithoutTimes(r1.operations));
  EXPECT_EQ(two.CurPop.Pop, one.CurPop.Pop);
}

}  // namespace
}  // namespace netrel
