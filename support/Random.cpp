#include "support/Random.h"

#include <chrono>

#include "support/Errors.h"

namespace netrel {

namespace {

// splitmix64: spreads (base, k) over the whole seed space.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

RandomSource MakeRandomSource(std::optional<std::uint64_t> seed) {
  RandomSource rng;
  rng.baseSeed = seed;
  Reseed(rng);
  return rng;
}

void Reseed(RandomSource& rng) {
  std::uint64_t seed;
  if (rng.baseSeed) {
    seed = Mix(*rng.baseSeed ^ Mix(rng.reseedCount));
  } else {
    seed = Mix(static_cast<std::uint64_t>(
                   std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
               Mix(rng.reseedCount));
  }
  ++rng.reseedCount;
  rng.engine.seed(seed);
}

std::uint32_t RandomInt(RandomSource& rng, std::uint32_t k) {
  if (k == 0) throw RangeError("random integer below 0 requested");
  // Rejection keeps the draw uniform and the sequence independent of the library's
  // distribution classes, so seeded runs agree across builds.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % k;
  std::uint64_t x;
  do {
    x = rng.engine();
  } while (x >= limit);
  return static_cast<std::uint32_t>(x % k);
}

double RandomReal(RandomSource& rng) { return static_cast<double>(rng.engine() >> 11) * 0x1.0p-53; }

}  // namespace netrel
