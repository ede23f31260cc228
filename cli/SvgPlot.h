#pragma once

#include <string>
#include <vector>

#include "genetic/Evolution.h"

namespace netrel::cli {

// The convergence chart of a run as an SVG document: best, mean and worst reliability of the
// population for every generation (generation 0 is the initial population).
std::string ConvergenceSvg(const std::vector<GenerationStats>& generations);

}  // namespace netrel::cli
