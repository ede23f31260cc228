#pragma once

// The terminals of a k-terminal question as a person writes them: node names or numbers,
// separated by commas ("Paris, London" or "1, 5, 9"), read once the text is given and resolved
// once the network's file is read. Both front ends read them here; each passes the words its
// messages begin with, so that the window says "Terminals: ..." and the command "--terminals: ...".
#include <string>
#include <string_view>
#include <vector>

#include "graph/NetworkFile.h"

namespace netrel {

// The entries of text, each trimmed of blanks, in the order given; blank text: none (every
// node). The range error, beginning with field, names an empty entry (two commas in a row, a
// comma at either end), an entry written twice, or a lone entry (a k-terminal reliability joins
// two nodes or more): everyNode then says how the user asks for every node instead ("leave the
// field empty"). Cost: O(length of text x log entries).
std::vector<std::string> ReadTerminalList(std::string_view text, const std::string& field,
                                          const std::string& everyNode);

// The entries as node numbers of network, in their order: each the node the file gives that
// name (the first one, if two share it), else a number 1..n. The range error, beginning with
// field, names an entry that is neither, or two entries that name one node ("A" and "1" where A
// is the first node). Cost: O(n + entries).
// Example: ResolveTerminals({"Paris", "3"}, network, "Terminals") == {2, 3} when node 2 is Paris.
std::vector<int> ResolveTerminals(const std::vector<std::string>& entries,
                                  const LoadedNetwork& network, const std::string& field);

// Terminals given as node numbers of a network of n nodes: a range error names one outside
// 1..n or one given twice. Cost: O(n + terminals).
void CheckTerminalNodes(const std::vector<int>& terminals, int n);

}  // namespace netrel
