#include "evidence/hasse_picture.hpp"

#include <gtest/gtest.h>

namespace {

const FiniteLattice* listedWithCovers(const std::vector<std::pair<int, int>>& covers) {
    for (const FiniteLattice& lattice : smallLattices()) {
        if (coveringPairs(lattice) == covers) return &lattice;
    }
    return nullptr;
}

// Heights are longest chains from the least element: the pentagon's side element is one up, the
// upper element of its long side two. Its level, in half steps of the height 3, puts the side
// element halfway up; the covers pin each element to its level.
TEST(HassePicture, ElementsRankedByHeight) {
    const FiniteLattice* pentagon = listedWithCovers({{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 4}});
    ASSERT_NE(pentagon, nullptr);
    EXPECT_EQ(elementHeights(*pentagon), (std::vector<int>{0, 1, 1, 2, 3}));
    EXPECT_EQ(elementLevels(*pentagon), (std::vector<int>{0, 2, 3, 4, 6}));
    const std::string graph = hasseGraph(*pentagon, {{}, {"a"}, {"b", "c"}, {}, {}});
    EXPECT_NE(graph.find("e0 -> e2 [arrowhead=none, minlen=3]"), std::string::npos) << graph;
    EXPECT_NE(graph.find("e2 -> e4 [arrowhead=none, minlen=3]"), std::string::npos) << graph;
    EXPECT_NE(graph.find("e1 -> e3 [arrowhead=none, minlen=2]"), std::string::npos) << graph;
    EXPECT_NE(graph.find("e2 [label=\"2\\nb\\nc\"]"), std::string::npos) << graph;
    // Every element of every listed lattice sits above the elements it covers.
    for (const FiniteLattice& lattice : smallLattices()) {
        const std::vector<int> levels = elementLevels(lattice);
        for (auto [i, j] : coveringPairs(lattice)) {
            ASSERT_LT(levels[static_cast<std::size_t>(i)], levels[static_cast<std::size_t>(j)]);
        }
    }
}

// A long list of names is broken into lines, never inside a name; a name longer than a line
// stands alone; a quote in a name cannot end the label.
TEST(HassePicture, LongListsOfNamesAreWrapped) {
    EXPECT_EQ(labelLines({"alpha", "beta", "gamma", "delta", "epsilon"}, 16),
              (std::vector<std::string>{"alpha, beta,", "gamma, delta,", "epsilon"}));
    EXPECT_EQ(labelLines({"averyveryverylongname", "x"}, 8),
              (std::vector<std::string>{"averyveryverylongname,", "x"}));
    EXPECT_EQ(labelLines({}, 8), std::vector<std::string>{});
    FiniteLattice two = smallLattices()[1];
    const std::string graph = hasseGraph(two, {{"a\"b"}, {}});
    EXPECT_NE(graph.find("label=\"0\\na\\\"b\""), std::string::npos) << graph;
}

}  // namespace
