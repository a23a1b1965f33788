#include "evidence/hasse_picture.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

const FiniteLattice* listedWithCovers(const std::vector<std::pair<int, int>>& covers) {
    for (const FiniteLattice& lattice : smallLattices()) {
        if (coveringPairs(lattice) == covers) return &lattice;
    }
    return nullptr;
}

// Heights are longest chains from the least element: the pentagon's side element is one up, the
// upper element of its long side two.
TEST(HassePicture, ElementsRankedByHeight) {
    const FiniteLattice* pentagon = listedWithCovers({{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 4}});
    ASSERT_NE(pentagon, nullptr);
    EXPECT_EQ(elementHeights(*pentagon), (std::vector<int>{0, 1, 1, 2, 3}));
    const std::string graph = hasseGraph(*pentagon, {{}, {"a"}, {"b", "c"}, {}, {}});
    EXPECT_NE(graph.find("{ rank=same; e1; e2; }"), std::string::npos) << graph;
    EXPECT_NE(graph.find("e2 [label=\"2\\nb\\nc\"]"), std::string::npos) << graph;
    EXPECT_NE(graph.find("e3 -> e4 [arrowhead=none]"), std::string::npos) << graph;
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

// Drawn in process, from several threads at once; a graph the library cannot read says why.
TEST(HassePicture, DrawnByTheLibrary) {
    const FiniteLattice* diamond =
        listedWithCovers({{0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 4}, {3, 4}});
    ASSERT_NE(diamond, nullptr);
    const std::string graph = hasseGraph(*diamond, {{"x"}, {}, {}, {}, {}});
    std::vector<std::string> pictures(4);
    std::vector<std::thread> drawers;
    for (std::string& picture : pictures) {
        drawers.emplace_back([&] {
            std::string why;
            picture = drawnSvg(graph, why);
            EXPECT_EQ(why, "");
        });
    }
    for (std::thread& drawer : drawers) drawer.join();
    for (const std::string& picture : pictures) {
        EXPECT_NE(picture.find("<svg"), std::string::npos);
        EXPECT_EQ(picture, pictures[0]);
    }
    std::string why;
    EXPECT_EQ(drawnSvg("digraph { e0 -> ", why), "");
    EXPECT_NE(why.find("could not read the diagram"), std::string::npos) << why;
}

}  // namespace
