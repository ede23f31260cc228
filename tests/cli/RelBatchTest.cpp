#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunCommand.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

testing::CommandOutcome Netrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

std::string Data(const std::string& file) { return (fs::path(NETREL_TEST_DATA) / file).string(); }

// The rows without their last column, the seconds.
std::string Untimed(const std::string& csv) {
  return std::regex_replace(csv, std::regex(",[^,\n]*\n"), "\n");
}

TEST(RelBatch, RowsFollowTheInputOrderOnAnyNumberOfThreads) {
  // The slowest network first: its row still comes first when the others end sooner. Each
  // file once more at the end, so that the same network has two rows.
  const std::vector<std::string> files = {Data("grid5x5.txt"), Data("triangle.txt"), Data("k5.txt"),
                                          Data("tree.txt"), Data("triangle.txt")};
  std::vector<std::string> args = {"rel", "--threads", "1"};
  args.insert(args.end(), files.begin(), files.end());
  const testing::CommandOutcome one = Netrel(args);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::vector<std::string> rows = testing::Lines(one.out);
  ASSERT_EQ(rows.size(), files.size() + 1) << one.out;
  EXPECT_EQ(rows[0], "file,nodes,links,R,1-R,method,seconds");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_THAT(rows[i + 1], StartsWith(files[i] + ",")) << i;
  }
  // The triangle at p = 0.5 is up with at most one link down: 4 of 8 states.
  EXPECT_THAT(rows[2], StartsWith(Data("triangle.txt") + ",3,3,0.5,0.5,"));
  EXPECT_EQ(rows[2], rows[5].substr(0, rows[5].rfind(',')) + rows[2].substr(rows[2].rfind(',')));
  for (const std::string threads : {"2", "3", "0"}) {
    args[2] = threads;
    const testing::CommandOutcome many = Netrel(args);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(Untimed(many.out), Untimed(one.out)) << threads << " threads";
  }
}

TEST(RelBatch, OneFileKeepsItsReportAndCsvMakesItARow) {
  const testing::CommandOutcome report = Netrel({"rel", Data("triangle.txt")});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("Original    Prob: "));
  const testing::CommandOutcome row = Netrel({"rel", Data("triangle.txt"), "--csv"});
  ASSERT_EQ(row.status, 0) << row.err;
  ASSERT_EQ(testing::Lines(row.out).size(), 2u) << row.out;
  EXPECT_THAT(testing::Lines(row.out)[1], StartsWith(Data("triangle.txt") + ",3,3,0.5,0.5,"));
}

TEST(RelBatch, RefusesInOneLine) {
  const fs::path empty = testing::TempPath("empty");
  fs::create_directories(empty);
  std::ofstream(empty / "notes.md") << "no network\n";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{Data("k5.txt"), Data("tree.txt"), "--csv", "--json"}, "--csv and --json"},
      {{Data("k5.txt"), Data("tree.txt"), "--method", "estimate"}, "one network"},
      {{Data("k5.txt"), Data("tree.txt"), "--importance"}, "--importance"},
      // Options of rel on one network that take a value: named, their value no file.
      {{Data("k5.txt"), Data("tree.txt"), "--threshold", "0.5"}, "--threshold"},
      {{Data("k5.txt"), Data("tree.txt"), "--terminals", "1,2"}, "--terminals"},
      {{Data("k5.txt"), Data("tree.txt"), "--threads", "300"}, "--threads"},
      // As for one network: which of two values was meant is unclear.
      {{Data("k5.txt"), Data("tree.txt"), "--p", "0.9", "--p", "0.5"}, "--p is given twice"},
      {{empty.string()}, "holds no network file"},
      {{Data("k5.txt"), Data("no_such_file.txt")}, "no_such_file.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"rel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::CommandOutcome run = Netrel(args);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
    EXPECT_THAT(run.err, StartsWith("netrel rel: "));
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  fs::remove_all(empty);
}

// The rows never replace a network they come from, however its path is spelled: a copy, the
// same file through a symbolic link, or a folder's file.
TEST(RelBatch, RefusesAnOutputThatIsAnInput) {
  const fs::path folder = testing::TempPath("inputs");
  fs::create_directories(folder);
  fs::copy_file(Data("k5.txt"), folder / "k5.txt");
  fs::copy_file(Data("tree.txt"), folder / "tree.txt");
  fs::create_symlink(folder / "tree.txt", folder / "link.out");
  const std::string before = testing::ReadText(folder / "k5.txt");
  const std::vector<std::vector<std::string>> cases = {
      {(folder / "k5.txt").string(), Data("tree.txt"), "--output", (folder / "k5.txt").string()},
      {(folder / "k5.txt").string(), (folder / "tree.txt").string(), "--output",
       (folder / "link.out").string()},
      {folder.string(), "--output", (folder / "." / "k5.txt").string()},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"rel"};
    args.insert(args.end(), c.begin(), c.end());
    const testing::CommandOutcome run = Netrel(args);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_THAT(run.err, HasSubstr("an input of the command"));
    EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
  }
  EXPECT_EQ(testing::ReadText(folder / "k5.txt"), before);
  EXPECT_EQ(testing::ReadText(folder / "tree.txt"), testing::ReadText(Data("tree.txt")));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace netrel
