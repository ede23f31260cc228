// The factoring of networks of at most eight nodes on a table of links (bit masks of
// neighbours, reliabilities and failure probabilities by pair, the run order as short lists),
// where most factoring steps happen: contraction, deletion, series reduction and the
// connectivity test are a few operations on masks, and the closed forms read their cells
// straight from the table. Not part of the public interface.
#pragma once

#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <cstdint>

#include "reliability/internal/FactoringNet.h"

namespace netrel::factoring {

// The most nodes that a table holds.
constexpr int kTableNodes = 8;

// A closed branch: its reliability r and its failure probability e, each accurate.
struct Closed {
  double r = 1;
  Real e = 0;
};

// The probability masses of one check, shared by every step of its factoring tree.
struct Masses {
  double t = 0;             // the required value of the network factored
  Real bound = 1.0L;        // 1 minus the mass lost so far: an upper bound of the reliability
  Real connected = 0.0L;    // mass of the closed branches that connect
  Real lost = 0.0L;         // mass lost, summed apart from the bound
  bool stop = false;        // the bound has fallen below t
  std::uint64_t steps = 0;  // factoring steps so far

  // Mass known to fail leaves the bound.
  void Lose(Real mass) {
    bound = bound - mass;
    lost = lost + mass;
  }
  // A branch closed by a closed form: its failure mass leaves the bound, and the check stops
  // once the bound has fallen below the threshold by more than its rounding error, so that a
  // stop never contradicts the value the check would reach. The closed forms store their terms
  // as 64-bit values, so a closed branch errs by a few units of 2^-53 of its weight, and the
  // weights of all branches add up to at most 1; every subtraction from the bound, which is at
  // most 1, errs by at most 2^-65 more, and a step makes at most three of them.
  void Close(const Closed& closed, Real weight) {
    Lose(closed.e * weight);
    connected = connected + closed.r * weight;
    const Real margin = 0x1p-47L + static_cast<Real>(steps) * 0x1p-62L;
    if (!(bound + margin >= t)) stop = true;
  }
};

// The whole subtree of g, a series-reduced network of at most eight nodes reached with the
// given weight: closed at once below six nodes, else factored on a table.
void FactorSmall(const Net& g, Scratch& s, Real weight, Masses& m);

}  // namespace netrel::factoring
