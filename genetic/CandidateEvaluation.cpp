#include "genetic/CandidateEvaluation.h"

#include <cstring>

#include "reliability/Evaluate.h"

namespace netrel {

ReliabilityMemo::ReliabilityMemo(std::size_t maxEntries) : maxEntries_(maxEntries) {}

std::size_t ReliabilityMemo::Hash::operator()(const massiv2& links) const {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the entries' bits
  for (const double x : links) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    h = (h ^ bits) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

bool ReliabilityMemo::Find(const massiv2& links, long double& R) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(links);
  if (it == values_.end()) return false;
  R = it->second;
  ++hits_;
  return true;
}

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
  return std::max<std::size_t>((std::size_t{64} << 20) / perEntry, 1024);
}

bool CheckCandidate(const CandidateEvaluation& how, const Graph& g, long double& R, double x) {
  const Evaluation e = Evaluate(g, DesignCheck(how.Method, x));
  R = e.reliability;
  return e.reached;
}

}  // namespace netrel
