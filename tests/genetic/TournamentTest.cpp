/*
 * Checks how Tournament picks two different entries A and B of a population, by replaying its
 * random draws. The main test starts two generators in the same state, lets Tournament consume one
 * and re-enacts the groups on the other, so both the winners and the number of draws can be
 * compared. The other tests pin the tie rule, the spread of winners at size 1 and the refused
 * inputs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "genetic/Tournament.h"
#include "support/Errors.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

// The next size draws of a copy of the generator, the entries a tournament meets.
std::vector<std::uint16_t> Draws(std::uint16_t size, std::size_t population, RandomSource& rng) {
  std::vector<std::uint16_t> drawn;
  for (std::uint16_t k = 0; k < size; ++k) {
    drawn.push_back(static_cast<std::uint16_t>(RandomInt(rng, population)));
  }
  return drawn;
}

// The first of the fittest entries of a group (std::max_element keeps the first of equals).
std::uint16_t FirstOfTheFittest(const std::vector<std::uint16_t>& group, const massiv2& fitness) {
  // With the fitness values of the first test, the group {1, 5, 4} gives 5: 0.9 beats 0.7, and the
  // equal 0.9 of entry 4 does not replace it. The group must not be empty, since the result is
  // dereferenced.
  return *std::max_element(
      group.begin(), group.end(),
      [&fitness](std::uint16_t a, std::uint16_t b) { return fitness[a] < fitness[b]; });
}

// A wins the first group of draws; B the first later group whose winner is not A.
TEST(Tournament, PartnersAreDistinctAndFollowTheDrawOrder) {
  const massiv2 fitness = {0.3, 0.7, 0.7, 0.1, 0.9, 0.9, 0.2};
  // Sizes 7 and 20 reach and pass the seven entries, which works because an entry may be drawn
  // more than once.
  for (std::uint16_t size : {1, 2, 3, 7, 20}) {
    RandomSource rng = MakeRandomSource(size), replay = rng;
    for (int round = 0; round < 200; ++round) {
      // 99 is no index of the population, so a result left unwritten cannot pass for a winner.
      std::uint16_t A = 99, B = 99;
      Tournament(size, A, B, fitness, rng);
      ASSERT_NE(A, B);
      const std::uint16_t a = FirstOfTheFittest(Draws(size, fitness.size(), replay), fitness);
      std::uint16_t b;
      // A group won by a is dropped whole and drawn anew. Entries 4 and 5 tie at 0.9, so even
      // large groups can have another winner and the loop ends.
      do b = FirstOfTheFittest(Draws(size, fitness.size(), replay), fitness);
      while (b == a);
      ASSERT_EQ(A, a) << "size " << size << ", round " << round;
      ASSERT_EQ(B, b) << "size " << size << ", round " << round;
    }
    EXPECT_EQ(rng.engine, replay.engine) << "each tournament takes exactly size draws";
  }
}

TEST(Tournament, FirstOfTheTiedBestWins) {
  // Find a generator whose first three draws from 3 are 2, 1, 0.
  const massiv2 fitness = {0.2, 0.9, 0.9};
  for (std::uint64_t seed = 0;; ++seed) {
    RandomSource probe = MakeRandomSource(seed);
    // The || operators fix the order of the draws. The probe has moved on by then, so the
    // tournament gets a fresh generator from the same seed.
    if (RandomInt(probe, 3) != 2 || RandomInt(probe, 3) != 1 || RandomInt(probe, 3) != 0) continue;
    RandomSource rng = MakeRandomSource(seed);
    std::uint16_t A = 0, B = 0;
    Tournament(3, A, B, fitness, rng);
    EXPECT_EQ(A, 2) << "seed " << seed;
    EXPECT_EQ(B, 1) << "the only other best";
    break;
  }
}

TEST(Tournament, SizeOneDrawsUniformlyWhateverTheFitness) {
  const massiv2 fitness = {0.0, 0.0, 1.0, 0.0};
  RandomSource rng = MakeRandomSource(5);
  std::vector<int> asA(4, 0), asB(4, 0);
  for (int round = 0; round < 4000; ++round) {
    std::uint16_t A = 0, B = 0;
    Tournament(1, A, B, fitness, rng);
    ++asA[A];
    ++asB[B];
  }
  // 4000 rounds over four entries average 1000 wins each, so 800 leaves ample room for chance.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(asA[i], 800) << i;
    EXPECT_GT(asB[i], 800) << i;
  }
}

TEST(Tournament, RefusesWhatCouldNeverEnd) {
  RandomSource rng = MakeRandomSource(1);
  std::uint16_t A = 0, B = 0;
  const struct {
    std::uint16_t size;
    massiv2 fitness;
    const char* message;
  } cases[] = {
      {0, {0.1, 0.2}, "Tournament: 0 is outside 1..65535"},
      {3, {0.5}, "Size of Population: 1 is outside 2..65535"},
      {3, {}, "Size of Population: 0 is outside 2..65535"},
  };
  for (const auto& c : cases) {
    try {
      Tournament(c.size, A, B, c.fitness, rng);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace netrel
