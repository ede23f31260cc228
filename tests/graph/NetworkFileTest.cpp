#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "graph/GraphFile.h"
#include "graph/NetworkFile.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const fs::path kData = NETREL_TEST_DATA;

std::string Data(const std::string& file) { return (kData / file).string(); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of the test's own in the temporary folder, removed at the end of the test.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text)
      : path_(fs::temp_directory_path() / ("netrel_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(++count_) + "_" + name)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { fs::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

// The links of a network as "a-b" by node names (smaller name first) with their reliability.
std::map<std::string, double> NamedLinks(const LoadedNetwork& network) {
  std::map<std::string, double> links;
  const Graph& g = network.G;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      const std::string& a = network.details.names[v - 1];
      const std::string& b = network.details.names[g.Adj[k] - 1];
      if (a < b) links[a + "-" + b] = g.Pr[k];
    }
  }
  return links;
}

// Every link in both runs with the same reliability, no self-loop, no parallel link.
void ExpectWellFormed(const Graph& g) {
  std::map<std::pair<int, int>, double> seen;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      EXPECT_NE(g.Adj[k], v);
      EXPECT_TRUE(seen.emplace(std::pair{v, int(g.Adj[k])}, g.Pr[k]).second) << v;
    }
  }
  for (const auto& [link, p] : seen) {
    const auto back = seen.find({link.second, link.first});
    ASSERT_NE(back, seen.end());
    EXPECT_EQ(back->second, p);
  }
}

