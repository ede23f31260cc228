#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// The methods behind a reliability check. The exact ones Each gives the same answer to the same
// question (reliability reaches x?); they differ in what their cost grows with.
enum class RelMethod {
  Factoring,  // links left after the reductions
  Frontier,   // width of the frontier of a link order
  Subsets,    // nodes: 3^(n-1) whatever the number of links
  Estimate,   // not exact: an unbiased estimate with a 95 % interval, for networks beyond reach
  Auto,       // per network, the method of the lowest predicted cost
};

// One row of the table of methods: a new method is one file with its check plus one row.
struct MethodInfo {
  RelMethod Id;
  const char* Name;         // as the command line and the window spell it
  const char* Description;  // one line for help texts and tooltips
  bool CumulativeStop;      // a check with x > 0 stops once x is out of reach
  bool AnySize;             // takes every network the model holds (false: refuses by its shape)
  bool AnyReliability;      // gives every R to full precision (false: refuses where R is small)
  // The check of one whole network: true when its reliability reaches x, value then holding R
  // and 1 - R. Null for Auto, which stands for another row.
  bool (*Check)(const Graph& G, RelValue& value, double x);
  // The answer is exact. A check that needs an exact verdict (a design run, auto) never takes
  // a row without it; such a row is reached through Evaluate only, and has no Check.
  bool Exact;
  // Answers the k-terminal question too (EvaluationRequest::Terminals); the other rows compute
  // the all-terminal reliability only.
  bool KTerminal;
};

// The methods in the order a user is offered them.
const std::vector<MethodInfo>& RelMethods();
const MethodInfo& MethodInfoOf(RelMethod method);

// The method of that name ("factoring", "frontier", "auto"), none when no row has it.
std::optional<RelMethod> FindRelMethod(std::string_view name);
// The same; the conversion error "field: 'text' is not one of factoring, frontier, auto".
RelMethod ParseRelMethod(std::string_view text, std::string_view field = "method");
const char* RelMethodName(RelMethod method);
// The names in the table's order, joined by separator: "factoring|frontier|auto".
std::string RelMethodNames(std::string_view separator = ", ");
// One paragraph per method for help texts, "name: description", each line indented by indent
// blanks and at most width characters long.
std::string RelMethodHelp(int indent, int width);

// Predicted time of each method on one network, in nanoseconds of one core; infinity where a
// method cannot take the network (its shape, its size, the memory limit).
struct MethodCosts {
  double Factoring = 0;
  double Frontier = 0;
  double Subsets = 0;
};
// Cost: a few breadth-first orders of G (the frontier width), linear in its size each.
MethodCosts PredictCosts(const Graph& G);

// The methods that can take the network, cheapest first (factoring before the frontier method
// before the subsets on equal costs). Never empty: factoring takes every network.
std::vector<RelMethod> RankByCost(const MethodCosts& costs);

// The method Auto stands for on G: the cheapest by PredictCosts; other methods are returned as
// they are. Cost: that of PredictCosts.
RelMethod ResolveRelMethod(RelMethod method, const Graph& G);

// The rows whose answers are exact, in the table's order (what a design run may be given).
std::vector<RelMethod> ExactRelMethods();

// Why no exact method can take G within the limits (the memory limit, the time left before
// the calling thread's deadline, the widths the methods can key), in a few words; empty when
// the cheapest method is predicted to fit. Cost: that of PredictCosts.
std::string ExactOutOfReach(const Graph& G);

// The link order the frontier method swept: its largest frontier and the most states predicted
// after one link (reliability/internal/Frontier.h); width 0 where the method did not run.
struct FrontierSummary {
  int width = 0;
  double predictedStates = 0;
};

// CheckRelBy that also says which method gave the answer. Auto takes the cheapest method and,
// where the subsets refuse for want of precision, the next one. Where the frontier method
// runs, `frontier` (when given) receives its plan before the sweep.
bool CheckRelChoosing(RelMethod method, const Graph& G, RelValue& value, double x, RelMethod& used,
                      FrontierSummary* frontier = nullptr);

// CheckRel by the given method, on the whole network. Range error for a method that is not
// exact (the estimate answers through Evaluate).
bool CheckRelBy(RelMethod method, const Graph& G, long double& R, double x);
bool CheckRelBy(RelMethod method, const Graph& G, RelValue& value, double x);

}  // namespace netrel
