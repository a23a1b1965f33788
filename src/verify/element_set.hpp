#pragma once

#include <cstdint>
#include <vector>

// A set of the elements 0..n-1 of a countermodel, one bit each; n is fixed when it is made.
struct ElementSet {
    std::vector<std::uint64_t> words;  // bit e % 64 of words[e / 64]: element e

    ElementSet() = default;
    explicit ElementSet(int elementCount)
        : words(static_cast<std::size_t>(elementCount + 63) / 64) {}

    void include(int e) { words[static_cast<std::size_t>(e) >> 6] |= bitOf(e); }
    void exclude(int e) { words[static_cast<std::size_t>(e) >> 6] &= ~bitOf(e); }
    bool contains(int e) const { return (words[static_cast<std::size_t>(e) >> 6] & bitOf(e)) != 0; }
    void unite(const ElementSet& other);  // *this := *this ∪ other
    // *this := first ∩ second, all three of one size; no allocation.
    void assignIntersection(const ElementSet& first, const ElementSet& second);
    int firstMember() const;  // the least element of the set, -1 when it is empty
    int lastMember() const;   // the greatest element of the set, -1 when it is empty
    int firstMemberNotIn(const ElementSet& other) const;  // -1 when *this ⊆ other

    static std::uint64_t bitOf(int e) { return std::uint64_t{1} << (e & 63); }
};