std::string WindowsLineEnds(const std::string& text) {
  std::string converted;
  for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

struct FormatCase {
  const char* file;
  LinkReliabilityChoice choice;
  int nodes;
  std::map<std::string, double> links;
  int merged, selfLoops;
};

TEST(ReadNetwork, EveryFormatReadsItsRealWorldVariants) {
  const FormatCase cases[] = {
      // Topology Zoo: a multigraph, Longitude/Latitude, LinkLabel, an entity in a label.
      {"zoo.gml",
       {},
       4,
       {{"Amsterdam-London", 0.75},
        {"Amsterdam-Paris", 0.5},
        {"London-Paris", 0.5},
        {"Customer \"Big\" Site-Paris", 0.5}},
       1,
       0},
      {"drawing.gml",
       {0.9, ""},
       3,
       {{"core a-core b", 0.9}, {"core b-edge 'c'", 0.9}, {"core a-edge 'c'", 0.9}},
       0,
       1},
      // A number written as a string counts; a link without the attribute takes p.
      {"reliabilities.gml",
       {0.3, "reliability"},
       4,
       {{"A-B", 1 - 0.1 * 0.5}, {"B-C", 0.8}, {"C-D", 0.3}, {"A-D", 0.7}},
       1,
       0},
      // Gephi: names from the label, a node without one keeps its id.
      {"gephi.graphml",
       {0.6, "reliability"},
       4,
       {{"Milan-Rome & \"Vatican\"", 0.9},
        {"Milan-Naples", 0.8},
        {"Naples-Rome & \"Vatican\"", 0.7},
        {"Naples-n3", 0.6}},
       0,
       0},
      // Pajek with Windows line ends, quoted labels and a node without links.
      {"airports.net",
       {0.4, "weight"},
       4,
       {{"New York-O'Hare", 1 - 0.1 * 0.5},
        {"Los Angeles-O'Hare", 0.8},
        {"Los Angeles-New York", 0.4}},
       1,
       0},
      // Comments, a blank line, a quoted name, a self-loop and a parallel link.
      {"comments.edges",
       {},
       4,
       {{"Amsterdam-London", 1 - 0.1 * 0.5},
        {"London-Paris", 0.8},
        {"London-New York", 0.7},
        {"Amsterdam-Paris", 0.6}},
       1,
       1},
      {"mixed.edges", {0.25, ""}, 3, {{"a-b", 0.9}, {"b-c", 0.25}, {"a-c", 0.8}}, 0, 0},
      {"triangle.txt", {}, 3, {{"1-2", 0.5}, {"1-3", 0.5}, {"2-3", 0.5}}, 0, 0},
      {"triangle.txt", {0.75, ""}, 3, {{"1-2", 0.75}, {"1-3", 0.75}, {"2-3", 0.75}}, 0, 0},
  };
  for (const FormatCase& c : cases) {
    const std::string text = ReadText(Data(c.file));
    // The file as it is, with Windows line ends, and behind a UTF-8 byte order mark.
    const std::pair<const char*, std::string> variants[] = {
        {"as written", text}, {"CRLF", WindowsLineEnds(text)}, {"BOM", "\xEF\xBB\xBF" + text}};
    for (const auto& [variant, content] : variants) {
      SCOPED_TRACE(std::string(c.file) + ", " + variant);
      const TempFile file(c.file, content);
      const LoadedNetwork network = ReadNetwork(file.Path(), "", c.choice);
      ExpectWellFormed(network.G);
      EXPECT_EQ(NodeCount(network.G), c.nodes);
      EXPECT_EQ(network.details.names.size(), static_cast<std::size_t>(c.nodes));
      const std::map<std::string, double> links = NamedLinks(network);
      ASSERT_EQ(links.size(), c.links.size());
      for (const auto& [link, p] : c.links) {
        ASSERT_TRUE(links.count(link)) << link;
        EXPECT_NEAR(links.at(link), p, 1e-15) << link;
      }
      EXPECT_EQ(network.details.mergedLinks, c.merged);
      EXPECT_EQ(network.details.selfLoops, c.selfLoops);
    }
  }
}

// A network written as GML or GraphML reads back link for link, each reliability to the last
// bit (0.1 and 1 - 1e-12 have no short decimal form); a format without a writer is refused
// naming the file.
TEST(WriteNetwork, GmlAndGraphMlReadBackToTheSameReliabilities) {
  // A 4-cycle with a chord, every link at a reliability of its own.
  Graph g;
  g.Start = {0, 3, 5, 8, 10};
  g.Adj = {2, 3, 4, 1, 3, 1, 2, 4, 1, 3};
  const double p12 = 0.1, p13 = 1 - 1e-12, p14 = 0.5, p23 = 2.0 / 3, p34 = 1e-9;
  g.Pr = {p12, p13, p14, p12, p23, p13, p23, p34, p14, p34};
  for (const auto& [name, format] : {std::pair{"written.gml", NetworkFormat::Gml},
                                     std::pair{"written.graphml", NetworkFormat::GraphMl}}) {
    const TempFile file(name, "");
    WriteNetwork(file.Path(), g, format);
    LinkReliabilityChoice choice;
    choice.attribute = "reliability";
    const LoadedNetwork back = ReadNetwork(file.Path(), "", choice);
    EXPECT_EQ(back.G.Start, g.Start) << name;
    EXPECT_EQ(back.G.Adj, g.Adj) << name;
    ASSERT_EQ(back.G.Pr.size(), g.Pr.size()) << name;
    for (std::size_t k = 0; k < g.Pr.size(); ++k)
      EXPECT_EQ(back.G.Pr[k], g.Pr[k]) << name << " entry " << k;
  }
  try {
    WriteNetwork("/tmp/x.net", g, NetworkFormat::Pajek);
    FAIL() << "Pajek has no writer";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), StartsWith("/tmp/x.net: a network is written as"));
  }
  EXPECT_THROW(WriteNetwork("/nonexistent-folder/x.gml", g, NetworkFormat::Gml), IoError);
}

