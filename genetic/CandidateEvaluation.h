#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"
#include "support/RemoteWork.h"

namespace netrel {

// The exact reliabilities of the networks a run has evaluated, by link vector. The same link
// vector always decodes to the same network and the evaluation gives the same bits, so a value
// taken from here is the one a new evaluation would give: results do not depend on what the
// table holds, only the time does. Safe to use from several threads. Holds at most
// maxEntries vectors; once full it keeps what it has and takes no more.
class ReliabilityMemo {
 public:
  explicit ReliabilityMemo(std::size_t maxEntries);

  bool Find(const massiv2& links, long double& R);
  void Store(const massiv2& links, long double R);

  std::size_t Size() const;
  std::uint64_t Hits() const { return hits_.load(); }

 private:
  struct Hash {
    std::size_t operator()(const massiv2& links) const;
  };
  mutable std::mutex mutex_;
  std::unordered_map<massiv2, long double, Hash> values_;
  std::size_t maxEntries_;
  std::atomic<std::uint64_t> hits_{0};
};

// Entries for about 64 MiB with link vectors of the given length.
std::size_t MemoEntriesFor(std::size_t genes);

// How the genetic operators evaluate a candidate.
//   Compare on: two evaluations, each timed: the cumulative one against the value to beat,
//     which decides acceptance, and the exact one, which the log shows.
//   Compare off: one evaluation, the cumulative one, whose value is exact when it passes (the
//     same bits as the exact evaluation); a network in the memo takes its value from there.
//     The verdicts, populations and reliabilities are those of the compared run; the log shows
//     no time or reliability that was not computed.
// Method: factoring evaluates the whole network as the workbench always has; frontier and auto
// evaluate block by block (auto choosing per block), as EvaluateNetwork does.
struct CandidateEvaluation {
  bool Compare = true;
  RelMethod Method = RelMethod::Factoring;
  double LinkP = 0.5;               // reliability of a link that a mutation adds
  ReliabilityMemo* Memo = nullptr;  // used only with Compare off
  // A check against a value to beat first takes the network's certified bounds: an upper bound
  // on R below the value rejects the candidate without the exact check (the verdict it would
  // give). Verdicts, populations and logged values are the same either way.
  bool UseBounds = true;
  // Where the checks run when other processes help (an MPI run): here while a local place is
  // free, else on another process, which answers with the same bits. nullptr: here.
  JobPlaces* Places = nullptr;
};

// The reliability check of a candidate under how.Method: true when the network reaches x, R
// then being its reliability. *rejectedByBound, when given, says whether the bounds alone
// rejected it (no exact check made).
bool CheckCandidate(const CandidateEvaluation& how, const Graph& g, long double& R, double x,
                    bool* rejectedByBound = nullptr);

// A check as a job for another process (JobKind::CandidateCheck): the method, whether bounds
// may reject, the value to beat and the network, every number with its bits.
std::string CandidateCheckJob(const CandidateEvaluation& how, const Graph& g, double x);
// The answer of another process to such a job: CheckCandidate made there, its verdict, R and
// whether the bounds alone rejected. IoError for bytes that are no such job.
std::string AnswerCandidateCheck(std::string_view job);

// A cheap guess of how long evaluating g takes, for starting the slowest evaluations first:
// the links left once pendant nodes are removed and the nodes of degree 2 are folded into
// their chains (each fold removes one link), the part of the network whose states every
// method has to resolve. Linear in the size of g; only the order of the guesses matters.
double PredictedCost(const Graph& g);

}  // namespace netrel
