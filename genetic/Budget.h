#pragma once

#include <cstdint>

namespace netrel {

// The link budget E = m + Trunc(c * (n(n-1)/2 - m) / 100): the most links an individual may
// have, from n nodes, the m links of the generated networks and the cost percentage c. The
// pairs count and the product are formed in extended precision before the division, and the
// result is truncated toward zero. A negative c gives a budget below m. Range error when the
// result leaves the 64-bit integers (a cost such as 1e300).
double LinkBudgetFormula(std::uint16_t n, std::uint16_t m, double cost);

// The commands that build populations refuse a cost above 100 % and keep the previous budget.
inline bool CostAccepted(double cost) { return cost <= 100; }
inline constexpr const char* kWrongCostMessage = "Wrong cost (0-100%)";

}  // namespace netrel
