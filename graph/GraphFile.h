#pragma once

#include <string>
#include <string_view>

#include "graph/TypesUnit.h"

namespace netrel {

// The graph file: line 1 the Start table (n + 1 offsets, the first 0), line 2 the Adj
// table (Start[n] neighbours, nodes numbered from 1), integers separated by blanks.
// Anything after line 2 is ignored; every link gets the reliability 0.5.

// Reads and checks a graph file. Raises the input/output error, naming the file, the line
// and what is wrong, for a file that cannot be read or a malformed table.
Graph ReadGraphFile(const std::string& path);
// The same for text already in memory; name stands for the file in messages.
Graph ParseGraphText(std::string_view text, const std::string& name);
// The two lines of a network, each ended by a newline.
std::string GraphFileText(const Graph& G);
// Writes GraphFileText to path; the input/output error when it cannot.
void WriteGraphFile(const std::string& path, const Graph& G);

}  // namespace netrel
