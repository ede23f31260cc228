/*
 * Checks that a random source repeats its numbers for the same seed, reseeds included, that
 * another seed or a reseed changes them, and that integer and real draws stay in range and spread
 * evenly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/Random.h"

namespace netrel {
namespace {

// Takes rng by reference, so successive calls continue one sequence.
std::vector<std::uint32_t> Draws(RandomSource& rng, int count) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(RandomInt(rng, 1000));
  return out;
}

TEST(RandomSource, SameSeedSameSequenceAcrossReseeds) {
  RandomSource a = MakeRandomSource(42), b = MakeRandomSource(42);
  EXPECT_EQ(Draws(a, 50), Draws(b, 50));
  Reseed(a);
  Reseed(b);
  EXPECT_EQ(Draws(a, 50), Draws(b, 50));
  RandomSource c = MakeRandomSource(43);
  EXPECT_NE(Draws(a, 50), Draws(c, 50));
}

TEST(RandomSource, EachReseedStartsANewSequence) {
  RandomSource a = MakeRandomSource(7);
  const auto first = Draws(a, 20);
  Reseed(a);
  EXPECT_NE(first, Draws(a, 20));
}

TEST(RandomInt, StaysInRangeAndCoversIt) {
  RandomSource rng = MakeRandomSource(1);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) {
    const auto x = RandomInt(rng, 7);
    ASSERT_LT(x, 7u);
    ++seen[x];
  }
  // An even spread gives about 1000 draws per value; 800 leaves room for chance.
  for (int count : seen) EXPECT_GT(count, 800);
  EXPECT_EQ(RandomInt(rng, 1), 0u);
}

TEST(RandomReal, StaysInHalfOpenUnitInterval) {
  RandomSource rng = MakeRandomSource(3);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const double u = RandomReal(rng);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
  }
  // The mean of 10000 uniform draws has a standard deviation near 0.003, well inside the
  // tolerance.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

}  // namespace
}  // namespace netrel
