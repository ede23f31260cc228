#pragma once

#include <cstdint>
#include <string>

#include "genetic/RunSettings.h"
#include "graph/Gtypes.h"

namespace netrel {

// A search for the most reliable design within a link budget and a hop-diameter limit, beside
// the genetic run: it starts from designs whose degrees are as even as the budget allows,
// improves them by exchanging links while any exchange lowers 1 - R (each exchange screened by
// the chance of cutting off one, two or three nodes, then evaluated exactly), and kicks the
// best design found a few exchanges away to look again, round after round. It reports how far
// the best design can be from the best possible one: its 1 - R over IsolationBound.
//
//   DesignResult r = SearchDesign(CheckPopulationSettings(settings), {.TimeLimit = 10});
//   Show(r.Best.Gr, r.Unreliability, r.Gap());

struct DesignOptions {
  // Seconds after which the search ends with the best design so far (not an error); 0: none.
  double TimeLimit = 0;
  // Rounds in a row without a better design that end the search; 0: kDefaultPatience.
  int Patience = 0;
};

inline constexpr int kDefaultPatience = 40;

// Why a search ended.
enum class DesignEnd {
  Bound,     // the design meets the floor: nothing can be more reliable
  Complete,  // the budget links every pair: there is one design
  Patience,  // Patience rounds in a row found nothing better
  Time,      // TimeLimit ran out
};

// "meets the lower bound", "every pair is linked", "40 rounds without a better design",
// "the time limit (10 s) ran out".
std::string DesignEndText(DesignEnd end, const DesignOptions& options);

// How far a search is, after each round and whenever it finds a better design.
struct DesignProgress {
  int Round = 0;              // rounds begun (the first builds the first design)
  int RoundsWithoutGain = 0;  // since the last better design
  std::uint64_t Evaluations = 0;
  long double Unreliability = 1;  // of the best design so far
  long double Bound = 0;          // the floor under every design's 1 - R
  double Seconds = 0;
  bool Improved = false;  // this report brings a better design
};

struct DesignResult {
  MGraph Best;  // its link vector (each link's reliability) and network
  long double Reliability = 0, Unreliability = 1;  // exact, each from non-negative terms
  std::uint16_t Diameter = 0;
  int Links = 0;
  double Cost = 0;                   // what its links cost: over sites their length, else links
  long double UnreliabilityLow = 0;  // IsolationBound of the search's budget
  std::uint64_t Evaluations = 0;     // exact evaluations made
  int Rounds = 0;
  double Seconds = 0;
  DesignEnd End = DesignEnd::Patience;

  // The best design's 1 - R over the floor: 1 is the best possible; infinity where the floor
  // is 0.
  long double Gap() const;
};

// What a front end watches. Every call comes from the thread that runs the search.
class DesignObserver {
 public:
  virtual ~DesignObserver() = default;
  virtual void OnProgress(const DesignProgress& /*progress*/) {}
  // A better design was found (also the first).
  virtual void OnBest(const DesignResult& /*best*/) {}
  // Asked between batches of evaluations; true ends the search like an error (RunStopped).
  // The calling thread's stop signal (PollStop) also ends it, inside an evaluation too.
  virtual bool StopRequested() { return false; }
};

// Searches the designs of the checked settings: over numbered nodes, VertexCount nodes and
// LinkBudget links (every one of them used: a link never lowers R); over sites
// (settings.Sites()), any links within the length budget that hold the kept ones. Every design
// is connected within MaxDiam hops. Links have LinkP (over sites a file's link keeps its own).
// Evaluations use settings.Method, on settings.Threads threads; with a seed the search repeats
// itself exactly on any number of threads (a time limit may end it at another point). Range
// error when no design exists (a diameter of 1 below every pair, a budget that cannot connect
// the nodes), or when a design is beyond the method's reach; RunStopped when the observer asks.
DesignResult SearchDesign(const CheckedPopulationSettings& settings, const DesignOptions& options,
                          DesignObserver* observer = nullptr);

}  // namespace netrel
