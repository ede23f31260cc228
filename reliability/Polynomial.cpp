#include "reliability/Polynomial.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graph/Connectivity.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/TerminalSweep.h"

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

}  // namespace

ReliabilityPolynomial SpanningPolynomial(const Graph& G) {
  ReliabilityPolynomial polynomial;
  polynomial.links = LinkCount(G);
  std::vector<std::vector<std::uint64_t>> words;
  if (FrontierSpanningCounts(G, words, polynomial.width)) {
    for (const std::vector<std::uint64_t>& count : words) {
      mpz_class value;
      mpz_import(value.get_mpz_t(), count.size(), -1, sizeof(std::uint64_t), 0, 0, count.data());
      polynomial.counts.push_back(value.get_str());
    }
    return polynomial;
  }
  // A frontier wider than the sweep keys, or a network in pieces or of one node: the sweep
  // over the nodes with counts of any size.
  for (const mpz_class& count : SpanningCounts(G)) polynomial.counts.push_back(count.get_str());
  return polynomial;
}

PolynomialValue EvaluatePolynomial(const ReliabilityPolynomial& polynomial, double p, double q) {
  const int m = polynomial.links;
  PolynomialValue value{0, 0};
  mpz_class choose = 1;  // C(m, k)
  for (int k = 0; k <= m; ++k) {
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

std::string PolynomialOutOfReach(const Graph& G) {
  // SpanningPolynomial's own choice: the frontier's counts where they take G, judged by the
  // states their plan predicts; otherwise the node sweep, judged by its width.
  if (NodeCount(G) >= 2 && IsConnected(G)) {
    const FrontierPlan plan = PlanFrontier(G);
    if (plan.width <= kMaxWordWidth) {
      if (plan.predictedWork <= kPolynomialReachWork) return {};
      char text[160];
      std::snprintf(text, sizeof text,
                    "its sweep keeps %d nodes open at once and is predicted to process %.3g "
                    "states (at most %.3g are within reach)",
                    plan.width, plan.predictedWork, kPolynomialReachWork);
      return text;
    }
  }
  const int width = SpanningPolynomialWidth(G);
  if (width <= kPolynomialReachWidth) return {};
  return "its sweep keeps " + std::to_string(width) + " nodes open at once (at most " +
         std::to_string(kPolynomialReachWidth) + " are within reach)";
}

}  // namespace netrel
