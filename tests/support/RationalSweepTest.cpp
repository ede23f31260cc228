// The rational sweep is the truth other tests are held to: its values are exact fractions on
// networks counted by hand, and match the enumeration of every link state on random networks,
// in pieces or not, with links that always or never work and failures stated beside p.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel::testing {
namespace {

mpq_class Fraction(long numerator, long denominator) {
  mpq_class x{mpz_class(numerator), mpz_class(denominator)};
  x.canonicalize();
  return x;
}

mpq_class Power(const mpq_class& x, int k) {
  mpq_class result = 1;
  for (int i = 0; i < k; ++i) result *= x;
  return result;
}

// At p = 1/2 every state has the probability 2^-links: R is the count of the connected spanning
// subgraphs over 2^links (the counts as in the exact methods' tests). A cycle of n works when at
// most one link fails: R = p^n + n p^(n-1) q.
TEST(RationalSweep, ExactFractionsOfNetworksCountedByHand) {
  const mpq_class half(1, 2);
  const struct {
    std::string name;
    Graph g;
    mpq_class r;
  } cases[] = {
      {"no node", Graph{{0}, {}, {}}, 1},
      {"one node", Graph{{0, 0}, {}, {}}, 1},
      {"two nodes, no link", FromLinks(2, {}), 0},
      {"a node without links beside a triangle", FromLinks(4, {{1, 2}, {2, 3}, {1, 3}}), 0},
      {"two triangles", FromLinks(6, {{1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}}), 0},
      {"one link at 0.75", FromLinks(2, {{1, 2}}, 0.75), Fraction(3, 4)},
      {"tree", FromLinks(4, {{1, 2}, {2, 3}, {2, 4}}, {0.5, 0.25, 0.75}), Fraction(3, 32)},
      {"triangle", Complete(3), half},
      {"K5", Complete(5), Fraction(728, 1024)},
      {"K7", Complete(7), Fraction(1866256, 2097152)},
      {"cube", Cube(), Fraction(1083, 4096)},
      {"Petersen", Petersen(), Fraction(5968, 32768)},
      {"cycle of 200: 201 / 2^200", Cycle(200), 201 * Power(half, 200)},
      {"cycle of 9 at 0.25", Cycle(9, 0.25),
       Power(Fraction(1, 4), 9) + 9 * Power(Fraction(1, 4), 8) * Fraction(3, 4)},
  };
  for (const auto& c : cases) {
    const RationalValue v = RationalReliability(c.g);
    EXPECT_EQ(v.R, c.r) << c.name;
    EXPECT_EQ(v.Unreliability, 1 - c.r) << c.name;
  }
}

// Each p and q is the double it is, as a fraction: where the network states q beside p, R and
// 1 - R take each from its own figure, so they need not add up to 1.
TEST(RationalSweep, TakesEachProbabilityAsTheDoubleItIs) {
  Graph link = FromLinks(2, {{1, 2}}, 0.999);
  EXPECT_EQ(RationalReliability(link).R, mpq_class(0.999));
  EXPECT_EQ(RationalReliability(link).Unreliability, 1 - mpq_class(0.999));
  link.Q.assign(link.Pr.size(), 1e-3);
  EXPECT_EQ(RationalReliability(link).R, mpq_class(0.999));
  EXPECT_EQ(RationalReliability(link).Unreliability, mpq_class(1e-3));
  // A triangle at q = 1e-300, whose p rounds to 1: it fails when two links or three fail,
  // 1 - R = 3 q^2 p + q^3 with p and q as stated, far below any long double.
  Graph triangle = FromLinks(3, {{1, 2}, {2, 3}, {1, 3}}, 1.0);
  triangle.Q.assign(triangle.Pr.size(), 1e-300);
  const mpq_class q(1e-300);
  EXPECT_EQ(RationalReliability(triangle).Unreliability, 3 * q * q + q * q * q);
}

// Random networks of 2 to 10 nodes, often in pieces, links from 0.001 to 0.999 and some that
// always (1) or never (0) work, some stating q beside p: R and 1 - R each to the rounding of
// the enumeration's sum.
TEST(RationalSweep, MatchesEnumerationOfEveryLinkState) {
  std::mt19937 gen(8);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 2 + static_cast<int>(gen() % 9);
    LinkList links;
    std::vector<double> pr;
    for (int i = 1; i <= n; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        if (gen() % 2 || links.size() >= 15) continue;
        links.push_back({i, j});
        const int kind = static_cast<int>(gen() % 20);
        pr.push_back(kind == 0 ? 0.0 : kind == 1 ? 1.0 : (1 + gen() % 999) / 1000.0);
      }
    }
    Graph g = FromLinks(n, links, pr);
    if (trial % 3 == 0) {
      for (const double p : g.Pr) g.Q.push_back(p == 1 ? 0.0 : 1 - p);
    }
    const RationalValue exact = RationalReliability(g);
    const EnumeratedValue swept = SweptValue(g), enumerated = Enumerated(g);
    const std::string what = "trial " + std::to_string(trial);
    EXPECT_NEAR(static_cast<double>(swept.R), static_cast<double>(enumerated.R),
                1e-15 * static_cast<double>(enumerated.R))
        << what;
    EXPECT_NEAR(static_cast<double>(swept.Unreliability),
                static_cast<double>(enumerated.Unreliability),
                1e-15 * static_cast<double>(enumerated.Unreliability))
        << what;
    // The long doubles handed out are the fractions rounded down, by less than 2^-62 of them.
    for (const auto& [value, fraction] :
         {std::pair{swept.R, exact.R}, std::pair{swept.Unreliability, exact.Unreliability}}) {
      const mpq_class below = fraction - Exactly(value);
      EXPECT_GE(below, 0) << what;
      EXPECT_LE(below, fraction * Power(Fraction(1, 2), 62)) << what;
    }
  }
}

TEST(RationalSweep, RefusesAProbabilityOutsideZeroToOne) {
  EXPECT_THROW(RationalReliability(FromLinks(2, {{1, 2}}, 1.5)), std::invalid_argument);
  EXPECT_THROW(RationalReliability(FromLinks(3, {{1, 2}, {2, 3}}, -0.25)), std::invalid_argument);
}

}  // namespace
}  // namespace netrel::testing
