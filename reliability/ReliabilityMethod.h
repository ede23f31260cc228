#pragma once

#include <string>
#include <string_view>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// The exact methods behind a reliability check. Both give the same answer to the same
// question (reliability reaches x?); they differ in what their cost grows with.
enum class RelMethod {
  Factoring,  // links left after the reductions
  Frontier,   // width of the frontier of a link order
  Auto,       // the frontier method for sparse networks with a narrow frontier, else factoring
};

// "factoring", "frontier" or "auto"; the conversion error names the accepted words.
RelMethod ParseRelMethod(std::string_view text);
const char* RelMethodName(RelMethod method);

// The method Auto stands for on G (Factoring or Frontier); other methods are returned as they
// are.
RelMethod ResolveRelMethod(RelMethod method, const Graph& G);

// CheckRel by the given method.
bool CheckRelBy(RelMethod method, const Graph& G, long double& R, double x);
bool CheckRelBy(RelMethod method, const Graph& G, RelValue& value, double x);

}  // namespace netrel
