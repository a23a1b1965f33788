#pragma once

// The Hasse diagram of a countermodel: elements ranked by height, each with the variables at it,
// as a graph for Graphviz and as a picture drawn in process by Graphviz's library.

#include <string>
#include <utility>
#include <vector>

#include "evidence/finite_lattice.hpp"

// [e]: the length of the longest chain from the least element up to e.
std::vector<int> elementHeights(const FiniteLattice& lattice);

// [e]: the level of e in the picture, in half steps of a chain: a chain of length h' from the
// least element to e and of length d' from e to the greatest puts e at h'/(h'+d') of the
// lattice's height, so that the pentagon's side element sits halfway up; an element always sits
// above those it covers.
std::vector<int> elementLevels(const FiniteLattice& lattice);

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
