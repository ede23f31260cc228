#pragma once

// The bridge to igraph's readers. igraph keeps global state (its error handler, its attribute
// table) and is not thread-safe, so every call into it happens under one lock, inside
// ReadWithIgraph.
#include <igraph.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/NetworkBuild.h"

namespace netrel::detail {

enum class IgraphFormat { Gml, GraphMl, Pajek };

// Reads text with igraph and lets use look at the graph while the lock is held. An error
// igraph reports is the input/output error "name: what igraph said"; its warnings are added
// to warnings as "name: what igraph warned of", escaped.
void ReadWithIgraph(std::string_view text, const std::string& name, IgraphFormat format,
                    const std::function<void(const igraph_t&)>& use,
                    std::vector<std::string>& warnings);

// The nodes and links of g, each link with the value of attribute (none when it is empty);
// direction is ignored. For use inside ReadWithIgraph; name stands for the file in messages.
RawNetwork RawFromIgraph(const igraph_t& g, const std::string& attribute, const std::string& name);
// The names of g's nodes from the first of the node attributes that g has; the nodes' numbers
// when it has none of them.
std::vector<std::string> IgraphNodeNames(const igraph_t& g,
                                         const std::vector<const char*>& attributes);
// Numeric node attributes x and y as coordinates (NaN where a node lacks one); empty when g
// does not have both or no node has a position.
std::vector<Point> IgraphCoordinates(const igraph_t& g, const char* x, const char* y);

}  // namespace netrel::detail
