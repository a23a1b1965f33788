#pragma once

// The Hasse diagram of a countermodel: elements ranked by height, each with the variables at it,
// as a graph for Graphviz and as a picture drawn in process by Graphviz's library.

#include <string>
#include <utility>
#include <vector>

#include "evidence/finite_lattice.hpp"
#include "evidence/hasse_layout.hpp"

// Names joined by ", " and broken into lines of at most lineWidth characters where a line holds
// more than one name.
std::vector<std::string> labelLines(const std::vector<std::string>& names,
                                    std::size_t lineWidth = 24);

// The diagram in Graphviz's language: least element at the bottom, every element at its level,
// covers as straight lines; labels[e] are the lines under element e's number.
std::string hasseGraph(const FiniteLattice& lattice,
                       const std::vector<std::vector<std::string>>& labels);

// The graph laid out and drawn by Graphviz's library, once: as SVG, and in Graphviz's plain
// format, which gives the place of every node.
struct DrawnDiagram {
    std::string svg;    // the picture; empty when it could not be drawn
    std::string plain;  // the layout as lines "node NAME X Y ...", in inches
    std::string why;    // why it could not be drawn; empty when it was
};

// Safe to call from several threads: the library is used by one at a time.
DrawnDiagram drawDiagram(const std::string& graph);

// [e]: the place of element e in a plain layout of hasseGraph, in inches, the least element at
// the bottom; empty when some element has none.
std::vector<std::pair<double, double>> nodePositions(const std::string& plain, int elements);
