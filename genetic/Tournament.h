#pragma once

#include <cstdint>

#include "graph/TypesUnit.h"
#include "support/Random.h"

namespace netrel {

// Two distinct parents by tournament on fitness: A wins one tournament of tourSize draws
// (with replacement) from the population, B the first later tournament whose winner is not
// A. Higher fitness wins; among equal fitness the earliest draw. Range error for a
// tournament of 0 or a population below 2 (the second tournament could never end).
void Tournament(std::uint16_t tourSize, std::uint16_t& A, std::uint16_t& B, const massiv2& fitness,
                RandomSource& rng);

}  // namespace netrel
