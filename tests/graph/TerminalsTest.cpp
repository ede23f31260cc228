// The terminals list read from text and resolved against a network's names, every expected
// list and message written out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/Terminals.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using Entries = std::vector<std::string>;

const std::string kField = "Terminals";
const std::string kEveryNode = "leave the field empty";

TEST(ReadTerminalList, TrimsEachEntryAndKeepsTheOrder) {
  const struct {
    const char* text;
    Entries entries;
  } cases[] = {
      {"", {}},
      {" \t ", {}},  // blank: every node
      {"A,B", {"A", "B"}},
      {" E , D,C ", {"E", "D", "C"}},
      {"Rio de Janeiro, 2", {"Rio de Janeiro", "2"}},  // blanks inside a name stay
      {"A, a", {"A", "a"}},                            // names differ by case
      {"1, 01", {"1", "01"}},  // written differently: the same node is found only once resolved
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTerminalList(c.text, kField, kEveryNode), c.entries) << "text = " << c.text;
  }
}

TEST(ReadTerminalList, NamesTheEntryThatIsWrongAfterTheCallersWords) {
  const struct {
    const char* text;
    std::string field;
    std::string everyNode;
    std::string message;
  } cases[] = {
      {"A,,C", kField, kEveryNode,
       "Terminals: an empty entry in 'A,,C'; give node names or numbers separated by commas"},
      {"A, C,", kField, kEveryNode, "Terminals: an empty entry in 'A, C,'"},
      {",A,C", kField, kEveryNode, "Terminals: an empty entry in ',A,C'"},
      {"A, ,C", kField, kEveryNode, "Terminals: an empty entry"},
      {"A, C, A", kField, kEveryNode, "Terminals: 'A' is given twice"},
      {" C ", kField, kEveryNode,
       "Terminals: 'C' alone; give two nodes or more, or leave the field empty for every node"},
      {"a,a", "--terminals", "leave --terminals out", "--terminals: 'a' is given twice"},
      {"7", "--terminals", "leave --terminals out",
       "--terminals: '7' alone; give two nodes or more, or leave --terminals out for every node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text = ") + c.text);
    try {
      ReadTerminalList(c.text, c.field, c.everyNode);
      ADD_FAILURE() << "accepted";
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(c.message));
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

// Five nodes on a path: 1 Paris, 2 London, 3 unnamed, 4 named "2", 5 Rome.
LoadedNetwork Named() {
  LoadedNetwork network{testing::Path(5), {}};
  network.details.names = {"Paris", "London", "", "2", "Rome"};
  return network;
}

TEST(ResolveTerminals, FindsANameFirstAndElseANumber) {
  const LoadedNetwork named = Named();
  LoadedNetwork numbered{testing::Path(5), {}};  // a file without names
  const struct {
    const LoadedNetwork* network;
    Entries entries;
    std::vector<int> nodes;
  } cases[] = {
      {&named, {"Paris", "Rome"}, {1, 5}},
      {&named, {"3", "London"}, {3, 2}},  // the unnamed node by its number
      {&named, {"2", "Paris"}, {4, 1}},   // "2" is node 4's name before it is a number
      {&named, {"5", "1", "3"}, {5, 1, 3}},
      {&numbered, {"4", "2"}, {4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.entries));
    EXPECT_EQ(ResolveTerminals(c.entries, *c.network, kField), c.nodes);
  }
}

TEST(ResolveTerminals, NamesAnEntryThatIsNoNodeOrTwoThatAreOne) {
  const LoadedNetwork named = Named();
  LoadedNetwork none{Graph{{0}, {}, {}}, {}};  // no node at all
  const struct {
    const LoadedNetwork* network;
    Entries entries;
    std::string message;
  } cases[] = {
      {&named,
       {"Paris", "Lyon"},
       "Terminals: 'Lyon' is neither a node's name nor a node number (1..5)"},
      {&named, {"Paris", "6"}, "Terminals: '6' is neither a node's name nor a node number (1..5)"},
      {&named, {"0", "1"}, "Terminals: '0' is neither"},
      {&named, {"paris", "1"}, "Terminals: 'paris' is neither"},
      // An empty entry is not the name of the unnamed node 3.
      {&named, {"", "1"}, "Terminals: '' is neither"},
      {&named, {"Paris", "London", "1"}, "Terminals: 'Paris' and '1' are the same node"},
      {&named, {"3", "03"}, "Terminals: '3' and '03' are the same node"},
      {&none, {"1", "2"}, "Terminals: '1' is neither a node's name nor a node number (1..0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.entries));
    try {
      ResolveTerminals(c.entries, *c.network, kField);
      ADD_FAILURE() << "accepted";
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(c.message));
    }
  }
}

}  // namespace
}  // namespace netrel
