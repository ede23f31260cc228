#include "reliability/Polynomial.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graph/Connectivity.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/TerminalSweep.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// x >= 0 as a long double: its top 64 bits, exact below 2^64, within 2^-64 relative above.
long double ToLongDouble(const mpz_class& x) {
  const std::size_t bits = mpz_sizeinbase(x.get_mpz_t(), 2);
  const mp_bitcnt_t shift = bits > 64 ? bits - 64 : 0;
  mpz_class top;
  mpz_tdiv_q_2exp(top.get_mpz_t(), x.get_mpz_t(), shift);
  static_assert(sizeof(unsigned long) == 8, "64-bit words");
  return std::ldexp(static_cast<long double>(mpz_get_ui(top.get_mpz_t())), static_cast<int>(shift));
}

// The way SpanningPolynomial takes G, chosen once: the answer without a sweep, the frontier's
// counts along a plan, or the node sweep.
struct Route {
  enum class Way { Direct, Frontier, Nodes } way = Way::Direct;
  FrontierPlan plan;  // for the frontier's counts
};

Route RouteOf(const Graph& G) {
  Route route;
  if (NodeCount(G) < 2 || !IsConnected(G)) return route;
  // Only a frontier the counts take is of use.
  route.plan = PlanFrontier(G, kMaxWordWidth);
  route.way = route.plan.width <= kMaxWordWidth ? Route::Way::Frontier : Route::Way::Nodes;
  return route;
}

// Why the route is beyond reach; empty when it is not.
std::string OutOfReach(const Graph& G, const Route& route, PolynomialReach reach) {
  char text[200];
  if (route.way == Route::Way::Direct) return {};
  if (route.way == Route::Way::Frontier) {
    const FrontierPlan& plan = route.plan;
    if (reach == PolynomialReach::Window) {
      if (plan.predictedWork <= kPolynomialReachWork) return {};
      std::snprintf(text, sizeof text,
                    "its sweep keeps %d nodes open at once and is predicted to process %.3g "
                    "states (at most %.3g are within reach)",
                    plan.width, plan.predictedWork, kPolynomialReachWork);
      return text;
    }
    const CountsPrediction cost = PredictCounts(NodeCount(G), plan);
    if (cost.states > kCommandPolynomialReachStates) {
      std::snprintf(text, sizeof text,
                    "its sweep keeps %d nodes open at once and is predicted to process %.3g "
                    "states (at most %.3g are within reach)",
                    plan.width, cost.states, kCommandPolynomialReachStates);
      return text;
    }
    if (cost.words > kCommandPolynomialReachWords) {
      std::snprintf(text, sizeof text,
                    "its sweep keeps %d nodes open at once, and its states are predicted to "
                    "carry %.3g words of counts through the links (at most %.3g are within "
                    "reach)",
                    plan.width, cost.words, kCommandPolynomialReachWords);
      return text;
    }
    return {};
  }
  const int most =
      reach == PolynomialReach::Window ? kPolynomialReachWidth : kCommandPolynomialReachWidth;
  const int width = SpanningPolynomialWidth(G);
  if (width <= most) return {};
  return "its sweep keeps " + std::to_string(width) + " nodes open at once (at most " +
         std::to_string(most) + " are within reach)";
}

// Bytes of a string's block beyond the string itself.
std::size_t TextBytes(const std::string& text) { return text.capacity() + 1; }

ReliabilityPolynomial Sweep(const Graph& G, const Route& route) {
  ReliabilityPolynomial polynomial;
  const int n = NodeCount(G);
  polynomial.links = LinkCount(G);
  const auto m = static_cast<std::size_t>(polynomial.links);
  const std::string what = "the reliability polynomial's counts in decimal";
  if (route.way == Route::Way::Direct) {
    // No node or one: the empty set of links connects it, whatever links G lists. In pieces:
    // no set of links connects it.
    polynomial.counts.assign(m + 1, "0");
    if (n < 2) polynomial.counts[0] = "1";
    return polynomial;
  }
  polynomial.counts.reserve(m + 1);
  if (route.way == Route::Way::Frontier) {
    std::vector<std::vector<std::uint64_t>> words;
    if (FrontierSpanningCounts(G, route.plan, words, polynomial.width)) {
      std::size_t bytes = 0;
      for (const std::vector<std::uint64_t>& count : words) bytes += count.capacity() * 8 + 24;
      for (std::vector<std::uint64_t>& count : words) {
        PollStop();
        mpz_class value;
        mpz_import(value.get_mpz_t(), count.size(), -1, sizeof(std::uint64_t), 0, 0, count.data());
        polynomial.counts.push_back(value.get_str());
        bytes += TextBytes(polynomial.counts.back());
        CheckMemory(bytes, what);
        // The words go as their decimal comes.
        bytes -= count.capacity() * 8;
        std::vector<std::uint64_t>().swap(count);
      }
      return polynomial;
    }
  }
  // A frontier wider than the sweep keys: the sweep over the nodes with counts of any size.
  std::vector<mpz_class> counts = SpanningCounts(G);
  std::size_t bytes = 0;
  for (const mpz_class& count : counts) bytes += mpz_size(count.get_mpz_t()) * 8 + 32;
  for (mpz_class& count : counts) {
    PollStop();
    polynomial.counts.push_back(count.get_str());
    bytes += TextBytes(polynomial.counts.back());
    CheckMemory(bytes, what);
    count = 0;
  }
  return polynomial;
}

}  // namespace

ReliabilityPolynomial SpanningPolynomial(const Graph& G) { return Sweep(G, RouteOf(G)); }

ReliabilityPolynomial SpanningPolynomial(const Graph& G, PolynomialReach reach) {
  const Route route = RouteOf(G);
  const std::string why = OutOfReach(G, route, reach);
  if (!why.empty()) throw RangeError("the reliability polynomial is out of reach: " + why);
  return Sweep(G, route);
}

PolynomialValue EvaluatePolynomial(const ReliabilityPolynomial& polynomial, double p, double q) {
  const int m = polynomial.links;
  PolynomialValue value{0, 0};
  mpz_class choose = 1;  // C(m, k)
  for (int k = 0; k <= m; ++k) {
    PollStop();
    const mpz_class n(polynomial.counts[static_cast<std::size_t>(k)]);
    // p^k q^(m-k) in long double; 0^0 = 1.
    const long double weight =
        std::pow(static_cast<long double>(p), k) * std::pow(static_cast<long double>(q), m - k);
    value.reliability += ToLongDouble(n) * weight;
    value.unreliability += ToLongDouble(choose - n) * weight;
    choose = choose * (m - k) / (k + 1);
  }
  return value;
}

int SpanningPolynomialWidth(const Graph& G) { return SweepWidth(G); }

std::string PolynomialOutOfReach(const Graph& G, PolynomialReach reach) {
  return OutOfReach(G, RouteOf(G), reach);
}

}  // namespace netrel
