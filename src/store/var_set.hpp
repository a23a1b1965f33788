#pragma once

#include <array>
#include <bit>
#include <cstdint>

using VarIndex = std::uint8_t;  // 1..255; 0 means no variable

// A set of variable numbers 0..255. Fixed size: copying and every operation are allocation-free.
struct VarSet {
    std::array<std::uint64_t, 4> words{};

    void makeEmpty() { words = {}; }
    void include(VarIndex v) { words[v >> 6] |= std::uint64_t{1} << (v & 63); }
    bool contains(VarIndex v) const { return (words[v >> 6] >> (v & 63)) & 1; }
    bool isSubsetOf(const VarSet& other) const;  // every member of *this is in other
    void unite(const VarSet& other);             // *this := *this ∪ other
    void intersect(const VarSet& other);         // *this := *this ∩ other
    bool operator==(const VarSet& other) const = default;
};

// Calls visit(v) for every member v of set in ascending number, looking only at its first words
// 64-bit words (all four hold 0..255; fewer suffice when the members are known to be smaller).
template <typename Visit>
void forEachMember(const VarSet& set, int words, Visit&& visit) {
    for (int w = 0; w < words; ++w) {
        for (std::uint64_t bits = set.words[w]; bits != 0; bits &= bits - 1) {
            visit(w * 64 + std::countr_zero(bits));
        }
    }
}
