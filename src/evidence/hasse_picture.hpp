#pragma once

// The Hasse diagram of a countermodel: elements ranked by height, each with the variables at it,
// as a graph in Graphviz's language for the user's own tools.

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
