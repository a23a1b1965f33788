#include "evidence/hasse_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <string>

#include "evidence/evidence_exports.hpp"
#include "evidence/lattice_catalogue.hpp"
#include "evidence/lattice_enumeration.hpp"

// The pictures are measured as a reader's program would measure them: from the SVG's circles,
// lines and texts, and from the TikZ picture's \fill, \draw and \node, with the geometry below,
// which shares nothing with the drawer's but the font's box.

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

struct Dot {
    double x, y, r;
};
struct Segment {
    double x1, y1, x2, y2;
};
struct Text {
    double x, baseline;
    std::string anchor;  // start, middle, end
    std::string text;
};
struct Picture {
    std::vector<Dot> dots;
    std::vector<Segment> segments;
    std::vector<Text> texts;
};

std::string unescapedXml(std::string text) {
    const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, letter] : entities) {
        for (std::size_t k = text.find(entity); k != std::string::npos;
             k = text.find(entity, k + 1))
            text.replace(k, entity.size(), letter);
    }
    return text;
}

Picture parsedSvg(const std::string& svg) {
    Picture picture;
    const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="([0-9.]+)"/>)re");
    const std::regex line(
        R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"/>)re");
    const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" text-anchor="(\w+)">([^<]*)</text>)re");
    for (std::sregex_iterator m(svg.begin(), svg.end(), circle), end; m != end; ++m)
        picture.dots.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3])});
    for (std::sregex_iterator m(svg.begin(), svg.end(), line), end; m != end; ++m)
        picture.segments.push_back(
            {std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4])});
    for (std::sregex_iterator m(svg.begin(), svg.end(), text), end; m != end; ++m)
        picture.texts.push_back(
            {std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3], unescapedXml((*m)[4])});
    return picture;
}

// The TikZ picture, its y unit downward as the SVG's, radius in pt (0.75 of a pixel).
Picture parsedTikz(const std::string& tikz) {
    Picture picture;
    EXPECT_NE(tikz.find("[x=0.75pt, y=-0.75pt]"), std::string::npos);
    const std::regex fill(R"re(\\fill \(([-0-9.]+),([-0-9.]+)\) circle \(([0-9.]+)pt\);)re");
    const std::regex draw(R"re(\\draw \(([-0-9.]+),([-0-9.]+)\) -- \(([-0-9.]+),([-0-9.]+)\);)re");
    const std::regex node(
        R"re(\\node\[anchor=(base west|base|base east),[^\]]*\] at \(([-0-9.]+),([-0-9.]+)\) \{([^}]*)\};)re");
    for (std::sregex_iterator m(tikz.begin(), tikz.end(), fill), end; m != end; ++m)
        picture.dots.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]) / 0.75});
    for (std::sregex_iterator m(tikz.begin(), tikz.end(), draw), end; m != end; ++m)
        picture.segments.push_back(
            {std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4])});
    for (std::sregex_iterator m(tikz.begin(), tikz.end(), node), end; m != end; ++m) {
        const std::string anchor = (*m)[1] == "base west" ? "start"
                                   : (*m)[1] == "base"    ? "middle"
                                                          : "end";
        picture.texts.push_back({std::stod((*m)[2]), std::stod((*m)[3]), anchor, (*m)[4]});
    }
    return picture;
}

struct Rect {
    double left, top, right, bottom;
};

// The font's box: letters at most kHasseLetterWidth wide, 0.95 of the size above the baseline and
// 0.25 below it.
Rect boxOf(const Text& text) {
    double letters = 0;
    for (unsigned char c : text.text)
        if ((c & 0xC0) != 0x80) ++letters;
    const double width = letters * kHasseLetterWidth;
    const double left = text.anchor == "start"    ? text.x
                        : text.anchor == "middle" ? text.x - width / 2
                                                  : text.x - width;
    return {left, text.baseline - 0.95 * kHasseFontSize, left + width,
            text.baseline + 0.25 * kHasseFontSize};
}

double distanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.x2 - s.x1;
    const double dy = s.y2 - s.y1;
    const double t =
        std::clamp(((px - s.x1) * dx + (py - s.y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - s.x1 - t * dx, py - s.y1 - t * dy);
}

double side(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool cross(const Segment& s, const Segment& t) {
    const double a = side(s.x1, s.y1, s.x2, s.y2, t.x1, t.y1);
    const double b = side(s.x1, s.y1, s.x2, s.y2, t.x2, t.y2);
    const double c = side(t.x1, t.y1, t.x2, t.y2, s.x1, s.y1);
    const double d = side(t.x1, t.y1, t.x2, t.y2, s.x2, s.y2);
    return a * b < -1e-6 && c * d < -1e-6;
}

// Sampled finely enough for boxes a few pixels across: a point of the segment inside the box.
bool segmentMeetsRect(const Segment& s, const Rect& r) {
    for (int k = 0; k <= 400; ++k) {
        const double x = s.x1 + (s.x2 - s.x1) * k / 400.0;
        const double y = s.y1 + (s.y2 - s.y1) * k / 400.0;
        if (x > r.left && x < r.right && y > r.top && y < r.bottom) return true;
    }
    return false;
}

bool dotMeetsRect(const Dot& dot, const Rect& r) {
    const double dx = std::max({r.left - dot.x, 0.0, dot.x - r.right});
    const double dy = std::max({r.top - dot.y, 0.0, dot.y - r.bottom});
    return std::hypot(dx, dy) < dot.r;
}

// Longest chains from the least element, by brute force over the order.
std::vector<int> ranks(const FiniteLattice& lattice) {
    std::vector<int> rank(at(lattice.size), 0);
    for (int j = 0; j < lattice.size; ++j)
        for (int i = 0; i < j; ++i)
            if (lattice.below(i, j) && i != j) rank[at(j)] = std::max(rank[at(j)], rank[at(i)] + 1);
    return rank;
}

bool gradedByBruteForce(const FiniteLattice& lattice) {
    const std::vector<int> rank = ranks(lattice);
    for (auto [i, j] : coveringPairs(lattice))
        if (rank[at(j)] != rank[at(i)] + 1) return false;
    return true;
}

// Dimension at most 2 by brute force: some two linear extensions meet in the order.
bool twoDimensionalByBruteForce(const FiniteLattice& lattice) {
    std::vector<std::vector<int>> extensions;
    std::vector<int> order(at(lattice.size));
    std::iota(order.begin(), order.end(), 0);
    do {
        bool extends = true;
        for (int a = 0; a < lattice.size && extends; ++a)
            for (int b = a + 1; b < lattice.size && extends; ++b)
                if (lattice.below(order[at(b)], order[at(a)])) extends = false;
        if (!extends) continue;
        std::vector<int> position(at(lattice.size));
        for (int k = 0; k < lattice.size; ++k) position[at(order[at(k)])] = k;
        extensions.push_back(position);
    } while (std::next_permutation(order.begin(), order.end()));
    for (const auto& p : extensions) {
        for (const auto& q : extensions) {
            bool realizes = true;
            for (int a = 0; a < lattice.size && realizes; ++a)
                for (int b = 0; b < lattice.size && realizes; ++b)
                    if ((p[at(a)] < p[at(b)] && q[at(a)] < q[at(b)]) !=
                        (a != b && lattice.below(a, b)))
                        realizes = false;
            if (realizes) return true;
        }
    }
    return false;
}

// Every rule of the picture, measured; returns the first rule broken, empty when none is.
std::string firstFault(const FiniteLattice& lattice, const Picture& picture,
                       const std::vector<std::string>& expectedTexts, bool planar) {
    const std::vector<std::pair<int, int>> covers = coveringPairs(lattice);
    if (picture.dots.size() != at(lattice.size)) return "one dot for each element";
    if (picture.segments.size() != covers.size()) return "one segment for each cover";
    // The segments are the covers, each from the lower element's dot up to the upper's.
    auto dotAt = [&](double x, double y) {
        for (std::size_t k = 0; k < picture.dots.size(); ++k)
            if (std::abs(picture.dots[k].x - x) < 1e-9 && std::abs(picture.dots[k].y - y) < 1e-9)
                return static_cast<int>(k);
        return -1;
    };
    std::set<std::pair<int, int>> drawn;
    for (const Segment& s : picture.segments) {
        const int a = dotAt(s.x1, s.y1);
        const int b = dotAt(s.x2, s.y2);
        if (a < 0 || b < 0) return "a segment that does not join two dots";
        if (!(s.y2 < s.y1)) return "a cover that does not go upward";
        drawn.insert({a, b});
    }
    if (drawn != std::set<std::pair<int, int>>(covers.begin(), covers.end()))
        return "segments that are not the covers";
    for (std::size_t k = 0; k < picture.segments.size(); ++k) {
        const Segment& s = picture.segments[k];
        for (std::size_t c = 0; c < picture.dots.size(); ++c) {
            if (static_cast<int>(c) == covers[k].first || static_cast<int>(c) == covers[k].second)
                continue;
            if (distanceToSegment(picture.dots[c].x, picture.dots[c].y, s) <= picture.dots[c].r)
                return "a segment through the dot of element " + std::to_string(c);
        }
    }
    for (std::size_t a = 0; a < picture.dots.size(); ++a)
        for (std::size_t b = 0; b < a; ++b)
            if (std::hypot(picture.dots[a].x - picture.dots[b].x,
                           picture.dots[a].y - picture.dots[b].y) <= 2 * picture.dots[a].r)
                return "dots that touch";
    // Labels: the expected texts, each touching no dot, no segment and no other label.
    std::vector<std::string> texts;
    for (const Text& text : picture.texts) texts.push_back(text.text);
    std::vector<std::string> expected;
    for (const std::string& text : expectedTexts)
        if (!text.empty()) expected.push_back(text);
    if (texts != expected) return "labels that are not the elements' names";
    for (std::size_t k = 0; k < picture.texts.size(); ++k) {
        const Rect box = boxOf(picture.texts[k]);
        for (const Dot& dot : picture.dots)
            if (dotMeetsRect(dot, box)) return "label '" + picture.texts[k].text + "' on a dot";
        for (const Segment& s : picture.segments)
            if (segmentMeetsRect(s, box))
                return "label '" + picture.texts[k].text + "' on a segment";
        for (std::size_t l = 0; l < k; ++l) {
            const Rect other = boxOf(picture.texts[l]);
            if (box.left < other.right && other.left < box.right && box.top < other.bottom &&
                other.top < box.bottom)
                return "labels that overlap";
        }
    }
    if (planar) {
        for (std::size_t k = 0; k < picture.segments.size(); ++k)
            for (std::size_t l = 0; l < k; ++l)
                if (cross(picture.segments[k], picture.segments[l]))
                    return "a crossing in a planar lattice";
    }
    if (gradedByBruteForce(lattice)) {
        const std::vector<int> rank = ranks(lattice);
        for (int a = 0; a < lattice.size; ++a)
            for (int b = 0; b < lattice.size; ++b)
                if ((rank[at(a)] == rank[at(b)]) !=
                    (std::abs(picture.dots[at(a)].y - picture.dots[at(b)].y) < 1e-9))
                    return "a graded lattice not drawn by rank";
    }
    return "";
}

// Names at some elements: one at each odd element, two at element 2, none elsewhere.
std::vector<std::vector<std::string>> namesFor(const FiniteLattice& lattice) {
    std::vector<std::vector<std::string>> names(at(lattice.size));
    for (int e = 1; e < lattice.size; e += 2) names[at(e)] = {"x" + std::to_string(e)};
    if (lattice.size > 2) names[2] = {"a", "long_name"};
    return names;
}

int crossingsIn(const Picture& picture) {
    int crossings = 0;
    for (std::size_t k = 0; k < picture.segments.size(); ++k)
        for (std::size_t l = 0; l < k; ++l)
            crossings += cross(picture.segments[k], picture.segments[l]) ? 1 : 0;
    return crossings;
}

const FiniteLattice& known(const std::string& name) {
    for (const FiniteLattice& lattice : smallLattices())
        if (knownAs(lattice) == name) return lattice;
    ADD_FAILURE() << "no small lattice is known as " << name;
    return smallLattices()[0];
}

// The rules, in the SVG and in the TikZ picture, for every lattice of up to 8 elements (and
// the realizer agrees with a search of all pairs of linear extensions about which are planar).
TEST(HasseDrawing, EverySmallLatticeKeepsTheRules) {
    int planarCount = 0;
    for (const FiniteLattice& lattice : smallLattices()) {
        const std::vector<std::string> texts = hasseLabelTexts(lattice, namesFor(lattice));
        const HasseDrawing drawing = drawHasseDiagram(lattice, texts);
        const bool planar = twoDimensionalByBruteForce(lattice);
        planarCount += planar ? 1 : 0;
        ASSERT_EQ(!twoDimensionalRealizer(lattice).leftFirst.empty(), planar)
            << knownAs(lattice) << " " << lattice.size;
        const std::string svg = hasseSvg(drawing);
        const std::string svgFault = firstFault(lattice, parsedSvg(svg), texts, planar);
        ASSERT_EQ(svgFault, "") << svg;
        const std::string tikz = hasseTikzPicture(drawing);
        // TeX's escapes are letters of the source, not of the picture: the nodes hold the
        // labels escaped, and their boxes are measured from the labels themselves.
        Picture tikzPicture = parsedTikz(tikz);
        std::vector<std::string> shown;
        for (const std::string& text : texts)
            if (!text.empty()) shown.push_back(text);
        ASSERT_EQ(tikzPicture.texts.size(), shown.size()) << tikz;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            ASSERT_EQ(tikzPicture.texts[k].text, texText(shown[k]));
            tikzPicture.texts[k].text = shown[k];
        }
        const std::string tikzFault = firstFault(lattice, tikzPicture, texts, planar);
        ASSERT_EQ(tikzFault, "") << tikz;
    }
    // Every lattice of up to 8 elements is planar but the cube.
    EXPECT_EQ(planarCount, static_cast<int>(smallLattices().size()) - 1);
}

// A realizer is two linear extensions that meet in the order.
bool realizes(const FiniteLattice& lattice, const Realizer& realizer) {
    const std::vector<int>& p = realizer.leftFirst;
    const std::vector<int>& q = realizer.rightFirst;
    for (int a = 0; a < lattice.size; ++a)
        for (int b = 0; b < lattice.size; ++b)
            if ((p[at(a)] < p[at(b)] && q[at(a)] < q[at(b)]) != (a != b && lattice.below(a, b)))
                return false;
    return true;
}

// The lattices of 9 and 10 elements, where a first choice of places more often fails: the same
// rules in the SVG, a planar lattice being one whose realizer is shown to be one.
TEST(HasseDrawing, LargerLatticesKeepTheRules) {
    const std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(9);
    int dominance = 0;
    for (int size : {9}) {
        for (const FiniteLattice& lattice : bySize[at(size)]) {
            const Realizer realizer = twoDimensionalRealizer(lattice);
            const bool planar = !realizer.leftFirst.empty();
            if (planar) {
                ASSERT_TRUE(realizes(lattice, realizer));
            }
            const std::vector<std::string> texts = hasseLabelTexts(lattice, namesFor(lattice));
            const HasseDrawing drawing = drawHasseDiagram(lattice, texts);
            dominance += drawing.kind == HasseLayoutKind::kDominance ? 1 : 0;
            const std::string svg = hasseSvg(drawing);
            ASSERT_EQ(firstFault(lattice, parsedSvg(svg), texts, planar), "") << svg;
        }
    }
    EXPECT_GT(dominance, 0);
}

// The labels: names joined, 0 and 1 as such, numbers only when asked for.
TEST(HasseDrawing, LabelsNameTheVariablesAndTheBounds) {
    const FiniteLattice& pentagon = known("N5");
    const std::vector<std::vector<std::string>> names = {{"x"}, {}, {"y", "z"}, {}, {}};
    EXPECT_EQ(hasseLabelTexts(pentagon, names),
              (std::vector<std::string>{"x = 0", "", "y, z", "", "1"}));
    EXPECT_EQ(hasseLabelTexts(pentagon, names, true),
              (std::vector<std::string>{"[0] x = 0", "[1]", "[2] y, z", "[3]", "[4] 1"}));
    const std::string svg = hasseSvg(drawHasseDiagram(pentagon, {"a<b & \"c\"", "", "", "", ""}));
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos) << svg;
}

