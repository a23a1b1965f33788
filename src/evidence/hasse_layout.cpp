#include "evidence/hasse_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A level is this many columns high when segments and dots are measured against each other, as
// the drawing scales them.
constexpr double kLevelInColumns = 2.5;
// A dot nearer than this to a segment (or to another dot) is taken to be on it, in columns.
constexpr double kClearance = 0.35;

HassePoint scaled(HassePoint p) { return {p.x, p.y * kLevelInColumns}; }

double cross(HassePoint o, HassePoint a, HassePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A square matrix of flags over the elements.
struct Relation {
    int size = 0;
    std::vector<char> holds;  // holds[i * size + j]
    explicit Relation(int n) : size(n), holds(at(n) * at(n), 0) {}
    bool operator()(int i, int j) const { return holds[at(i * size + j)] != 0; }
    void set(int i, int j, bool value) { holds[at(i * size + j)] = value ? 1 : 0; }
};

// The positions of a strict total order given as a relation, or nothing when the relation is not
// one: a tournament is transitive exactly when its elements have 0, 1, ..., n-1 predecessors.
std::vector<int> positionsOfTotalOrder(const Relation& before) {
    const int n = before.size;
    std::vector<int> position(at(n), 0);
    std::vector<char> taken(at(n), 0);
    for (int b = 0; b < n; ++b) {
        for (int a = 0; a < n; ++a) {
            if (a == b) continue;
            if (before(a, b) == before(b, a)) return {};
            if (before(a, b)) ++position[at(b)];
        }
        if (taken[at(position[at(b)])]) return {};
        taken[at(position[at(b)])] = 1;
    }
    return position;
}

// A transitive orientation of the incomparability graph, one implication class at a time: an
// edge's orientation forces that of every edge at one of its ends whose other end is not adjacent
// to its own, and the edges of a class taken out leave a graph whose classes are oriented next.
// A class that forces some edge both ways means there is none.
bool orientIncomparabilities(const FiniteLattice& lattice, Relation& leftOf) {
    const int n = lattice.size;
    Relation remaining(n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            remaining.set(a, b, a != b && !lattice.below(a, b) && !lattice.below(b, a));
    Relation inClass(n);
    std::vector<std::pair<int, int>> members;  // the class being gathered, as directed edges
    std::vector<std::pair<int, int>> pending;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (!remaining(a, b)) continue;
            members.clear();
            pending.assign(1, {a, b});
            inClass.set(a, b, true);
            bool consistent = true;
            auto reach = [&](int u, int v) {
                if (inClass(u, v)) return;
                if (inClass(v, u)) consistent = false;
                inClass.set(u, v, true);
                pending.emplace_back(u, v);
            };
            while (!pending.empty() && consistent) {
                const auto [u, v] = pending.back();
                pending.pop_back();
                members.emplace_back(u, v);
                for (int w = 0; w < n; ++w) {
                    if (w != v && remaining(u, w) && !remaining(v, w)) reach(u, w);
                    if (w != u && remaining(w, v) && !remaining(u, w)) reach(w, v);
                }
            }
            if (!consistent) return false;
            for (auto [u, v] : members) {
                inClass.set(u, v, false);
                leftOf.set(u, v, true);
                remaining.set(u, v, false);
                remaining.set(v, u, false);
            }
        }
    }
    return true;
}

int countCrossings(const std::vector<HassePoint>& place,
                   const std::vector<std::pair<int, int>>& covers) {
    int crossings = 0;
    for (std::size_t k = 0; k < covers.size(); ++k) {
        for (std::size_t l = k + 1; l < covers.size(); ++l) {
            const auto [a, b] = covers[k];
            const auto [c, d] = covers[l];
            if (a == c || a == d || b == c || b == d) continue;
            if (segmentsCross(scaled(place[at(a)]), scaled(place[at(b)]), scaled(place[at(c)]),
                              scaled(place[at(d)])))
                ++crossings;
        }
    }
    return crossings;
}

// A dot that sits on a segment it does not end, or on another dot; -1 when there is none.
int misplacedDot(const std::vector<HassePoint>& place,
                 const std::vector<std::pair<int, int>>& covers) {
    const int n = static_cast<int>(place.size());
    for (int c = 0; c < n; ++c) {
        for (int e = 0; e < c; ++e) {
            if (std::hypot(place[at(c)].x - place[at(e)].x,
                           (place[at(c)].y - place[at(e)].y) * kLevelInColumns) < 2 * kClearance)
                return c;
        }
        for (auto [a, b] : covers) {
            if (c == a || c == b) continue;
            if (distanceToSegment(scaled(place[at(c)]), scaled(place[at(a)]),
                                  scaled(place[at(b)])) < kClearance)
                return c;
        }
    }
    return -1;
}

