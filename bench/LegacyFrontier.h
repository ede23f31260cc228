#pragma once

#include <cstdint>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

// The earlier frontier method, for side-by-side benchmarks only.
namespace netrel::legacy {

inline constexpr int kMaxFrontierWidth = 15;

struct FrontierLink {
  int a = 0, b = 0;
  double p = 0;
};

struct FrontierStats {
  int Width = 0;
  std::uint64_t PeakStates = 0;
  std::uint64_t Transitions = 0;
};

std::vector<FrontierLink> FrontierLinkOrder(const Graph& G);
int FrontierWidth(const Graph& G);
int FrontierWidth(int n, const std::vector<FrontierLink>& order);
bool FrontierRel(const Graph& G, long double& R, double x, FrontierStats* stats = nullptr);
bool FrontierRel(const Graph& G, RelValue& value, double x, FrontierStats* stats = nullptr);

}  // namespace netrel::legacy
