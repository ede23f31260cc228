#pragma once

// The engine's own: reached through reliability/Evaluate.h and reliability/Polynomial.h.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <gmpxx.h>

#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// A sweep over the nodes of a network in an order that keeps few nodes open (placed, with
// links still to come). Its states are the ways the open nodes are joined by the working links
// met so far, each component marked when it holds a terminal. A component that closes
// (its last open node leaves) ends its states: as a success when it holds every terminal,
// as a failure when it holds some but not all, and without effect when it holds none.

// The reliability that the terminals (node numbers, at least two, distinct) are joined by
// working links, and its complement, each the sum of the probabilities of its own states.
// Parallel links (a node's run naming the other end more than once) are swept one by one.
// Range error as soon as the states of two successive steps (their keys, values and the tables
// that hold them) would take more than the memory limit; Stopped on the stop signal, polled
// every few milliseconds of work. Cost: the links times the states, which grow with the open
// nodes (Bell numbers).
struct TerminalValue {
  long double R = 0, U = 0;
  int width = 0;  // the most nodes open at once
};
TerminalValue TerminalSweep(const Graph& G, const std::vector<int>& terminals);

// The number of connected spanning subnetworks of G with k links, for k = 0 .. links of G: the
// coefficients of the reliability polynomial R(p) = sum N_k p^k (1-p)^(m-k). Errors and cost
// as above, each state holding up to m + 1 big integers.
std::vector<mpz_class> SpanningCounts(const Graph& G);

// The most nodes the sweep keeps open at once on G, found by walking its order without any
// state. Cost: O(m log n).
int SweepWidth(const Graph& G);

}  // namespace netrel