// The two-line file against its tables as written by hand: every run in the order the file
// gives it (the unsorted one too), every link at 0.5 or at the p asked for, the nodes named by
// their numbers; what follows line 2 is not read.
TEST(ReadNetwork, TheTwoLineFileKeepsItsRunsAsWritten) {
  const TempFile unsorted("unsorted.txt", "0 3 5 7 8\n4 3 2 3 1 2 1 1\nnot a table\n");
  const struct {
    std::string path;
    std::optional<double> p;
    massiv start, adj;
  } cases[] = {
      {Data("petersen.txt"),
       std::nullopt,
       {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30},
       {2, 5, 6, 1, 3, 7,  2, 4, 8,  3, 5, 9, 1, 4, 10,
        1, 8, 9, 2, 9, 10, 3, 6, 10, 4, 6, 7, 5, 7, 8}},
      // Tabs, a blank at the end of a line and Windows line ends.
      {Data("triangle_windows.txt"), std::nullopt, {0, 2, 4, 6}, {2, 3, 1, 3, 1, 2}},
      {Data("triangle_tail.txt"), 0.9, {0, 2, 4, 7, 8}, {2, 3, 1, 3, 1, 2, 4, 3}},
      {Data("single_node.txt"), std::nullopt, {0, 0}, {}},
      {unsorted.Path(), 0.25, {0, 3, 5, 7, 8}, {4, 3, 2, 3, 1, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const LoadedNetwork network = ReadNetwork(c.path, "", {c.p, ""});
    const Graph& g = network.G;
    EXPECT_EQ(g.Start, c.start);
    EXPECT_EQ(g.Adj, c.adj);
    const double p = c.p.value_or(0.5);
    ASSERT_EQ(g.Pr.size(), c.adj.size());
    for (std::size_t k = 0; k < g.Pr.size(); ++k) {
      EXPECT_EQ(g.Pr[k], p) << "entry " << k;
      EXPECT_EQ(LinkFailure(g, k), 1 - p) << "entry " << k;
    }
    ASSERT_EQ(network.details.names.size(), c.start.size() - 1);
    for (std::size_t v = 0; v < network.details.names.size(); ++v) {
      EXPECT_EQ(network.details.names[v], std::to_string(v + 1));
    }
    EXPECT_EQ(network.details.format, NetworkFormat::GraphFile);
  }
}

TEST(ReadNetwork, KeepsTheCoordinatesTheFileGives) {
  using Kind = NetworkDetails::Coordinates;
  const struct {
    const char* file;
    Kind kind;
    int node;  // from 1
    double x, y;
  } cases[] = {
      {"zoo.gml", Kind::Geographic, 1, 4.88969, 52.37403},
      {"zoo.gml", Kind::Geographic, 3, 2.3488, 48.85341},
      {"zoo.gml", Kind::Geographic, 4, NAN, NAN},  // the file gives it no place
      {"drawing.gml", Kind::Plane, 3, 200, 250},
      {"gephi.graphml", Kind::Plane, 1, -20.5, 10},
      {"gephi.graphml", Kind::Plane, 4, NAN, NAN},
      {"airports.net", Kind::Plane, 2, 0.5, 0.9},
      {"comments.edges", Kind::None, 0, 0, 0},
      {"k5.txt", Kind::None, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " node " + std::to_string(c.node));
    const NetworkDetails details = ReadNetwork(Data(c.file), "", {0.5, ""}).details;
    EXPECT_EQ(details.coordinateKind, c.kind);
    if (c.kind == Kind::None) {
      EXPECT_TRUE(details.coordinates.empty());
      continue;
    }
    ASSERT_EQ(details.coordinates.size(), details.names.size());
    const Point& p = details.coordinates[c.node - 1];
    if (std::isnan(c.x)) {
      EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
    } else {
      EXPECT_DOUBLE_EQ(p.x, c.x);
      EXPECT_DOUBLE_EQ(p.y, c.y);
    }
  }
}

TEST(ReadNetwork, FormatComesFromTheNameOrTheExtension) {
  const struct {
    std::string path, format;
    NetworkFormat expected;
  } cases[] = {
      {"a.txt", "", NetworkFormat::GraphFile},
      {"a.graph", "", NetworkFormat::GraphFile},
      {"/dev/stdin", "", NetworkFormat::GraphFile},
      {"dir.v2/net", "", NetworkFormat::GraphFile},
      {"a.GML", "", NetworkFormat::Gml},
      {"a.graphml", "", NetworkFormat::GraphMl},
      {"a.xml", "", NetworkFormat::GraphMl},
      {"a.edges", "", NetworkFormat::EdgeList},
      {"a.edgelist", "", NetworkFormat::EdgeList},
      {"a.el", "", NetworkFormat::EdgeList},
      {"a.net", "", NetworkFormat::Pajek},
      {"a.paj", "", NetworkFormat::Pajek},
      {"a.txt", "gml", NetworkFormat::Gml},
      {"a.csv", "EdgeList", NetworkFormat::EdgeList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.format);
    EXPECT_EQ(ChooseNetworkFormat(c.path, c.format), c.expected);
  }
  for (const auto& [path, format] : {std::pair{"a.csv", ""}, {"a.txt", "dot"}}) {
    SCOPED_TRACE(path);
    try {
      ChooseNetworkFormat(path, format);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), StartsWith(std::string(path) + ": "));
      for (const char* listed : {"graph (.txt, .graph)", "gml (.gml)", "graphml (.graphml, .xml)",
                                 "edgelist (.edges, .edgelist, .el)", "pajek (.net, .paj)"}) {
        EXPECT_THAT(e.what(), HasSubstr(listed));
      }
    }
  }
}