// A graded lattice's levels are its ranks: every element's chains up and down add to the height.
std::vector<double> levelsOf(const FiniteLattice& lattice) {
    const std::vector<int> level = elementLevels(lattice);
    std::vector<double> y(at(lattice.size));
    for (int e = 0; e < lattice.size; ++e) y[at(e)] = level[at(e)] / 2.0;
    return y;
}

// The layered layout's state: the elements of each level in their order across.
struct LevelOrder {
    std::vector<std::vector<int>> members;      // members[l]: level l's elements, left to right
    std::vector<std::vector<int>> lowerCovers;  // [e]
    std::vector<std::vector<int>> upperCovers;  // [e]
    std::vector<HassePoint> place;              // [e]
};

// Each level's elements two columns apart, centred on the axis.
void placeAcross(LevelOrder& order) {
    for (const std::vector<int>& level : order.members) {
        const double count = static_cast<double>(level.size());
        for (std::size_t k = 0; k < level.size(); ++k)
            order.place[at(level[k])].x = 2.0 * static_cast<double>(k) - (count - 1.0);
    }
}

// Orders a level by the mean place across of each element's neighbours on the side given, the
// present order breaking ties; an element without such neighbours keeps its place as its mean.
void sortLevel(LevelOrder& order, std::vector<int>& level, bool byLower) {
    std::vector<std::pair<double, int>> keyed;
    for (std::size_t k = 0; k < level.size(); ++k) {
        const int e = level[k];
        const std::vector<int>& neighbours =
            byLower ? order.lowerCovers[at(e)] : order.upperCovers[at(e)];
        double mean = order.place[at(e)].x;
        if (!neighbours.empty()) {
            mean = 0;
            for (int f : neighbours) mean += order.place[at(f)].x;
            mean /= static_cast<double>(neighbours.size());
        }
        keyed.emplace_back(mean, static_cast<int>(k));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& p, const auto& q) { return p.first < q.first; });
    std::vector<int> sorted;
    for (auto [mean, k] : keyed) sorted.push_back(level[at(k)]);
    level = sorted;
}

HasseLayout layeredLayout(const FiniteLattice& lattice, const std::vector<double>& y,
                          const std::vector<std::pair<int, int>>& covers) {
    LevelOrder order;
    const int n = lattice.size;
    order.lowerCovers.resize(at(n));
    order.upperCovers.resize(at(n));
    order.place.resize(at(n));
    for (auto [lower, upper] : covers) {
        order.lowerCovers[at(upper)].push_back(lower);
        order.upperCovers[at(lower)].push_back(upper);
    }
    std::vector<double> heights = y;
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    order.members.resize(heights.size());
    for (int e = 0; e < n; ++e) {
        const auto level = std::lower_bound(heights.begin(), heights.end(), y[at(e)]);
        order.members[at(static_cast<int>(level - heights.begin()))].push_back(e);
        order.place[at(e)].y = y[at(e)];
    }
    placeAcross(order);
    HasseLayout best{order.place, covers, HasseLayoutKind::kLayered,
                     countCrossings(order.place, covers)};
    // Sweeps up and down while they find fewer crossings; a fixed number of rounds bounds it.
    for (int round = 0; round < 12 && best.crossings > 0; ++round) {
        for (std::size_t l = 1; l < order.members.size(); ++l) {
            sortLevel(order, order.members[l], true);
            placeAcross(order);
        }
        for (std::size_t l = order.members.size() - 1; l-- > 0;) {
            sortLevel(order, order.members[l], false);
            placeAcross(order);
        }
        const int crossings = countCrossings(order.place, covers);
        if (crossings < best.crossings) {
            best.place = order.place;
            best.crossings = crossings;
        }
    }
    // A long cover of a lattice that is not graded may run through a dot: the dot moves aside,
    // away from the segment, one column at a time.
    for (int moves = 0; moves < 4 * n; ++moves) {
        const int dot = misplacedDot(best.place, covers);
        if (dot < 0) break;
        best.place[at(dot)].x += 1.0;
    }
    best.crossings = countCrossings(best.place, covers);
    return best;
}

}  // namespace

