#pragma once

#include <utility>
#include <vector>

#include "graph/TypesUnit.h"

namespace netrel::testing {

using LinkList = std::vector<std::pair<int, int>>;

// Network of n nodes from a list of links, every run ascending (as a decoded link vector
// gives it), every link at reliability p.
Graph FromLinks(int n, const LinkList& links, double p = 0.5);
// The same with one reliability per link.
Graph FromLinks(int n, const LinkList& links, const std::vector<double>& reliabilities);
// The links of a network, each once, as (lower, higher) in run order.
LinkList LinksOf(const Graph& g);

Graph Complete(int n, double p = 0.5);           // K(n)
Graph Cycle(int n, double p = 0.5);              // 1-2-..-n-1
Graph Path(int n, double p = 0.5);               // 1-2-..-n
Graph Star(int n, double p = 0.5);               // 1 linked to 2..n
Graph Grid(int rows, int cols, double p = 0.5);  // rows x cols lattice, row by row
// The same lattice on a torus: each row and each column closed into a ring, every node of
// degree 4 (rows and cols at least 3). Node r * cols + c + 1 at row r, column c.
Graph Torus(int rows, int cols, double p = 0.5);
Graph Cube(double p = 0.5);      // 3-cube, 8 nodes, 12 links
Graph Petersen(double p = 0.5);  // 10 nodes, 15 links

// True when g satisfies the invariants of a well-formed network: offsets, neighbours in
// range, every link stored in both runs with one reliability, no loops, no parallel links.
bool IsWellFormed(const Graph& g);

}  // namespace netrel::testing