TEST(ReadNetwork, BrokenFilesAreRefusedInOneLineNamingTheFile) {
  const struct {
    const char* name;
    std::string file;
    LinkReliabilityChoice choice;
    std::string message;  // after "path"
  } cases[] = {
      {"missing", Data("absent.gml"), {}, ": cannot open the file"},
      {"GML syntax", Data("broken.gml"), {}, ", line 1: the graph list opened here is not closed"},
      {"GraphML tags", Data("broken.graphml"), {}, ", line 7: Opening and ending tag mismatch"},
      {"Pajek node", Data("broken.net"), {}, ": Out-of-range vertex IDs"},
      {"value not a number",
       Data("bad_reliability.gml"),
       {0.5, "reliability"},
       ", line 6 (B - C): 'reliability': 'high' is not a number"},
      {"attribute missing without p",
       Data("reliabilities.gml"),
       {std::nullopt, "reliability"},
       ", line 10 (C - D) has no attribute 'reliability'"},
      {"attribute absent from the file",
       Data("zoo.gml"),
       {std::nullopt, "speed"},
       ", line 36 (Amsterdam - London) has no attribute 'speed' and no fixed reliability is "
       "given; the file's links have 'LinkLabel', 'LinkSpeed', 'key'"},
      {"attribute not a number",
       Data("zoo.gml"),
       {0.5, "LinkLabel"},
       ", line 36 (Amsterdam - London): 'LinkLabel': '10 Gbps' is not a number"},
      {"attribute out of range",
       Data("zoo.gml"),
       {0.5, "LinkSpeed"},
       ", line 36 (Amsterdam - London): 'LinkSpeed': 10 is outside 0..1"},
      {"third column missing", Data("mixed.edges"), {}, ", line 2 (b - c) gives no reliability"},
      {"decimal comma",
       Data("bad_value.edges"),
       {},
       ", line 2 (b - c): reliability: '0,8' is not a number"},
      {"one name", Data("one_name.edges"), {}, ", line 2: one name, but a link needs two"},
      {"dict column", Data("four_fields.edges"), {}, ", line 1: 5 fields"},
      {"open quote", Data("open_quote.edges"), {}, ", line 2: a quote is not closed"},
      {"attribute of a two-line file",
       Data("k5.txt"),
       {std::nullopt, "reliability"},
       ": a two-line graph file gives its links no attribute 'reliability'"},
      {"two-line table", Data("bad_neighbour.txt"), {}, ", line 2: neighbour 9 is outside 1..3"},
      {"endless input", "/dev/zero", {}, ": the file is larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string format = c.file == "/dev/zero" ? "gml" : "";
    try {
      ReadNetwork(c.file, format, c.choice);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), StartsWith(c.file + c.message));
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
  }
}

TEST(ReadNetwork, EmptyAndBlankFilesOfEveryFormatAreRefused) {
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    for (const std::string content : {"", "\xEF\xBB\xBF", " \r\n\n", "# only a comment\n"}) {
      SCOPED_TRACE(std::string(info.name) + " '" + content + "'");
      const TempFile file("empty", content);
      EXPECT_THROW(ReadNetwork(file.Path(), info.name), IoError);
    }
  }
}

TEST(ReadNetwork, ValuesOutsideZeroToOneAreRefused) {
  for (const std::string value : {"1.5", "-0.1", "nan", "inf", "1e400"}) {
    SCOPED_TRACE(value);
    const TempFile file("value.edges", "a b 0.5\nb c " + value + "\n");
    EXPECT_THROW(ReadNetwork(file.Path()), IoError);
  }
  for (const double p : {-0.5, 1.5, double(NAN)}) {
    EXPECT_THROW(ReadNetwork(Data("k5.txt"), "", {p, ""}), RangeError) << p;
  }
  // The bounds themselves are reliabilities.
  const TempFile bounds("bounds.edges", "a b 0\nb c 1\n");
  EXPECT_EQ(NamedLinks(ReadNetwork(bounds.Path())),
            (std::map<std::string, double>{{"a-b", 0}, {"b-c", 1}}));
}

TEST(ReadNetwork, ParallelLinksMergeIntoOneExactForConnectivity) {
  // Three links between the same ends fail together only when all three fail.
  const TempFile file("parallel.edges", "a b 0.5\nb a 0.5\na b 0.9\n");
  const LoadedNetwork network = ReadNetwork(file.Path());
  EXPECT_EQ(LinkCount(network.G), 1);
  EXPECT_NEAR(network.G.Pr[0], 1 - 0.5 * 0.5 * 0.1, 1e-15);
  EXPECT_EQ(network.details.mergedLinks, 2);
}