std::vector<int> elementHeights(const FiniteLattice& lattice) {
    // The covers come by their upper element, and the numbering is a linear extension: every
    // lower cover's height is final before it is used.
    std::vector<int> height(at(lattice.size), 0);
    for (auto [i, j] : coveringPairs(lattice))
        height[at(j)] = std::max(height[at(j)], height[at(i)] + 1);
    return height;
}

std::vector<int> elementLevels(const FiniteLattice& lattice) {
    const int n = lattice.size;
    const std::vector<int> height = elementHeights(lattice);
    // The longest chain from each element up to the greatest one: from the top down, every
    // upper cover comes later in the numbering.
    const std::vector<std::pair<int, int>> covers = coveringPairs(lattice);
    std::vector<std::vector<int>> upperCovers(at(n));
    for (auto [lower, upper] : covers) upperCovers[at(lower)].push_back(upper);
    std::vector<int> depth(at(n), 0);
    for (int e = n - 1; e >= 0; --e) {
        for (int upper : upperCovers[at(e)])
            depth[at(e)] = std::max(depth[at(e)], depth[at(upper)] + 1);
    }
    const int top = height[at(n - 1)];
    std::vector<int> level(at(n), 0);
    for (int e = 0; e < n; ++e) {
        const int up = height[at(e)];
        const int down = depth[at(e)];
        level[at(e)] = up + down == 0 ? 0 : (4 * top * up + up + down) / (2 * (up + down));
    }
    // Rounding must not bring an element level with or below one that it covers.
    for (auto [lower, upper] : covers)
        level[at(upper)] = std::max(level[at(upper)], level[at(lower)] + 1);
    return level;
}

Realizer twoDimensionalRealizer(const FiniteLattice& lattice) {
    const int n = lattice.size;
    Relation leftOf(n);
    if (!orientIncomparabilities(lattice, leftOf)) return {};
    Relation leftFirst(n);
    Relation rightFirst(n);
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const bool strictlyBelow = a != b && lattice.below(a, b);
            leftFirst.set(a, b, strictlyBelow || leftOf(a, b));
            rightFirst.set(a, b, strictlyBelow || leftOf(b, a));
        }
    }
    // The orientation is transitive when both are linear orders; checked, not assumed.
    Realizer realizer{positionsOfTotalOrder(leftFirst), positionsOfTotalOrder(rightFirst)};
    if (realizer.leftFirst.empty() || realizer.rightFirst.empty()) return {};
    return realizer;
}

HasseLayout layOutHasseDiagram(const FiniteLattice& lattice) {
    const std::vector<std::pair<int, int>> covers = coveringPairs(lattice);
    const std::vector<double> y = levelsOf(lattice);
    const Realizer realizer = twoDimensionalRealizer(lattice);
    if (realizer.leftFirst.empty()) return layeredLayout(lattice, y, covers);

    HasseLayout byRank{{}, covers, HasseLayoutKind::kByRank, 0};
    HasseLayout dominance{{}, covers, HasseLayoutKind::kDominance, 0};
    for (int e = 0; e < lattice.size; ++e) {
        const double left = realizer.leftFirst[at(e)];
        const double right = realizer.rightFirst[at(e)];
        byRank.place.push_back({left - right, y[at(e)]});
        dominance.place.push_back({left - right, (left + right) / 2.0});
    }
    byRank.crossings = countCrossings(byRank.place, covers);
    if (byRank.crossings == 0 && misplacedDot(byRank.place, covers) < 0) return byRank;
    HasseLayout layered = layeredLayout(lattice, y, covers);
    if (layered.crossings == 0 && misplacedDot(layered.place, covers) < 0) return layered;
    // Each point dominates exactly the points below it in the order, so a dot strictly inside a
    // cover's box would lie strictly between its ends; the diagram of a two-dimensional lattice
    // drawn so has no crossing.
    dominance.crossings = countCrossings(dominance.place, covers);
    return dominance;
}

bool segmentsCross(HassePoint a, HassePoint b, HassePoint c, HassePoint d) {
    constexpr double kEpsilon = 1e-9;
    const double c1 = cross(a, b, c);
    const double c2 = cross(a, b, d);
    const double c3 = cross(c, d, a);
    const double c4 = cross(c, d, b);
    return ((c1 > kEpsilon && c2 < -kEpsilon) || (c1 < -kEpsilon && c2 > kEpsilon)) &&
           ((c3 > kEpsilon && c4 < -kEpsilon) || (c3 < -kEpsilon && c4 > kEpsilon));
}

double distanceToSegment(HassePoint p, HassePoint a, HassePoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
