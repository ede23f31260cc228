// A bit-regression of the reliability check: every line of the corpus holds a network, the
// number of factoring steps and the exact reliability of the exact check, and the outcome of
// cumulative checks at a few required values, each reliability with 21 significant digits.
// A change of the run order or of the arithmetic shows up here even when it stays within
// every tolerance. The file records what the factoring check gave; its truth comes from outside
// the engine: every network's R and 1 - R in exact rational arithmetic (the sweep of
// tests/support/RationalSweep.h, which shares no code with reliability/), which the recorded
// value, the factoring method and the frontier method must each meet to 1e-12 relative, when the
// file is written and whenever it is read. The frontier method must also agree with the
// recorded value. To rewrite the file after an intended change:
//   reliability_tests --gtest_also_run_disabled_tests --gtest_filter=*DISABLED_Write
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Text.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel {
namespace {

const std::string kCorpus = std::string(NETREL_TEST_DATA) + "/reliability_corpus.txt";
const char* const kSeparator = " | ";

// Shortest text that reads back as the same double.
std::string Shortest(double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double ReadDouble(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "links n a-b:p a-b:p ..." for any network.
std::string LinkText(const Graph& g) {
  std::string text = "links " + std::to_string(NodeCount(g));
  for (const auto& [a, b] : testing::LinksOf(g)) {
    text +=
        " " + std::to_string(a) + "-" + std::to_string(b) + ":" + Shortest(g.Pr[FindLink(g, a, b)]);
  }
  return text;
}

// A network from its description: a builder of the test support with its arguments, or
// "links" with the node count and every link with its reliability.
Graph Network(const std::string& description) {
  std::istringstream in(description);
  std::string kind;
  in >> kind;
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  auto number = [&words](std::size_t i) { return ReadDouble(words.at(i)); };
  if (kind == "complete") return testing::Complete(static_cast<int>(number(0)), number(1));
  if (kind == "cycle") return testing::Cycle(static_cast<int>(number(0)), number(1));
  if (kind == "path") return testing::Path(static_cast<int>(number(0)), number(1));
  if (kind == "star") return testing::Star(static_cast<int>(number(0)), number(1));
  if (kind == "grid") {
    return testing::Grid(static_cast<int>(number(0)), static_cast<int>(number(1)), number(2));
  }
  if (kind == "cube") return testing::Cube(number(0));
  if (kind == "petersen") return testing::Petersen(number(0));
  if (kind != "links") throw std::invalid_argument("unknown network " + description);
  testing::LinkList links;
  std::vector<double> pr;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const auto dash = w.find('-'), colon = w.find(':');
    links.push_back({std::stoi(w.substr(0, dash)), std::stoi(w.substr(dash + 1, colon - dash))});
    pr.push_back(ReadDouble(w.substr(colon + 1)));
  }
  return testing::FromLinks(static_cast<int>(number(0)), links, pr);
}

// The required values of the cumulative checks: well below, just below, just above and
// far above the reliability.
std::vector<double> Thresholds(long double exact) {
  const double near = static_cast<double>(exact);
  const double below = near <= exact ? near : std::nextafter(near, 0.0);
  return {static_cast<double>(exact / 2), static_cast<double>(exact * 0.9L),  below,
          std::nextafter(below, 2.0),     static_cast<double>(exact * 1.01L), 1.5};
}

// "steps s | exact R | x pass R | x fail ..." for one network.
std::string Outcome(const Graph& g) {
  long double exact = 0;
  CheckStats stats;
  CheckRel(g, exact, 0, &stats);
  std::string text =
      "steps " + std::to_string(stats.FactorSteps) + kSeparator + "exact " + FormatReal21(exact);
  for (double x : Thresholds(exact)) {
    long double r = 0;
    const bool passes = CheckRel(g, r, x);
    text += kSeparator + Shortest(x) + (passes ? " pass " + FormatReal21(r) : " fail");
  }
  return text;
}

// The reliability of g by the frontier method, which shares no step with factoring.
long double SecondMethod(const Graph& g) {
  long double r = -1;
  EXPECT_TRUE(CheckRelBy(RelMethod::Frontier, g, r, 0));
  return r;
}

// The exact value of an outcome line, "steps s | exact R | ...".
long double RecordedValue(const std::string& outcome) {
  const auto at = outcome.find("exact ");
  if (at == std::string::npos) return -1;
  return std::strtold(outcome.c_str() + at + 6, nullptr);
}

void ExpectSecondMethodAgrees(const Graph& g, const std::string& outcome, const std::string& name) {
  const long double recorded = RecordedValue(outcome), truth = SecondMethod(g);
  EXPECT_NEAR(static_cast<double>(recorded), static_cast<double>(truth),
              1e-12 * static_cast<double>(truth))
      << name << ": the recorded value disagrees with the frontier method";
}

// |value - truth| <= 1e-12 truth, in exact arithmetic, so a truth of 1 - R = 1e-12 is held to
// its own digits.
void ExpectWithinOfTruth(long double value, const mpq_class& truth, const std::string& what) {
  const mpq_class error = abs(testing::Exactly(value) - truth);
  EXPECT_TRUE(error <= truth * mpq_class("1/1000000000000"))
      << what << ": " << static_cast<double>(value) << " against the exact " << truth.get_d()
      << ", off by " << mpq_class(error / truth).get_d() << " of it";
}

// The recorded R of the factoring check, and R and 1 - R of the factoring and the frontier
// methods, against R and 1 - R in exact rational arithmetic.
void ExpectExactValue(const Graph& g, const std::string& outcome, const std::string& name) {
  const testing::RationalValue truth = testing::RationalReliability(g);
  ExpectWithinOfTruth(RecordedValue(outcome), truth.R, name + ", recorded R");
  for (const RelMethod method : {RelMethod::Factoring, RelMethod::Frontier}) {
    const std::string by = name + ", " + RelMethodName(method);
    RelValue v{-1, -1};
    EXPECT_TRUE(CheckRelBy(method, g, v, 0)) << by;
    ExpectWithinOfTruth(v.R, truth.R, by + ", R");
    ExpectWithinOfTruth(v.Unreliability, truth.Unreliability, by + ", 1 - R");
  }
}

struct Entry {
  std::string name, network;
};

std::vector<Entry> CorpusNetworks() {
  std::vector<Entry> entries = {
      {"path of 3", "path 3 0.5"},
      {"star of 6", "star 6 0.7"},
      {"triangle with tail", "links 4 1-2:0.5 1-3:0.5 2-3:0.5 3-4:0.9"},
      {"pendant chain", "links 6 1-5:0.6 1-6:0.4 2-3:0.9 2-4:0.7 2-5:0.5 3-4:0.8"},
      {"K3", "complete 3 0.5"},
      {"K4 at 0.9", "complete 4 0.9"},
      {"K5", "complete 5 0.5"},
      {"K5 at 0.9", "complete 5 0.9"},
      {"K5 without 4-5 at 0.8",
       "links 5 1-2:0.8 1-3:0.8 1-4:0.8 1-5:0.8 2-3:0.8 2-4:0.8 "
       "2-5:0.8 3-4:0.8 3-5:0.8"},
      {"five nodes, contraction example",
       "links 5 1-2:0.9 1-3:0.8 1-5:0.3 2-3:0.7 2-5:0.6 3-4:0.5 4-5:0.4"},
      {"K6", "complete 6 0.5"},
      {"K6 at 0.9", "complete 6 0.9"},
      {"K7", "complete 7 0.5"},
      {"K7 at 0.99", "complete 7 0.99"},
      {"K8", "complete 8 0.5"},
      {"K8 at 0.3", "complete 8 0.3"},
      {"K9", "complete 9 0.5"},
      {"ring of 9", "cycle 9 0.8"},
      {"cube", "cube 0.5"},
      {"cube at 0.9", "cube 0.9"},
      {"Petersen", "petersen 0.5"},
      {"Petersen at 0.7", "petersen 0.7"},
      {"3x3 grid", "grid 3 3 0.5"},
      {"4x4 grid", "grid 4 4 0.5"},
      {"4x5 grid", "grid 4 5 0.5"},
      {"3x5 grid at 0.95", "grid 3 5 0.95"},
      {"4x6 grid", "grid 4 6 0.5"},
  };
  for (int links = 30; links <= 40; links += 2) {
    for (std::uint32_t seed : {1u, 2u}) {
      entries.push_back({"random 20 nodes " + std::to_string(links) + " links, seed " +
                             std::to_string(seed * 1000 + links),
                         LinkText(testing::SeededNetwork(seed * 1000 + links, 20, links))});
    }
  }
  std::mt19937 gen(2718);
  for (int i = 0; i < 8; ++i) {
    const int nodes = 7 + i;
    const Graph g = testing::RandomConnected(gen, nodes, 2 * nodes + 2);
    entries.push_back(
        {"random " + std::to_string(nodes) + " nodes, mixed reliabilities", LinkText(g)});
  }
  return entries;
}

// A line of the corpus file: name | network | outcome.
struct Line {
  std::string name, network, outcome;
};

std::vector<Line> CorpusLines() {
  std::ifstream in(kCorpus);
  EXPECT_TRUE(in) << "cannot read " << kCorpus;
  std::vector<Line> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto first = line.find(kSeparator);
    const auto second = line.find(kSeparator, first + 3);
    EXPECT_NE(second, std::string::npos) << line;
    if (second == std::string::npos) continue;
    lines.push_back({line.substr(0, first), line.substr(first + 3, second - first - 3),
                     line.substr(second + 3)});
  }
  return lines;
}

TEST(ReliabilityCorpus, EveryNetworkKeepsItsBits) {
  int checked = 0;
  for (const Line& line : CorpusLines()) {
    const Graph g = Network(line.network);
    ExpectSecondMethodAgrees(g, line.outcome, line.name);
    EXPECT_EQ(Outcome(g), line.outcome) << line.name;
    ++checked;
  }
  EXPECT_GE(checked, 40) << "the corpus lost networks";
}

TEST(ReliabilityCorpus, EveryValueIsTheExactRationalOne) {
  int checked = 0;
  for (const Line& line : CorpusLines()) {
    ExpectExactValue(Network(line.network), line.outcome, line.name);
    ++checked;
  }
  EXPECT_GE(checked, 40) << "the corpus lost networks";
}

TEST(ReliabilityCorpus, DISABLED_Write) {
  std::ofstream out(kCorpus);
  out << "# The reliability check kept to the bit (tests/reliability/CorpusTest.cpp): a\n"
         "# regression of the factoring check's bits and steps; every exact R agrees with the\n"
         "# frontier method and with exact rational arithmetic to 1e-12.\n"
         "# name | network | steps of the exact check | exact R | x pass R or x fail, for\n"
         "# x = R/2, 0.9 R, the largest double not above R, the next double, 1.01 R, 1.5.\n"
         "# Networks: a builder of tests/support/Networks.h with its arguments, or\n"
         "# links <nodes> <a-b:reliability>...; results with 21 significant digits.\n";
  for (const Entry& e : CorpusNetworks()) {
    const Graph g = Network(e.network);
    const std::string outcome = Outcome(g);
    ExpectSecondMethodAgrees(g, outcome, e.name);
    ExpectExactValue(g, outcome, e.name);
    out << e.name << kSeparator << e.network << kSeparator << outcome << "\n";
  }
  ASSERT_TRUE(out.good()) << "cannot write " << kCorpus;
}

}  // namespace
}  // namespace netrel
