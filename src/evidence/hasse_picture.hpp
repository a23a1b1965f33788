#pragma once

// The Hasse diagram of a countermodel: elements ranked by height, each with the variables at it,
// as a graph for Graphviz and as a picture drawn in process by Graphviz's library.

#include <string>
#include <vector>

#include "evidence/finite_lattice.hpp"

// [e]: the length of the longest chain from the least element up to e.
std::vector<int> elementHeights(const FiniteLattice& lattice);

// Names joined by ", " and broken into lines of at most lineWidth characters where a line holds
// more than one name.
std::vector<std::string> labelLines(const std::vector<std::string>& names,
                                    std::size_t lineWidth = 24);

// The diagram in Graphviz's language: least element at the bottom, elements of one height on one
// rank, covers as lines; labels[e] are the lines under element e's number.
std::string hasseGraph(const FiniteLattice& lattice,
                       const std::vector<std::vector<std::string>>& labels);

// The graph drawn as SVG by Graphviz's library; empty, with why set, when it cannot be drawn.
// Safe to call from several threads: the library is used by one at a time.
std::string drawnSvg(const std::string& graph, std::string& why);
