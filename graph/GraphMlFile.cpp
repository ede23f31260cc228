// GraphML through igraph: node names from a "label" or "name" attribute, else the node ids;
// positions from numeric "x" and "y" node attributes (as Gephi writes them).
#include "graph/IgraphFile.h"

namespace netrel::detail {

RawNetwork ReadGraphMlText(std::string_view text, const std::string& name,
                           const std::string& attribute) {
  RawNetwork raw;
  ReadWithIgraph(text, name, IgraphFormat::GraphMl, [&](const igraph_t& g) {
    raw = RawFromIgraph(g, attribute, name);
    if (raw.nodes > kMaxNetworkNodes) return;
    raw.names = IgraphNodeNames(g, {"label", "name", "id"});
    raw.coordinates = IgraphCoordinates(g, "x", "y");
    if (!raw.coordinates.empty()) raw.coordinateKind = NetworkDetails::Coordinates::Plane;
  });
  return raw;
}

}  // namespace netrel::detail
