/*
 * Runs netrel generate as a child process and checks the network text it prints. Output is parsed
 * back into a Graph, compared between seeds and fed to netrel rel, which shows that one command's
 * output is valid input for the other. Bad arguments must end with status 2, an empty stdout and a
 * single line on stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/Connectivity.h"
#include "graph/GraphFile.h"
#include "tests/cli/RunCommand.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::CommandOutcome;

// Internal to this file through the unnamed namespace, so it does not clash with helpers of the
// same name in other test files.
CommandOutcome Netrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

TEST(GenerateCommand, PrintsAConnectedNetworkThatRelReads) {
  const CommandOutcome first =
      Netrel({"generate", "--nodes", "20", "--links", "35", "--seed", "5"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const Graph g = ParseGraphText(first.out, "output");
  EXPECT_EQ(NodeCount(g), 20);
  EXPECT_EQ(LinkCount(g), 35);
  EXPECT_TRUE(testing::IsWellFormed(g));
  EXPECT_TRUE(IsConnected(g));

  // The same seed must repeat the text exactly, also when numbers are written with a plus sign or
  // a leading space; a different seed must change it.
  EXPECT_EQ(Netrel({"generate", "--nodes", "20", "--links", "35", "--seed", "5"}).out, first.out);
  EXPECT_EQ(Netrel({"generate", "--nodes", "+20", "--links", " 35", "--seed", "+5"}).out,
            first.out);
  EXPECT_NE(Netrel({"generate", "--nodes", "20", "--links", "35", "--seed", "6"}).out, first.out);

  const auto file = testing::TempPath("generated.txt");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // rel opens it.
  std::ofstream(file) << first.out;
  const CommandOutcome rel = Netrel({"rel", file.string()});
  EXPECT_EQ(rel.status, 0) << rel.err;
  std::filesystem::remove(file);
}

TEST(GenerateCommand, SmallestNetworks) {
  // Needs no seed, as two nodes and one link allow only one network. The first line holds offsets
  // into the second: node 1 has entries 0 to 1 and node 2 entries 1 to 2, so the link appears once
  // from each end.
  EXPECT_EQ(Netrel({"generate", "--nodes", "2", "--links", "1"}).out, "0 1 2\n2 1\n");
  const CommandOutcome triangle = Netrel({"generate", "--nodes=3", "--links=3", "--seed=1"});
  ASSERT_EQ(triangle.status, 0) << triangle.err;
  // Each node of a triangle has two neighbours, hence offsets in steps of 2. Only this line is
  // compared; the order of the neighbours is left open.
  EXPECT_THAT(triangle.out, ::testing::StartsWith("0 2 4 6\n"));
}

TEST(GenerateCommand, RefusalsAreOneLineWithStatusTwo) {
  // A message ending in a line break also pins the end of the line, the others only a part of it.
  // The 19..190 range is 20 - 1 links, the fewest that connect 20 nodes, up to 20 * 19 / 2 pairs.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--nodes", "20", "--links", "200"},
       "netrel generate: Number of Edges: 200 is outside 19..190 for 20 nodes\n"},
      {{"--nodes", "0", "--links", "0"},
       "netrel generate: Number of Vertex: 0 is outside 1..32766"},
      {{"--nodes", "32767", "--links", "32766"},
       "netrel generate: Number of Vertex: 32767 is outside 1..32766 (the most nodes a network "
       "file holds)"},
      {{"--links", "5"}, "netrel generate: --nodes is required (see netrel generate --help)\n"},
      {{"--nodes", "abc", "--links", "3"}, "Number of Vertex: 'abc' is not a whole number"},
      {{"--nodes", "70000", "--links", "3"}, "Number of Vertex: 70000 is outside 0..65535"},
      {{"--nodes", "5", "--links", "6", "--seed", "-1"},
       "Seed: -1 is outside 0..18446744073709551615"},
      {{"--nodes", "5", "--links", "6", "--seed", "99999999999999999999"},
       "Seed: 99999999999999999999 is outside 0..18446744073709551615"},
      {{"--nodes", "5", "--links", "6", "extra"}, "unexpected 'extra'"},
      {{"--nodes", "5", "--links", "6", "--json"}, "unknown option --json"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"generate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandOutcome outcome = Netrel(args);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_THAT(outcome.err, ::testing::HasSubstr(c.message));
    // With the status and the empty stdout above, this keeps a refusal to one line, so no usage
    // text may follow it.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

TEST(GenerateCommand, HelpDescribesTheOptions) {
  const CommandOutcome help = Netrel({"generate", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, ::testing::StartsWith("usage: netrel generate --nodes N --links M"));
  EXPECT_THAT(help.out, ::testing::HasSubstr("--seed"));
}

}  // namespace
}  // namespace netrel
