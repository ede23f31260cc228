#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace netrel {

// The workbench's one random generator. Reseed() is called at the points where a new
// random sequence begins (start of a run, every random network). Without a base seed it
// takes its seed from the high-resolution clock; with one, the k-th reseed takes a seed
// derived from (base, k), so a seeded run repeats draw for draw.
struct RandomSource {
  std::mt19937_64 engine{0};
  std::optional<std::uint64_t> baseSeed;
  std::uint64_t reseedCount = 0;
};

// A source whose reseeds follow from seed (or from the clock when seed is empty).
RandomSource MakeRandomSource(std::optional<std::uint64_t> seed);
void Reseed(RandomSource& rng);
// Uniform integer in 0..k-1; k must be at least 1.
std::uint32_t RandomInt(RandomSource& rng, std::uint32_t k);
// Uniform real in [0, 1).
double RandomReal(RandomSource& rng);

}  // namespace netrel
