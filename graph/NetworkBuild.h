#pragma once

// What the format readers share: the network as a file lists it, before the reliability
// choice, the merging of parallel links and the model's bounds are applied.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/NetworkFile.h"

namespace netrel::detail {

struct RawLink {
  int u = 0, v = 0;  // node indices from 0
  int line = 0;      // the line of the file where the link is written; 0 when not known
  // The reliability the file gives: a number, or a text still to be read as one. Neither
  // (no number, empty text) when the link has none.
  std::optional<double> number;
  std::string text;
};

struct RawNetwork {
  int nodes = 0;
  std::vector<std::string> names;  // one per node; empty: the nodes' numbers
  NetworkDetails::Coordinates coordinateKind = NetworkDetails::Coordinates::None;
  std::vector<Point> coordinates;
  std::vector<RawLink> links;
  // The links carry the file's own reliabilities though no attribute was named (an edge
  // list's third column).
  bool ownValues = false;
  // The values are columns of lines (an edge list), not attributes with a name.
  bool columns = false;
  // With an attribute named: whether the file knows it, and which link attributes it has.
  bool attributeFound = false;
  std::vector<std::string> linkAttributes;
  // The links are arcs, u the tail and v the head.
  bool directed = false;
  // What the reading library warned of, each line naming the file.
  std::vector<std::string> warnings;
};

// More links than this in a file are refused before they are merged: no network of the
// model needs them, and they would only take memory.
inline constexpr int kMaxFileLinks = 1 << 20;

// Why a node's geographic coordinate cannot be one, for a reader's message ("Latitude 91 is
// outside -90..90"); empty when it can. A longitude may run -180..180 or 0..360.
std::string CoordinateFault(std::string_view name, double value);

// Applies the reliability choice and the model's bounds to what a reader found.
LoadedNetwork BuildNetwork(const RawNetwork& raw, NetworkFormat format,
                           const LinkReliabilityChoice& choice, const std::string& name);

// One reader per format; attribute is the link attribute to take reliabilities from (empty:
// none). The input/output error, beginning with name, for a malformed file.
RawNetwork ReadGmlText(std::string_view text, const std::string& name,
                       const std::string& attribute);
RawNetwork ReadGraphMlText(std::string_view text, const std::string& name,
                           const std::string& attribute);
RawNetwork ReadPajekText(std::string_view text, const std::string& name,
                         const std::string& attribute);
RawNetwork ReadEdgeListText(std::string_view text, const std::string& name);

// A name or token as a message shows it: quoted, unprintable bytes escaped, long ones cut.
std::string Quoted(std::string_view text);
// "name, line 4" or "name": where a message points, the name escaped.
std::string Place(const std::string& name, int line = 0);

}  // namespace netrel::detail
