// Pajek through igraph: node names from the labels of the *Vertices section, positions from
// the coordinates that follow them.
#include "graph/IgraphFile.h"

namespace netrel::detail {

RawNetwork ReadPajekText(std::string_view text, const std::string& name,
                         const std::string& attribute) {
  RawNetwork raw;
  ReadWithIgraph(text, name, IgraphFormat::Pajek, [&](const igraph_t& g) {
    raw = RawFromIgraph(g, attribute, name);
    if (raw.nodes > kMaxNetworkNodes) return;
    raw.names = IgraphNodeNames(g, {"name", "id"});
    raw.coordinates = IgraphCoordinates(g, "x", "y");
    if (!raw.coordinates.empty()) raw.coordinateKind = NetworkDetails::Coordinates::Plane;
  });
  return raw;
}

}  // namespace netrel::detail
