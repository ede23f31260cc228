#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"

namespace netrel {

// The file formats a network is read from.
enum class NetworkFormat {
  GraphFile,  // the two-line file: line 1 the Start table, line 2 the Adj table
  Gml,        // GML (Internet Topology Zoo, networkx, Gephi, yEd)
  GraphMl,    // GraphML
  EdgeList,   // "u v" or "u v p" per line, '#' comments, names as tokens
  Pajek,      // Pajek .net
};

struct NetworkFormatInfo {
  NetworkFormat format;
  const char* name;                     // as --format takes it
  const char* description;              // for people: "GML"
  std::vector<const char*> extensions;  // lower case, with the dot
};

// Every format in the order help texts and file dialogs list them.
const std::vector<NetworkFormatInfo>& NetworkFormats();
// The format of a name ("gml"), or nullopt.
std::optional<NetworkFormat> NetworkFormatByName(std::string_view name);
const char* NetworkFormatName(NetworkFormat format);
// The format for path: formatName when it is not empty, else the file's extension (a path
// without an extension, such as /dev/stdin, is a two-line graph file). The input/output error
// names the path and lists the formats for an unknown name or extension.
NetworkFormat ChooseNetworkFormat(const std::string& path, const std::string& formatName);

// Where link reliabilities come from. With an attribute, each link takes the number the file
// gives it under that name (an edge list's third column whatever the name); a link without
// one takes p, and without p the file is refused. Without an attribute, an edge list's third
// column is still the reliability of the lines that have one; every other link takes p,
// 0.5 when p is not given.
struct LinkReliabilityChoice {
  std::optional<double> p;
  std::string attribute;
  // The failure probability that goes with p, when it was stated apart (read from the same
  // text, or given directly); 1 - p when not.
  std::optional<double> q = {};
  // The file's values (the attribute, an edge list's third column) are failure probabilities,
  // not reliabilities.
  bool failures = false;
  // How arcs of a directed file become links. Reciprocal: a pair of arcs u -> v, v -> u is one
  // link, an arc without its reverse is refused. Undirected: every arc is a link.
  enum class Arcs { Reciprocal, Undirected };
  Arcs arcs = Arcs::Reciprocal;
  // Parallel links stay links of their own (a multigraph: a node's run names the other end once
  // per link) instead of becoming one, for what counts the file's links as they are (netrel
  // poly). A reciprocal pair of arcs is still one link, and self-loops are still left out. A
  // two-line graph file has no parallel links to keep.
  bool keepParallel = false;
};

// What a file says about a network beyond its Graph.
struct NetworkDetails {
  enum class Coordinates { None, Geographic, Plane };

  NetworkFormat format = NetworkFormat::GraphFile;
  std::vector<std::string> names;  // entry v - 1 names node v
  // Geographic: x the longitude, y the latitude; Plane: the drawing's x and y, y growing
  // downwards. Entry v - 1 is node v; NaN for a node the file gives no position. Empty
  // with Coordinates::None.
  Coordinates coordinateKind = Coordinates::None;
  std::vector<Point> coordinates;
  int mergedLinks = 0;      // parallel links folded into one
  int selfLoops = 0;        // links from a node to itself, left out
  bool directed = false;    // the file's links are arcs
  int reciprocalPairs = 0;  // pairs of arcs u -> v, v -> u read as one link each
  // What was read other than written, one escaped line each naming the file: the warnings of
  // the library that read it.
  std::vector<std::string> warnings;
};

// The name of node (1..n) as names gives it (entry node - 1, as NetworkDetails::names), or its
// number where names has no entry for it or the entry is empty.
std::string NodeName(const std::vector<std::string>& names, int node);
// The link between nodes u and v for people: "Amsterdam - London", each end by NodeName.
std::string LinkName(const std::vector<std::string>& names, int u, int v);

struct LoadedNetwork {
  Graph G;
  NetworkDetails details;
};

// The model's bounds on a network read from a file.
inline constexpr int kMaxNetworkNodes = 32766;
// No network within the bounds needs a larger file: a larger one is refused once this much
// has been read, so an endless input (/dev/zero) ends too.
inline constexpr std::size_t kMaxNetworkFileBytes = std::size_t{64} << 20;

// Reads the network in path ("-": standard input, named so in messages): the format as
// ChooseNetworkFormat says, the links' reliabilities as choice says. Each link's failure
// probability is kept beside its reliability in G.Q, both from the same decimal text.
// Parallel links become one that fails with q1 q2 ... and works with p1 + q1 p2 + ... (unless
// choice.keepParallel); links from a node to itself are left out; the arcs of a directed file
// become links as choice.arcs says; the network may be disconnected. Every fault of the file
// (unreadable, malformed, a value that is not a number in 0..1, too many nodes or links) is the
// input/output error, its message one line beginning with the path and naming the line; a p
// or q outside 0..1 is the range error, and so is reading beyond the memory limit.
LoadedNetwork ReadNetwork(const std::string& path, const std::string& formatName = "",
                          const LinkReliabilityChoice& choice = {});
// The same for the content of a file already in memory; name stands for the file in messages.
LoadedNetwork ParseNetworkText(std::string_view text, NetworkFormat format,
                               const LinkReliabilityChoice& choice, const std::string& name);

// Writes G to path as a two-line graph file, GML or GraphML; in the last two each link carries
// its reliability under "reliability" with 17 significant digits, so ReadNetwork with that
// attribute gives G back. Another format, or a file that cannot be written, is the
// input/output error naming the path.
void WriteNetwork(const std::string& path, const Graph& G, NetworkFormat format);

}  // namespace netrel