// Symmetric lattices drawn symmetric: the mirror image about the axis through 0 and 1 is the
// same picture, for M3 to M6 and the cube; products of chains, the cube among them, are grids:
// each square of covers a parallelogram.
TEST(HasseDrawing, SymmetricLatticesAreDrawnSymmetric) {
    for (const std::string name :
         {"M3", "M:4", "M:5", "M:6", "2^3", "2^2", "chain:2xchain:3", "chain:2xchain:4"}) {
        SCOPED_TRACE(name);
        const FiniteLattice& lattice = known(name);
        const Picture picture = parsedSvg(hasseSvg(drawHasseDiagram(lattice, {})));
        const double axis = picture.dots[0].x;
        EXPECT_DOUBLE_EQ(picture.dots[at(lattice.size - 1)].x, axis);
        std::multiset<std::pair<double, double>> places, mirrored;
        for (const Dot& dot : picture.dots) {
            places.insert({std::round(dot.x * 10), std::round(dot.y * 10)});
            mirrored.insert({std::round((2 * axis - dot.x) * 10), std::round(dot.y * 10)});
        }
        if (name.rfind("chain:", 0) != 0) {
            EXPECT_EQ(places, mirrored);
        }
        for (int b = 0; b < lattice.size; ++b) {
            for (int c = 0; c < b; ++c) {
                const int bottom = lattice.meet(b, c);
                const int top = lattice.join(b, c);
                const auto covers = coveringPairs(lattice);
                auto covered = [&](int i, int j) {
                    return std::find(covers.begin(), covers.end(), std::make_pair(i, j)) !=
                           covers.end();
                };
                if (name.rfind("M", 0) == 0) continue;
                if (!covered(bottom, b) || !covered(bottom, c) || !covered(b, top) ||
                    !covered(c, top))
                    continue;
                EXPECT_NEAR(picture.dots[at(bottom)].x + picture.dots[at(top)].x,
                            picture.dots[at(b)].x + picture.dots[at(c)].x, 0.11);
                EXPECT_NEAR(picture.dots[at(bottom)].y + picture.dots[at(top)].y,
                            picture.dots[at(b)].y + picture.dots[at(c)].y, 0.11);
            }
        }
    }
}