TEST(ReadNetwork, ParallelLinksStayApartWhenAskedTo) {
  // Each of the three links keeps its own reliability; the self-loop is still left out.
  const TempFile file("parallel.edges", "a b 0.5\nb a 0.25\na b 0.9\nb b 0.3\nb c\n");
  LinkReliabilityChoice keep{0.75, ""};
  keep.keepParallel = true;
  const LoadedNetwork network = ReadNetwork(file.Path(), "", keep);
  EXPECT_EQ(LinkCount(network.G), 4);
  EXPECT_EQ(network.details.mergedLinks, 0);
  EXPECT_EQ(network.details.selfLoops, 1);
  const Graph& g = network.G;
  ASSERT_EQ(NodeCount(g), 3);
  // Node a's run: b three times, in the file's order, with the file's values.
  ASSERT_EQ(Degree(g, 1), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(g.Adj[static_cast<std::size_t>(k)], 2);
  EXPECT_EQ(g.Pr[0], 0.5);
  EXPECT_EQ(g.Pr[1], 0.25);
  EXPECT_EQ(g.Pr[2], 0.9);
  EXPECT_EQ(Degree(g, 2), 4);
  EXPECT_EQ(Degree(g, 3), 1);
  EXPECT_EQ(g.Pr[static_cast<std::size_t>(g.Start[2])], 0.75);  // c - b takes the fixed value
  // Without the option the same file reads as before: one a - b link, two merged.
  const LoadedNetwork merged = ReadNetwork(file.Path(), "", {0.75, ""});
  EXPECT_EQ(LinkCount(merged.G), 2);
  EXPECT_EQ(merged.details.mergedLinks, 2);
}

TEST(ReadNetwork, ParallelArcsStayApartAndReciprocalPairsStayOne) {
  // Six arcs: three reciprocal pairs are still three links; read as links, six.
  LinkReliabilityChoice reciprocal;
  reciprocal.keepParallel = true;
  LinkReliabilityChoice undirected = reciprocal;
  undirected.arcs = LinkReliabilityChoice::Arcs::Undirected;
  const LoadedNetwork pairs = ReadNetwork(Data("directed_triangle.gml"), "", reciprocal);
  EXPECT_EQ(LinkCount(pairs.G), 3);
  EXPECT_EQ(pairs.details.reciprocalPairs, 3);
  const LoadedNetwork arcs = ReadNetwork(Data("directed_triangle.gml"), "", undirected);
  EXPECT_EQ(LinkCount(arcs.G), 6);
  EXPECT_EQ(arcs.details.mergedLinks, 0);
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(Degree(arcs.G, v), 4) << v;
}

TEST(ReadNetwork, NetworksBeyondTheModelEndInOneMessage) {
  std::string manyNodes, manyLinks, gmlNodes = "graph [\n";
  for (int i = 0; i < 32767; ++i) manyNodes += std::to_string(i) + " x" + std::to_string(i) + "\n";
  for (int a = 0, count = 0; count <= 32767; ++a) {
    for (int b = a + 1; b < 300 && count <= 32767; ++b, ++count) {
      manyLinks += std::to_string(a) + " " + std::to_string(b) + "\n";
    }
  }
  for (int i = 0; i < 32767; ++i) gmlNodes += "node [ id " + std::to_string(i) + " ]\n";
  gmlNodes += "]\n";
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"nodes.edges", manyNodes, "is one more than the 32766 a network can have"},
      {"links.edges", manyLinks, "32768 links are more than the 32767 a network can have"},
      {"nodes.gml", gmlNodes, "32767 nodes are more than the 32766 a network can have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.name, c.text);
    try {
      ReadNetwork(file.Path());
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(ReadNetwork, ReadsFromAPipe) {
  const fs::path fifo = fs::temp_directory_path() / ("netrel_fifo_" + std::to_string(::getpid()));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] { std::ofstream(fifo) << "a b 0.9\nb c\n"; });
  const LoadedNetwork network = ReadNetwork(fifo.string(), "edgelist", {0.5, ""});
  writer.join();
  fs::remove(fifo);
  EXPECT_EQ(NamedLinks(network), (std::map<std::string, double>{{"a-b", 0.9}, {"b-c", 0.5}}));
}

// What a file says is what is read: keys for all elements, pairs of arcs.
TEST(ReadNetwork, ReadsWhatTheFileSays) {
  LinkReliabilityChoice undirected;
  undirected.arcs = LinkReliabilityChoice::Arcs::Undirected;
  const struct {
    const char* file;
    LinkReliabilityChoice choice;
    std::map<std::string, double> links;
    int merged, pairs;
  } cases[] = {
      // The file's 0.3, not the fallback 0.9.
      {"for_all_key.graphml", {0.9, "reliability"}, {{"a-b", 0.3}}, 0, 0},
      // Six arcs are three links, each 0.5 as every link without a value.
      {"directed_triangle.gml", {}, {{"a-b", 0.5}, {"b-c", 0.5}, {"a-c", 0.5}}, 0, 3},
      {"directed_triangle.net", {}, {{"a-b", 0.5}, {"b-c", 0.5}, {"a-c", 0.5}}, 0, 3},
      // Every arc a link: two parallel links of 0.5 fail together with 0.25.
      {"directed_triangle.gml", undirected, {{"a-b", 0.75}, {"b-c", 0.75}, {"a-c", 0.75}}, 3, 0},
      {"one_way.gml", undirected, {{"a-b", 0.5}, {"b-c", 0.5}, {"a-c", 0.5}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const LoadedNetwork network = ReadNetwork(Data(c.file), "", c.choice);
    EXPECT_EQ(NamedLinks(network), c.links);
    EXPECT_EQ(network.details.mergedLinks, c.merged);
    EXPECT_EQ(network.details.reciprocalPairs, c.pairs);
  }
}

// Each file below once gave a network other than the one it describes, or took memory out
// of proportion; each is now refused in one line naming the place and what is wrong.
TEST(ReadNetwork, RefusesWhatItCannotReadFaithfully) {
  const LinkReliabilityChoice attribute{0.1, "reliability"};
  const struct {
    const char* file;
    LinkReliabilityChoice choice;
    std::string message;  // after the path
  } cases[] = {
      {"hex_value.gml", attribute, ", line 4: 'reliability': '0x1p-3' is not a number"},
      {"junk_value.gml", attribute, ", line 6: 'reliability': '0.95abc' is not a number"},
      {"nan_value.gml", attribute, ", line 4: 'reliability': 'NaN' is not a number"},
      {"nan_value.graphml", attribute, ", line 7 (a - b): 'reliability': 'NaN' is not a number"},
      {"entity.graphml", attribute, ", line 2: the document declares entities"},
      {"undeclared_node.graphml", {}, ", line 7: the edge's target 'c' is the id of no node"},
      {"nested_graph.graphml", {}, ", line 5: a graph nested in a node"},
      {"hyperedge.graphml", {}, ", line 7: a hyperedge; hyperedges are not read"},
      {"duplicate_node.graphml", {}, ", line 6: node id 'a' is given to two nodes"},
      {"repeated_key.gml", attribute, ", line 4: 'reliability' is given twice in one edge"},
      {"one_way.gml", {}, ", line 6 (a -> b): an arc without its reverse"},
      {"huge_vertices.net", {}, ", line 1: *Vertices: 100000000 is outside 0..32766"},
      {"control_name.gml", attribute,
       ", line 5 ('bad\\x07name\\x1b[2J' - 'line\\x0abreak'): 'reliability': 2 is outside 0..1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      ReadNetwork(Data(c.file), "", c.choice);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), StartsWith(Data(c.file) + c.message));
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

// A number given as decimal text keeps its complement's digits: 1 - 0.999999 is 1e-6, and
// two parallel links at 0.999 fail together with 1e-3 * 1e-3 = 1e-6.
TEST(ReadNetwork, FailureProbabilitiesComeFromTheDecimalText) {
  const TempFile edges("exact.edges", "a b 0.999999\nb c 0.999\nc b 0.999\n");
  const LoadedNetwork network = ReadNetwork(edges.Path());
  const std::map<std::string, double> expected = {{"a-b", 1e-6}, {"b-c", 1e-3 * 1e-3}};
  const Graph& g = network.G;
  ASSERT_EQ(g.Q.size(), g.Adj.size());
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      const std::string a = network.details.names[v - 1], b = network.details.names[g.Adj[k] - 1];
      const std::string link = a < b ? a + "-" + b : b + "-" + a;
      EXPECT_EQ(g.Q[k], expected.at(link)) << link;
    }
  }
  // The same values as failure probabilities, and a fixed one given as q.
  LinkReliabilityChoice failures;
  failures.failures = true;
  const TempFile unavailable("q.edges", "a b 1e-6\nb c\n");
  failures.q = 0.25;
  const LoadedNetwork fromQ = ReadNetwork(unavailable.Path(), "", failures);
  EXPECT_EQ(NamedLinks(fromQ), (std::map<std::string, double>{{"a-b", 0.999999}, {"b-c", 0.75}}));
  for (std::size_t k = 0; k < fromQ.G.Q.size(); ++k) {
    EXPECT_TRUE(fromQ.G.Q[k] == 1e-6 || fromQ.G.Q[k] == 0.25) << fromQ.G.Q[k];
  }
}

// Reading counts toward the memory limit: a file of ten thousand keys is refused under a
// limit its keys exceed, instead of growing out of proportion.
TEST(ReadNetwork, ReadingStaysWithinTheMemoryLimit) {
  std::string graphml = "<graphml>\n";
  for (int i = 0; i < 10000; ++i) {
    graphml += "<key id=\"k" + std::to_string(i) + "\" for=\"all\" attr.name=\"a" +
               std::to_string(i) + "\"/>\n";
  }
  graphml +=
      "<graph><node id=\"a\"/><node id=\"b\"/><edge source=\"a\" target=\"b\"/></graph>"
      "</graphml>\n";
  const TempFile file("keys.graphml", graphml);
  EXPECT_EQ(LinkCount(ReadNetwork(file.Path()).G), 1);
  const std::size_t before = MemoryLimit();
  SetMemoryLimit(std::size_t{256} << 10);
  try {
    ReadNetwork(file.Path());
    ADD_FAILURE() << "accepted";
  } catch (const RangeError& e) {
    EXPECT_THAT(e.what(), HasSubstr("above the memory limit of 256 KiB"));
  }
  SetMemoryLimit(before);
}

TEST(ReadNetwork, DashIsStandardInput) {
  // The child's standard input is the file; its name in messages is "standard input".
  const TempFile file("stdin.edges", "a b 2\n");
  const int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  std::FILE* in = std::freopen(file.Path().c_str(), "rb", stdin);
  ASSERT_NE(in, nullptr);
  try {
    ReadNetwork("-", "edgelist");
    ADD_FAILURE() << "accepted";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), StartsWith("standard input, line 1 (a - b): reliability: 2 is outside"));
  }
  ::dup2(saved, 0);
  ::close(saved);
  std::clearerr(stdin);
}

TEST(ReadNetwork, ThreadsReadAtOnce) {
  const std::map<std::string, double> expected = NamedLinks(ReadNetwork(Data("zoo.gml")));
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const char* file = i % 3 == 0 ? "zoo.gml" : i % 3 == 1 ? "gephi.graphml" : "broken.gml";
        try {
          const LoadedNetwork network = ReadNetwork(Data(file));
          good[t] += file[0] != 'z' || NamedLinks(network) == expected;
        } catch (const IoError& e) {
          good[t] += std::string(e.what()).find("is not closed") != std::string::npos;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(4, 50));
}

TEST(NodeName, TheFilesNameElseTheNodesNumber) {
  const std::vector<std::string> names = {"Amsterdam", "", "Customer \"Big\" Site"};
  const struct {
    const std::vector<std::string>* names;
    int node;
    const char* shown;
  } cases[] = {
      {&names, 1, "Amsterdam"},
      {&names, 2, "2"},  // an unnamed node
      {&names, 3, "Customer \"Big\" Site"},
      {&names, 4, "4"},  // beyond the names the file gave
      {nullptr, 7, "7"},
  };
  const std::vector<std::string> none;
  for (const auto& c : cases) {
    EXPECT_EQ(NodeName(c.names ? *c.names : none, c.node), c.shown) << "node " << c.node;
  }
}

TEST(NodeName, ALinkByTheNamesOfItsEnds) {
  const std::vector<std::string> names = {"Amsterdam", "", "London"};
  EXPECT_EQ(LinkName(names, 1, 3), "Amsterdam - London");
  EXPECT_EQ(LinkName(names, 3, 2), "London - 2");
  EXPECT_EQ(LinkName({}, 4, 5), "4 - 5");
}

}  // namespace
}  // namespace netrel
