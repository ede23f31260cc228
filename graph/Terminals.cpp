#include "graph/Terminals.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

void CheckTerminalNodes(const std::vector<int>& terminals, int n) {
  std::vector<char> seen(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
  for (const int t : terminals) {
    if (t < 1 || t > n) {
      throw RangeError("terminal " + std::to_string(t) + " is not a node of the network (1.." +
                       std::to_string(n) + ")");
    }
    if (seen[static_cast<std::size_t>(t)]) {
      throw RangeError("terminal " + std::to_string(t) + " is given twice");
    }
    seen[static_cast<std::size_t>(t)] = 1;
  }
}

std::vector<std::string> ReadTerminalList(std::string_view text, const std::string& field,
                                          const std::string& everyNode) {
  if (TrimBlanks(text).empty()) return {};
  std::vector<std::string> entries;
  std::set<std::string, std::less<>> seen;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string entry(TrimBlanks(text.substr(from, comma - from)));
    from = comma + 1;
    if (entry.empty()) {
      throw RangeError(field + ": an empty entry in " + QuotedText(text) +
                       "; give node names or numbers separated by commas");
    }
    if (!seen.insert(entry).second) {
      throw RangeError(field + ": " + QuotedText(entry) + " is given twice");
    }
    entries.push_back(std::move(entry));
  }
  if (entries.size() < 2) {
    throw RangeError(field + ": " + QuotedText(entries.front()) +
                     " alone; give two nodes or more, or " + everyNode + " for every node");
  }
  return entries;
}

std::vector<int> ResolveTerminals(const std::vector<std::string>& entries,
                                  const LoadedNetwork& network, const std::string& field) {
  const int n = NodeCount(network.G);
  // A name first: a file may name its nodes by other numbers than their order. An unnamed
  // node is found by its number only.
  std::unordered_map<std::string_view, int> named;
  const std::vector<std::string>& names = network.details.names;
  for (std::size_t i = 0; i < names.size() && static_cast<int>(i) < n; ++i) {
    if (!names[i].empty()) named.emplace(names[i], static_cast<int>(i) + 1);
  }
  std::vector<int> nodes;
  std::unordered_map<int, std::size_t> entryOf;  // node -> the entry that named it first
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::string& entry = entries[e];
    int node = 0;
    if (const auto it = named.find(entry); it != named.end()) {
      node = it->second;
    } else {
      try {
        node = static_cast<int>(ReadWholeNumber(entry, field, 1, std::max(n, 1)));
      } catch (const NetrelError&) {
        node = 0;
      }
      if (node == 0 || node > n) {
        throw RangeError(field + ": " + QuotedText(entry) +
                         " is neither a node's name nor a node number (1.." + std::to_string(n) +
                         ")");
      }
    }
    if (const auto [it, added] = entryOf.emplace(node, e); !added) {
      throw RangeError(field + ": " + QuotedText(entries[it->second]) + " and " +
                       QuotedText(entry) + " are the same node");
    }
    nodes.push_back(node);
  }
  return nodes;
}

}  // namespace netrel