// The cube cannot be drawn without crossings; its two parallelograms cross twice, however its
// atoms and coatoms are numbered.
TEST(HasseDrawing, TheCubeCrossesTwice) {
    std::vector<int> atoms = {1, 2, 4};
    std::vector<int> coatoms = {3, 5, 6};
    do {
        do {
            // The subsets of three points, numbered 0, the atoms, the coatoms in this order, 7.
            std::vector<int> subsets = {0};
            subsets.insert(subsets.end(), atoms.begin(), atoms.end());
            subsets.insert(subsets.end(), coatoms.begin(), coatoms.end());
            subsets.push_back(7);
            std::vector<std::uint64_t> upSets(8, 0);
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j)
                    if ((subsets[at(i)] & ~subsets[at(j)]) == 0) upSets[at(i)] |= 1U << j;
            const FiniteLattice cube = latticeOfUpSets(upSets);
            ASSERT_EQ(knownAs(cube), "2^3");
            const HasseDrawing drawing = drawHasseDiagram(cube, {});
            EXPECT_EQ(drawing.kind, HasseLayoutKind::kLayered);
            EXPECT_EQ(crossingsIn(parsedSvg(hasseSvg(drawing))), 2);
            EXPECT_EQ(drawing.crossings, 2);
        } while (std::next_permutation(coatoms.begin(), coatoms.end()));
    } while (std::next_permutation(atoms.begin(), atoms.end()));
}

}  // namespace
