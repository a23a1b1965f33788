#pragma once

#include <array>
#include <bit>
#include <cstdint>

using VarIndex = std::uint8_t;  // 1..255; 0 means no variable

// A set of variable numbers 0..255. Fixed size: copying and every operation are allocation-free.
// The operations that take wordCount look only at the first wordCount 64-bit words: all four hold
// 0..255, and fewer suffice when the members are known to be smaller, as the closure computation
// knows them to be below varCount + 1. The words beyond are taken to be empty in both sets.
struct VarSet {
    static constexpr int kWords = 4;
    std::array<std::uint64_t, kWords> words{};  // member v is bit v & 63 of words[v >> 6]

    void makeEmpty() { words = {}; }
    void include(VarIndex v) { words[v >> 6] |= std::uint64_t{1} << (v & 63); }
    void exclude(VarIndex v) { words[v >> 6] &= ~(std::uint64_t{1} << (v & 63)); }
    bool contains(VarIndex v) const { return (words[v >> 6] >> (v & 63)) & 1; }
    bool isEmpty(int wordCount = kWords) const;
    int memberCount(int wordCount = kWords) const;
    // The least member; 0 when there is none (as a variable number, 0 is never a member).
    VarIndex firstMember(int wordCount = kWords) const;
    // Every member of *this is in other.
    bool isSubsetOf(const VarSet& other, int wordCount = kWords) const;
    // The members of *this that are not in other.
    VarSet without(const VarSet& other, int wordCount = kWords) const;
    void unite(const VarSet& other);      // *this := *this ∪ other
    void intersect(const VarSet& other);  // *this := *this ∩ other
    bool operator==(const VarSet& other) const = default;
};

// Inline: the closure computation calls these in its innermost loops.

inline bool VarSet::isEmpty(int wordCount) const {
    for (int w = 0; w < wordCount; ++w) {
        if (words[w] != 0) return false;
    }
    return true;
}

inline int VarSet::memberCount(int wordCount) const {
    int count = 0;
    for (int w = 0; w < wordCount; ++w) count += std::popcount(words[w]);
    return count;
}

inline VarIndex VarSet::firstMember(int wordCount) const {
    for (int w = 0; w < wordCount; ++w) {
        if (words[w] != 0) return static_cast<VarIndex>(w * 64 + std::countr_zero(words[w]));
    }
    return 0;
}

inline bool VarSet::isSubsetOf(const VarSet& other, int wordCount) const {
    for (int w = 0; w < wordCount; ++w) {
        if ((words[w] & ~other.words[w]) != 0) return false;
    }
    return true;
}

inline void VarSet::unite(const VarSet& other) {
    for (int w = 0; w < kWords; ++w) words[w] |= other.words[w];
}

inline void VarSet::intersect(const VarSet& other) {
    for (int w = 0; w < kWords; ++w) words[w] &= other.words[w];
}

inline VarSet VarSet::without(const VarSet& other, int wordCount) const {
    VarSet rest;
    for (int w = 0; w < wordCount; ++w) rest.words[w] = words[w] & ~other.words[w];
    return rest;
}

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
