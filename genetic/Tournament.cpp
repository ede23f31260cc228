#include "genetic/Tournament.h"

#include <string>

#include "support/Errors.h"

namespace netrel {

namespace {

std::uint16_t HoldTournament(std::uint16_t tourSize, const massiv2& fitness, RandomSource& rng) {
  const auto popSize = static_cast<std::uint32_t>(fitness.size());
  std::uint16_t winner = 0;
  double best = 0;
  for (std::uint16_t k = 0; k < tourSize; ++k) {
    const auto drawn = static_cast<std::uint16_t>(RandomInt(rng, popSize));
    if (k == 0 || fitness[drawn] > best) {  // a tie keeps the earlier draw
      winner = drawn;
      best = fitness[drawn];
    }
  }
  return winner;
}

}  // namespace

void Tournament(std::uint16_t tourSize, std::uint16_t& A, std::uint16_t& B, const massiv2& fitness,
                RandomSource& rng) {
  if (tourSize == 0) throw RangeError("Tournament: 0 is outside 1..65535");
  if (fitness.size() < 2 || fitness.size() > 65535) {
    throw RangeError("Size of Population: " + std::to_string(fitness.size()) +
                     " is outside 2..65535: tournament selection needs at least 2 individuals");
  }
  A = HoldTournament(tourSize, fitness, rng);
  do {
    B = HoldTournament(tourSize, fitness, rng);
  } while (B == A);
}

}  // namespace netrel
