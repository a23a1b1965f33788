#pragma once

// Where the elements of a lattice's Hasse diagram go: a level for each element (its rank when the
// lattice is graded) and a place across, chosen so that covers go upward as straight segments, no
// segment passes through a dot that is not one of its ends, and a lattice of order dimension at
// most 2 is drawn without crossings.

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

// Two linear extensions whose intersection is the order, as the position of every element in
// each (0 the least); both empty when the order dimension is above 2. Found from a transitive
// orientation of the incomparability graph (the order "left of"), which exists exactly when the
// dimension is at most 2, that is, for a lattice, exactly when it has a planar diagram.
struct Realizer {
    std::vector<int> leftFirst;   // [e]: position of e in the extension that puts left before right
    std::vector<int> rightFirst;  // [e]: position of e in the one that puts right before left
};
Realizer twoDimensionalRealizer(const FiniteLattice& lattice);

struct HassePoint {
    double x = 0;  // across, in columns; the least and greatest elements near 0
    double y = 0;  // upward, in levels; the least element at 0
};

// How the places were found, which the picture's reader may want to know.
enum class HasseLayoutKind {
    kByRank,     // by level (the rank, when graded), across from a realizer: planar, no crossing
    kDominance,  // the realizer's two positions as the two diagonals: planar, no crossing
    kLayered,    // by rank or level, each level ordered to cut the crossings of the covers
};

struct HasseLayout {
    std::vector<HassePoint> place;            // [e]: where element e's dot goes
    std::vector<std::pair<int, int>> covers;  // (lower, upper), as coveringPairs gives them
    HasseLayoutKind kind = HasseLayoutKind::kLayered;
    int crossings = 0;  // pairs of covers whose segments cross
};

// The layout of the lattice's diagram. For a planar lattice the places come from a realizer:
// across is the difference of the two positions and up the rank (graded lattices) or the level,
// which puts M_n's atoms symmetric about the axis and a product of two chains on a grid; when
// that brings two segments across each other or a segment through a dot, the positions
// themselves are the two diagonals, a drawing that has neither. Any other lattice is drawn by
// levels, each level ordered by the mean place of the covers below and above, swept up and down
// while the count of crossing pairs of segments falls, which is what that layout minimises; the
// cube 2^3 comes out as two parallelograms.
HasseLayout layOutHasseDiagram(const FiniteLattice& lattice);

// Segment geometry shared by the layout and the drawing.
bool segmentsCross(HassePoint a, HassePoint b, HassePoint c, HassePoint d);  // interiors meet
double distanceToSegment(HassePoint p, HassePoint a, HassePoint b);
