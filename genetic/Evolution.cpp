#include "genetic/Evolution.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "generate/GenerateKGraphUnit.h"
#include "genetic/Operators.h"
#include "genetic/Population.h"
#include "genetic/Tournament.h"
#include "graph/Connectivity.h"
#include "support/Clock.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

// Operation columns are 16-bit: a run may log at most this many crossovers and mutations.
constexpr long long kMaxOperations = 65535;

void ThrowIfStopped(EvolutionObserver* observer) {
  if (observer && observer->StopRequested()) throw RunStopped();
  PollStop();
}

OperationRecord Record(const RunState& state, const char* prefix) {
  OperationRecord record;
  record.Column = state.OpCount;
  record.Header = prefix + std::to_string(state.OpCount);
  record.Verdict = state.Verdict;
  record.Edges = state.LinkCount;
  record.Rel = state.LastRel;
  record.TimeOrig = state.TimeOrig;
  record.TimeCumul = state.TimeCumul;
  return record;
}

void Tally(RunState& state) {
  if (state.Verdict == kConstraintCut) ++state.DCutCount;
  if (state.Verdict == kReliabilityCut) ++state.RCutCount;
  if (state.Verdict == kApproved) ++state.ApprovedCount;
}

void Report(EvolutionObserver* observer, RunState& state, const char* prefix) {
  if (observer) observer->OnOperation(Record(state, prefix));
  Tally(state);
}

GenerationStats Stats(std::uint16_t generation, const massiv2& fitness) {
  GenerationStats stats;
  stats.Generation = generation;
  stats.Best = *std::max_element(fitness.begin(), fitness.end());
  stats.Worst = *std::min_element(fitness.begin(), fitness.end());
  double sum = 0;
  for (double f : fitness) sum += f;
  stats.Mean = sum / static_cast<double>(fitness.size());
  return stats;
}

// A fresh initial population with its exact reliabilities and diameters.
PopPrDiam BuildInitialPopulation(RunState& state, WorkerPool& pool, EvolutionObserver* observer,
                                 const CandidateEvaluation& how) {
  PopPrDiam p;
  PopulationProgress progress;
  progress.Size = state.PopSize;
  const auto checkpoint = [&](std::uint16_t built, std::uint32_t tries) {
    ThrowIfStopped(observer);
    const bool found = built != progress.Built;
    progress.Built = built;
    progress.Tries = tries;
    if (observer && (found || tries % 256 == 0)) observer->OnPopulationProgress(progress);
  };
  const double start = Now();
  InitPopulation(state.VertexCount, state.EdgeCount, state.PopSize, state.MaxDiam, state.LinkBudget,
                 p.Pop, state.Rng, checkpoint, state.LinkP);
  state.SequentialTime += Now() - start;
  progress.Built = state.PopSize;
  const auto evaluated = [&](std::uint16_t count) {
    ThrowIfStopped(observer);
    progress.Evaluated = count;
    if (observer) observer->OnPopulationProgress(progress);
  };
  PopulationRel(p.Pop, p.Pr, pool, evaluated, how);
  p.Diam.resize(p.Pop.size());
  for (std::size_t i = 0; i < p.Pop.size(); ++i) p.Diam[i] = Diameter(p.Pop[i].Gr);
  return p;
}

void ZeroAccumulators(RunState& state) {
  state.Time1 = state.Time2 = 0;
  state.TimeM1 = state.TimeM2 = 0;
  state.TimeC1 = state.TimeC2 = 0;
}

// What a slot of a generation draws from the generator, in the order a run draws it. The
// draws depend only on the population at the start of the generation, never on an outcome.
struct SlotDraws {
  std::uint16_t A = 0, B = 0;
  CrossoverDraws cross;
  MutationDraws mutation;
};

// What evaluating a slot gives. An operator's error is kept for the slot's turn, so the run
// ends where a run on one thread would.
struct SlotOutcome {
  CrossoverResult cross;
  MutationResult mutation;
  std::exception_ptr crossError, mutationError;
};

std::vector<SlotDraws> DrawGeneration(RunState& state) {
  std::vector<SlotDraws> draws(state.PopSize);
  for (SlotDraws& d : draws) {
    Tournament(state.TourSize, d.A, d.B, state.CurPop.Pr, state.Rng);
    const std::size_t genes = state.CurPop.Pop[d.A].Links.size();
    d.cross = DrawCrossover(genes, state.Rng);
    d.mutation = DrawMutation(genes, state.MutProb, state.Rng);
  }
  return draws;
}

// Crossover and mutation of one slot; reads the current population and the limits only.
void EvaluateSlot(const SlotDraws& d, const PopPrDiam& current, std::uint16_t maxDiam,
                  double linkBudget, const CandidateEvaluation& how, SlotOutcome& out) {
  try {
    out.cross = EvaluateCrossover(d.A, d.B, maxDiam, linkBudget, current, d.cross, how);
  } catch (...) {
    out.crossError = std::current_exception();
    return;
  }
  try {
    out.mutation = EvaluateMutation(out.cross.Child, out.cross.Rel, out.cross.Diam, maxDiam,
                                    linkBudget, d.mutation, how);
  } catch (...) {
    out.mutationError = std::current_exception();
  }
}

