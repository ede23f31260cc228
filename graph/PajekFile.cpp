// Pajek through igraph: node names from the labels of the *Vertices section, positions from
// the coordinates that follow them.
#include "graph/IgraphFile.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

// The node counts of the *Vertices lines, checked before igraph reads the file: igraph sets up
// every declared node first, so a 31-byte file declaring 100 million would take gigabytes.
void CheckDeclaredNodes(std::string_view text, const std::string& name) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view row = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (Lower(row.substr(0, 9)) != "*vertices") continue;
    std::string_view count = TrimBlanks(row.substr(9));
    count = count.substr(0, count.find_first_of(" \t"));
    try {
      ReadWholeNumber(count, "*Vertices", 0, kMaxNetworkNodes);
    } catch (const NetrelError& e) {
      throw IoError(Place(name, line) + ": " + e.what() + " (the most nodes a network can have)");
    }
  }
}

}  // namespace

RawNetwork ReadPajekText(std::string_view text, const std::string& name,
                         const std::string& attribute) {
  CheckDeclaredNodes(text, name);
  RawNetwork raw;
  std::vector<std::string> warnings;
  ReadWithIgraph(
      text, name, IgraphFormat::Pajek,
      [&](const igraph_t& g) {
        raw = RawFromIgraph(g, attribute, name);
        if (raw.nodes > kMaxNetworkNodes) return;
        raw.names = IgraphNodeNames(g, {"name", "id"});
        raw.coordinates = IgraphCoordinates(g, "x", "y");
        if (!raw.coordinates.empty()) raw.coordinateKind = NetworkDetails::Coordinates::Plane;
      },
      warnings);
  raw.warnings = std::move(warnings);
  return raw;
}

}  // namespace netrel::detail
