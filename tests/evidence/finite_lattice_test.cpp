/*
 * Checks the list of small lattices against known counts and the quotient operations on one
 * lattice taken from it. The numbering matters throughout: elements follow the order, with the
 * least as 0 and the greatest last.
 */
#include "evidence/finite_lattice.hpp"

#include <gtest/gtest.h>

namespace {

// One of each shape: the numbers of lattices of 1 to 8 elements up to isomorphism are known.
TEST(SmallLattices, OneOfEachShapeUpToEightElements) {
    // Index 0 is a filler, so that the index is the number of elements.
    const int kLatticesOfSize[] = {0, 1, 1, 1, 2, 5, 15, 53, 222};
    int count[kSmallLatticeMaxSize + 1] = {};
    int lastSize = 0;
    for (const FiniteLattice& lattice : smallLattices()) {
        ASSERT_GE(lattice.size, lastSize) << "listed by size";
        lastSize = lattice.size;
        ++count[lattice.size];
        ASSERT_TRUE(isLattice(lattice));
        for (int e = 0; e < lattice.size; ++e) {
            ASSERT_TRUE(lattice.below(0, e) && lattice.below(e, lattice.size - 1));
            for (int f = 0; f < lattice.size; ++f) {
                if (lattice.below(e, f)) {
                    ASSERT_LE(e, f) << "not along a linear extension";
                }
            }
        }
    }
    for (int n = 1; n <= kSmallLatticeMaxSize; ++n) EXPECT_EQ(count[n], kLatticesOfSize[n]) << n;
}

// The pentagon 0 < 1 < 3 < 4, 0 < 2 < 4: identifying 1 and 3 leaves the square, and the least
// congruence that identifies 0 and 1 also identifies 2 and 4 (2 = 0+2 and 4 = 1+2), leaving two.
TEST(FiniteLattice, PentagonCoversAndQuotients) {
    const std::vector<std::pair<int, int>> covers{{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 4}};
    FiniteLattice pentagon;
    for (const FiniteLattice& lattice : smallLattices()) {
        // Compares vectors, so the covers above must be in the order coveringPairs gives them.
        if (coveringPairs(lattice) == covers) pentagon = lattice;
    }
    ASSERT_EQ(pentagon.size, 5) << "the pentagon is listed, numbered this way";
    EXPECT_TRUE(pentagon.below(1, 3) && !pentagon.below(1, 2) && !pentagon.below(2, 3));

    // The last argument is a pair that must stay apart; if the congruence joins it, the result is
    // empty.
    std::vector<int> classOf = principalCongruence(pentagon, 1, 3, {0, 4});
    ASSERT_FALSE(classOf.empty());
    FiniteLattice square = quotientLattice(pentagon, classOf);
    EXPECT_EQ(square.size, 4);
    EXPECT_TRUE(isLattice(square));
    // Elements 1 and 3 share class 1, so element 4 gets class 3.
    EXPECT_EQ(classOf, (std::vector<int>{0, 1, 2, 1, 3}));

    classOf = principalCongruence(pentagon, 0, 1, {0, 4});
    ASSERT_FALSE(classOf.empty());
    EXPECT_EQ(quotientLattice(pentagon, classOf).size, 2);
    // Once 2 and 4 are joined, so are 3*2 = 0 and 3*4 = 3.
    EXPECT_TRUE(principalCongruence(pentagon, 0, 1, {0, 3}).empty())
        << "0 and 3 fall together with 0 and 1";
}

}  // namespace
