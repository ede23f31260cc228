// netrel rel --importance and netrel improve, run as a user runs them, every figure checked
// against an enumeration of the network's link states.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

testing::CommandOutcome RunNetrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

// An edge list file of named links, each "u v p".
std::string EdgeList(const std::string& name, const std::string& text) {
  const std::filesystem::path path = testing::TempPath(name);
  std::ofstream(path) << text;
  return path.string();
}

bool Near(double value, long double truth, long double relative) {
  return std::fabs(value - truth) <= relative * std::fabs(truth) + 1e-300L;
}

TEST(RelImportance, TheBridgeComesFirstAndEveryValueMatchesEnumeration) {
  // a - b is a bridge to the triangle b, c, d.
  const std::string file = EdgeList("importance.edges", "a b 0.9\nb c 0.99\nc d 0.99\nb d 0.999\n");
  const auto run = RunNetrel({"rel", file, "--importance", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json json = testing::ParseJson(run.out);
  const testing::Json& links = json["importance"];
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[0]["u"].text, "a");
  EXPECT_EQ(links[0]["v"].text, "b");
  // The same network by node numbers a..d = 1..4, to enumerate with each link fixed.
  const std::vector<std::pair<int, int>> pairs = {{1, 2}, {2, 3}, {3, 4}, {2, 4}};
  const std::vector<double> p = {0.9, 0.99, 0.99, 0.999};
  const auto fixed = [&](std::size_t which, double value) {
    std::vector<double> values = p;
    values[which] = value;
    return testing::Enumerated(FromLinks(4, pairs, values));
  };
  const std::string names = "abcd";
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::string u = links[i]["u"].text, v = links[i]["v"].text;
    std::size_t which = 0;
    while (pairs[which] != std::make_pair(int(names.find(u[0])) + 1, int(names.find(v[0])) + 1)) {
      ++which;
    }
    const auto works = fixed(which, 1), fails = fixed(which, 0);
    SCOPED_TRACE(u + "-" + v);
    EXPECT_TRUE(
        Near(links[i]["birnbaum"].number, fails.Unreliability - works.Unreliability, 1e-9L));
    EXPECT_TRUE(Near(links[i]["unreliability_without"].number, fails.Unreliability, 1e-12L));
  }
  const auto text = RunNetrel({"rel", file, "--importance"});
  EXPECT_THAT(text.out, ::testing::HasSubstr("Importance of each link, most important first:"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("a - b"));
}

TEST(Improve, AddsTheLinksThatLowerUnreliabilityMost) {
  // A path a-b-c-d at 0.9: closing it into a ring is the best first link.
  const std::string file = EdgeList("path.edges", "a b 0.9\nb c 0.9\nc d 0.9\n");
  const auto run = RunNetrel({"improve", file, "--links", "1", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json json = testing::ParseJson(run.out);
  ASSERT_EQ(json["added"].size(), 1u);
  EXPECT_EQ(json["added"][0]["u"].text, "a");
  EXPECT_EQ(json["added"][0]["v"].text, "d");
  EXPECT_EQ(json["added_p"].number, 0.9);  // the reliability every link shares
  const auto ring = testing::Enumerated(testing::Cycle(4, 0.9));
  EXPECT_TRUE(Near(json["added"][0]["unreliability"].number, ring.Unreliability, 1e-12L));

  // Only the pairs of a candidates file, named as in the network.
  const std::string pairs = EdgeList("pairs.edges", "a c\n");
  const auto limited = RunNetrel({"improve", file, "--links", "3", "--candidates", pairs});
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_THAT(limited.out, ::testing::HasSubstr("1. a - c"));
  EXPECT_THAT(limited.out, ::testing::HasSubstr("Only 1 of 3: no candidate pair is left"));
}

TEST(Improve, RefusesWhatItCannotDoInOneLine) {
  const std::string mixed = EdgeList("mixed.edges", "a b 0.9\nb c 0.8\n");
  const std::string unknown = EdgeList("unknown_pairs.edges", "a z\n");
  const std::string loops = EdgeList("loop_pairs.edges", "a a\nb b\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"improve", mixed}, "--links is required"},
      {{"improve", mixed, "--links", "0"}, "--links"},
      {{"improve", mixed, "--links", "1"}, "--add-p or --add-q is required"},
      {{"improve", mixed, "--links", "1", "--add-p", "1.5"}, "--add-p"},
      {{"improve", mixed, "--links", "1", "--add-p", "0.9", "--add-q", "0.1"}, "give one of them"},
      {{"improve", mixed, "--links", "1", "--add-p", "0.9", "--candidates", unknown},
       "node 'z' is not in the network"},
      {{"improve", mixed, "--links", "1", "--add-p", "0.9", "--candidates", loops},
       "lists no pair of two nodes (2 lines join a node to itself)"},
      // A link that never works would be recommended for changing nothing.
      {{"improve", mixed, "--links", "1", "--add-p", "0"}, "--add-p 0: an added link that never"},
      {{"improve", mixed, "--links", "1", "--add-q", "1"}, "--add-q 1: an added link that never"},
      {{"improve"}, "no graph file given"},
  };
  for (const auto& c : cases) {
    const auto run = RunNetrel(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_THAT(run.err, ::testing::HasSubstr(c.message));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

TEST(RelTerminals, JoinsTheNamedNodesAndNamesWhatItCannotFind) {
  // a and c are joined directly (0.7) or through b (0.9 x 0.8 = 0.72): 1 - 0.3 x 0.28 = 0.916;
  // d hangs on c by 0.6: R(a, d) = 0.916 x 0.6 = 0.5496, 1 - R = 0.4504.
  const std::string file = testing::TempPath("terminals.edges").string();
  std::ofstream(file) << "a b 0.9\nb c 0.8\na c 0.7\nc d 0.6\n";
  const auto run =
      testing::RunCommand(NETREL_BINARY, {"rel", file, "--terminals", "a, d", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json json = testing::ParseJson(run.out);
  EXPECT_NEAR(json["original"]["reliability"].number, 0.5496, 1e-15);
  EXPECT_NEAR(json["original"]["unreliability"].number, 0.4504, 1e-15);
  ASSERT_EQ(json["terminals"].size(), 2u);
  EXPECT_EQ(json["terminals"][1].text, "d");
  const auto text = testing::RunCommand(NETREL_BINARY, {"rel", file, "--terminals", "a,4"});
  EXPECT_THAT(text.out, ::testing::HasSubstr("Terminals: a, d"));
  for (const auto& [list, message] : std::vector<std::pair<std::string, std::string>>{
           {"a,e", "--terminals: 'e' is neither a node's name nor a node number (1..4)"},
           {"a,a", "--terminals: 'a' is given twice"},
           // a is node 1: the name and the number are one node.
           {"a, d, 1", "--terminals: 'a' and '1' are the same node"},
           {"a,,d", "--terminals: an empty entry in 'a,,d'"},
           {"a, d,", "--terminals: an empty entry"},
           {"d", "--terminals: 'd' alone; give two nodes or more, or leave --terminals out"},
           {" ", "--terminals needs nodes"}}) {
    const auto refused = testing::RunCommand(NETREL_BINARY, {"rel", file, "--terminals", list});
    EXPECT_EQ(refused.status, 2) << list;
    EXPECT_THAT(refused.err, ::testing::HasSubstr(message));
    // One line that points at the help.
    EXPECT_THAT(refused.err, ::testing::EndsWith("(see netrel rel --help)\n"));
    EXPECT_EQ(refused.out, "");
  }
  const auto factoring = testing::RunCommand(
      NETREL_BINARY, {"rel", file, "--terminals", "a,d", "--method", "factoring"});
  EXPECT_EQ(factoring.status, 2);
  EXPECT_THAT(factoring.err, ::testing::HasSubstr("all-terminal reliability only"));
}

// The estimate and the bounds of the same k-terminal question: R(a, d) = 0.5496 as above.
TEST(RelTerminals, TheEstimateAndTheBoundsAreThoseOfTheTerminals) {
  const std::string file = testing::TempPath("terminals-estimate.edges").string();
  std::ofstream(file) << "a b 0.9\nb c 0.8\na c 0.7\nc d 0.6\n";
  const auto estimate =
      testing::RunCommand(NETREL_BINARY, {"rel", file, "--terminals", "a,d", "--method", "estimate",
                                          "--rel-error", "0.01", "--seed", "5", "--json"});
  ASSERT_EQ(estimate.status, 0) << estimate.err;
  const testing::Json json = testing::ParseJson(estimate.out);
  const double low = json["estimate"]["unreliability_low"].number;
  const double high = json["estimate"]["unreliability_high"].number;
  const double half = (high - low) / 2;
  EXPECT_LE(half, 0.01 * json["estimate"]["unreliability"].number * (1 + 1e-9));
  // Five half-widths: a miss would be a one in a million event for a sound interval.
  EXPECT_NEAR(json["estimate"]["unreliability"].number, 0.4504, 5 * half);
  ASSERT_EQ(json["terminals"].size(), 2u);
  const auto text = testing::RunCommand(
      NETREL_BINARY, {"rel", file, "--terminals", "a,d", "--method", "estimate", "--seed", "5"});
  EXPECT_THAT(text.out, ::testing::HasSubstr("Terminals: a, d"));

  const auto bounds =
      testing::RunCommand(NETREL_BINARY, {"rel", file, "--terminals", "a,d", "--bounds", "--json"});
  ASSERT_EQ(bounds.status, 0) << bounds.err;
  const testing::Json b = testing::ParseJson(bounds.out);
  EXPECT_LE(b["bounds"]["reliability_low"].number, 0.5496);
  EXPECT_GE(b["bounds"]["reliability_high"].number, 0.5496);
  EXPECT_LE(b["bounds"]["unreliability_low"].number, 0.4504);
  EXPECT_GE(b["bounds"]["unreliability_high"].number, 0.4504);
  // d hangs on one link: its star alone fails with 0.4, so 1 - R is at least that.
  EXPECT_GE(b["bounds"]["unreliability_low"].number, 0.4 * (1 - 1e-9));
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

TEST(Poly, CountsTheConnectingLinkSetsOfK5) {
  // K5: N_4 = 5^3 = 125 spanning trees (Cayley), N_10 = 1; every set of 8 or more of its 10
  // links connects it: N_8 = C(10, 8) = 45, N_9 = 10.
  const auto run = testing::RunCommand(
      NETREL_BINARY, {"poly", std::string(NETREL_TEST_DATA) + "/k5.txt", "--json", "--at", "0.9"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json json = testing::ParseJson(run.out);
  ASSERT_EQ(json["counts"].size(), 11u);
  for (const auto& [k, count] : std::vector<std::pair<std::size_t, std::string>>{
           {3, "0"}, {4, "125"}, {8, "45"}, {9, "10"}, {10, "1"}}) {
    EXPECT_EQ(json["counts"][k].text, count) << "k = " << k;
  }
  const auto exact = testing::Enumerated(testing::Complete(5, 0.9));
  EXPECT_TRUE(Near(json["reliability"].number, exact.R, 1e-15L));
  EXPECT_TRUE(Near(json["unreliability"].number, exact.Unreliability, 1e-12L));
  const auto refused = testing::RunCommand(NETREL_BINARY, {"poly"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, ::testing::HasSubstr("no graph file given"));
}

}  // namespace
}  // namespace netrel
