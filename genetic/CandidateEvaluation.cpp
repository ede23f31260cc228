/*
 * Decides whether a candidate network reaches a given reliability, and supplies the table of known
 * values and the cost guess that surround such checks. A check made here or for another process
 * ends in CheckHere; with Places set, the verdict travels as bytes that CheckCandidate decodes.
 * Writers and readers of those bytes must keep the same field order and types. The checks never
 * consult the memo themselves, so callers pair Find and Store.
 */
#include "genetic/CandidateEvaluation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "reliability/Evaluate.h"
#include "support/Errors.h"

namespace netrel {

ReliabilityMemo::ReliabilityMemo(std::size_t maxEntries) : maxEntries_(maxEntries) {}

std::size_t ReliabilityMemo::Hash::operator()(const massiv2& links) const {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the entries' bits
  for (const double x : links) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // A product carries only toward higher bits, so the shift below brings high bits back down to
    // where they affect a bucket choice.
    h = (h ^ bits) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

// On a miss R keeps its old value and no hit is counted.
bool ReliabilityMemo::Find(const massiv2& links, long double& R) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(links);
  if (it == values_.end()) return false;
  R = it->second;
  ++hits_;
  return true;
}

// A vector already present keeps its first value, since emplace does not overwrite.
void ReliabilityMemo::Store(const massiv2& links, long double R) {
  std::lock_guard lock(mutex_);
  if (values_.size() < maxEntries_) values_.emplace(links, R);
}

std::size_t ReliabilityMemo::Size() const {
  std::lock_guard lock(mutex_);
  return values_.size();
}

std::size_t MemoEntriesFor(std::size_t genes) {
  const std::size_t perEntry = genes * sizeof(double) + 64;  // the vector, the node, the value
  // With 1225 genes an entry counts 9864 bytes, giving 6803 entries. Above 8184 genes the quotient
  // drops below 1024 and the floor takes over, so the table may then outgrow 64 MiB.
  return std::max<std::size_t>((std::size_t{64} << 20) / perEntry, 1024);
}

namespace {

bool CheckHere(const CandidateEvaluation& how, const Graph& g, long double& R, double x,
               bool* rejectedByBound) {
  EvaluationRequest request = DesignCheck(how.Method, x);
  // No reliability lies below 0, so with x = 0 a bound could reject nothing.
  request.WithBounds = how.UseBounds && x > 0;
  // The quick bounds: the refined ones cost more than the exact checks they would spare.
  request.BoundsWork = BoundsEffort::Quick;
  const Evaluation e = Evaluate(g, request);
  if (rejectedByBound) *rejectedByBound = e.decidedByBounds;
  R = e.reliability;
  return e.reached;
}

std::string CheckAnswer(bool reached, bool rejectedByBound, long double R) {
  ByteWriter out;
  out.Put<std::uint8_t>(reached).Put<std::uint8_t>(rejectedByBound).Put(R);
  return out.Take();
}

}  // namespace

bool CheckCandidate(const CandidateEvaluation& how, const Graph& g, long double& R, double x,
                    bool* rejectedByBound) {
  if (!how.Places) return CheckHere(how, g, R, x, rejectedByBound);
  // The first callable writes the job for another process, the second answers it here; both
  // answers share CheckAnswer's layout, so the decoding below need not know where the check ran.
  const std::string answer = how.Places->Run([&] { return CandidateCheckJob(how, g, x); },
                                             [&] {
                                               bool byBound = false;
                                               long double r = 0;
                                               const bool reached =
                                                   CheckHere(how, g, r, x, &byBound);
                                               return CheckAnswer(reached, byBound, r);
                                             });
  ByteReader in(answer);
  const bool reached = in.Get<std::uint8_t>() != 0;
  const bool byBound = in.Get<std::uint8_t>() != 0;
  R = in.Get<long double>();
  if (rejectedByBound) *rejectedByBound = byBound;
  return reached;
}

// Only the fields of how that CheckHere reads are sent; Compare, LinkP and Memo do not affect the
// check.
std::string CandidateCheckJob(const CandidateEvaluation& how, const Graph& g, double x) {
  ByteWriter out;
  out.Put(static_cast<char>(JobKind::CandidateCheck));
  out.Put(static_cast<std::int32_t>(how.Method)).Put<std::uint8_t>(how.UseBounds).Put(x);
  out.PutVector(g.Start).PutVector(g.Adj).PutVector(g.Pr).PutVector(g.Q);
  return out.Take();
}

std::string AnswerCandidateCheck(std::string_view job) {
  ByteReader in(job);
  if (in.Get<char>() != static_cast<char>(JobKind::CandidateCheck)) {
    throw IoError("a job that is no candidate check came to the candidate check");
  }
  CandidateEvaluation how;
  const auto method = in.Get<std::int32_t>();
  // Tested before the cast, so that only values from 0 to Auto become a RelMethod.
  if (method < 0 || method > static_cast<std::int32_t>(RelMethod::Auto)) {
    throw IoError("a candidate check came with an unknown method");
  }
  how.Method = static_cast<RelMethod>(method);
  how.UseBounds = in.Get<std::uint8_t>() != 0;
  const auto x = in.Get<double>();
  Graph g;
  g.Start = in.GetVector<std::uint16_t>();
  g.Adj = in.GetVector<std::uint16_t>();
  g.Pr = in.GetVector<double>();
  g.Q = in.GetVector<double>();
  if (!in.AtEnd()) throw IoError("a candidate check came with bytes to spare");
  bool byBound = false;
  long double R = 0;
  const bool reached = CheckHere(how, g, R, x, &byBound);
  return CheckAnswer(reached, byBound, R);
}

// A four-node complete network gives 6 - 0 = 6; with one link split by a fifth node it is 7 - 1 =
// 6 again. A triangle with a tail loses the tail, then gives 3 - 3 = 0.
double PredictedCost(const Graph& g) {
  const int n = NodeCount(g);
  if (n <= 0) return 0;
  std::vector<int> degree(static_cast<std::size_t>(n));
  std::vector<int> pendant;
  for (int v = 0; v < n; ++v) {
    degree[static_cast<std::size_t>(v)] = static_cast<int>(
        g.Start[static_cast<std::size_t>(v) + 1] - g.Start[static_cast<std::size_t>(v)]);
    if (degree[static_cast<std::size_t>(v)] == 1) pendant.push_back(v);
  }
  int links = LinkCount(g);
  // Remove pendant nodes until none is left; a node losing its last but one link follows.
  while (!pendant.empty()) {
    const int v = pendant.back();
    pendant.pop_back();
    // Two nodes joined only to each other are both listed; removing the first leaves the second at
    // degree 0, and without this test their link would be subtracted twice.
    if (degree[static_cast<std::size_t>(v)] != 1) continue;
    degree[static_cast<std::size_t>(v)] = 0;
    --links;
    for (auto k = g.Start[static_cast<std::size_t>(v)];
         k < g.Start[static_cast<std::size_t>(v) + 1]; ++k) {
      // Adj numbers nodes from 1, degree from 0. Neighbours already at 0 were removed earlier and
      // are passed over, so just the one remaining neighbour loses a link.
      const auto w = static_cast<std::size_t>(g.Adj[k]) - 1;
      if (degree[w] > 0 && --degree[w] == 1) pendant.push_back(static_cast<int>(w));
    }
  }
  int folded = 0;
  for (const int d : degree) folded += d == 2;
  return static_cast<double>(std::max(links - folded, 0));
}

}  // namespace netrel