// The effects of slot j on the run state, in the order of the operators.
void ApplySlot(std::uint16_t j, SlotOutcome& outcome, RunState& state,
               EvolutionObserver* observer) {
  long double Rel = 0;
  std::uint16_t Diam = 0;
  ThrowIfStopped(observer);
  StartOperation(state);
  if (outcome.crossError) std::rethrow_exception(outcome.crossError);
  ApplyCrossover(std::move(outcome.cross), state.Child, Rel, Diam, state);
  Report(observer, state, "cr");
  ThrowIfStopped(observer);
  StartOperation(state);
  if (outcome.mutationError) std::rethrow_exception(outcome.mutationError);
  ApplyMutation(std::move(outcome.mutation), state.Child, Rel, Diam, state);
  Report(observer, state, "mut");
  state.NextPop.Pop[j] = state.Child;
  state.NextPop.Pr[j] = static_cast<double>(Rel);
  state.NextPop.Diam[j] = Diam;
  if (observer) observer->OnChild(j, state.NextPop.Pr[j]);
}

// One generation: every slot of NextPop from two parents of CurPop by crossover and mutation.
// The slots are evaluated on the pool's threads and applied in slot order.
void RunGeneration(RunState& state, EvolutionObserver* observer, WorkerPool& pool,
                   const CandidateEvaluation& how) {
  const double start = Now();
  const std::vector<SlotDraws> draws = DrawGeneration(state);
  state.SequentialTime += Now() - start;
  std::vector<SlotOutcome> outcomes(draws.size());
  const PopPrDiam& current = state.CurPop;
  const std::uint16_t maxDiam = state.MaxDiam;
  const double linkBudget = state.LinkBudget;
  pool.Run(
      draws.size(),
      [&](std::size_t j) {
        EvaluateSlot(draws[j], current, maxDiam, linkBudget, how, outcomes[j]);
      },
      [&](std::size_t j) {
        ApplySlot(static_cast<std::uint16_t>(j), outcomes[j], state, observer);
        outcomes[j] = SlotOutcome();  // its networks are no longer needed
      });
}

}  // namespace

void CheckPopulationParameters(const RunState& state) {
  CheckDiameterNodes(state.VertexCount);
  CheckRandomGraphRequest(state.VertexCount, state.EdgeCount);
  if (state.PopSize < 2) {
    throw RangeError("Size of Population: " + std::to_string(state.PopSize) +
                     " is outside 2..65535: tournament selection needs at least 2 individuals");
  }
  CheckBudgetReachable(state.EdgeCount, state.LinkBudget);
  if (state.Threads < 0) {
    throw RangeError("Threads: " + std::to_string(state.Threads) +
                     " is below 0 (0 takes one thread per core)");
  }
}

void CheckRunParameters(const RunState& state) {
  CheckPopulationParameters(state);
  if (state.TourSize == 0) {
    throw RangeError("Tournament: 0 is outside 1..65535: a tournament draws at least once");
  }
  const long long generations = std::max<long long>(state.IterCount, 1);
  const long long operations = 2 * state.PopSize * generations;
  if (operations > kMaxOperations) {
    throw RangeError("Size of Population, Iterations: " + std::to_string(state.PopSize) +
                     " individuals over " + std::to_string(generations) + " generations make " +
                     std::to_string(operations) + " operations, more than the " +
                     std::to_string(kMaxOperations) + " a run can log");
  }
}

void GeneratePopulation(RunState& state, EvolutionObserver* observer) {
  CheckPopulationParameters(state);
  state.RunStart = Now();
  WorkerPool pool(std::min<int>(ResolveThreads(state.Threads), state.PopSize));
  PopPrDiam built = BuildInitialPopulation(state, pool, observer, HowOf(state));
  state.CurPop = std::move(built);
  if (observer) observer->OnInitialPopulation(state.CurPop);
}

void RunEvolution(RunState& state, EvolutionObserver* observer) {
  CheckRunParameters(state);
  Reseed(state.Rng);
  state.RunStart = Now();
  ZeroAccumulators(state);
  state.OpCount = 0;
  state.Evaluations = state.Remembered = 0;
  state.SequentialTime = 0;

  // Without comparing methods, every network the run evaluates is remembered by link vector.
  CandidateEvaluation how = HowOf(state);
  const std::size_t genes =
      static_cast<std::size_t>(state.VertexCount) * (state.VertexCount - 1) / 2;
  ReliabilityMemo memo(MemoEntriesFor(genes));
  if (!state.Compare) how.Memo = &memo;

  WorkerPool pool(std::min<int>(ResolveThreads(state.Threads), state.PopSize));
  PopPrDiam initial = BuildInitialPopulation(state, pool, observer, how);
  state.CurPop = std::move(initial);
  if (observer) {
    observer->OnInitialPopulation(state.CurPop);
    observer->OnGeneration(Stats(0, state.CurPop.Pr));
  }
  state.NextPop.Pop.resize(state.PopSize);
  state.NextPop.Pr.resize(state.PopSize);
  state.NextPop.Diam.resize(state.PopSize);
  state.LinkCount = 0;
  state.LastRel = 0;
  state.DCutCount = state.RCutCount = state.ApprovedCount = 0;

  std::uint16_t generation = 0;
  do {  // at least one generation, also for IterCount 0
    RunGeneration(state, observer, pool, how);
    const double start = Now();
    state.CurPop = state.NextPop;
    state.SequentialTime += Now() - start;
    ++generation;
    if (observer) observer->OnGeneration(Stats(generation, state.CurPop.Pr));
  } while (generation < state.IterCount);
  state.RunTime = Now() - state.RunStart;
}

}  // namespace netrel
