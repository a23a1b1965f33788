/*
 * Set operations on 64-bit words, where element 70 is bit 6 of word 1. Loops run over this set's
 * words, so the other sets need at least as many.
 */
#include "verify/element_set.hpp"

#include <bit>

void ElementSet::unite(const ElementSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] |= other.words[w];
}

void ElementSet::assignIntersection(const ElementSet& first, const ElementSet& second) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = first.words[w] & second.words[w];
}

int ElementSet::firstMember() const {
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (words[w] != 0) return static_cast<int>(w * 64) + std::countr_zero(words[w]);
    }
    return -1;
}

// Scans from the top word down. If bit 6 is the highest in word 1, 57 zeros lead it, giving 64 +
// 63 - 57 = 70.
int ElementSet::lastMember() const {
    for (std::size_t w = words.size(); w-- > 0;) {
        if (words[w] != 0) return static_cast<int>(w * 64) + 63 - std::countl_zero(words[w]);
    }
    return -1;
}

int ElementSet::firstMemberNotIn(const ElementSet& other) const {
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint64_t outside = words[w] & ~other.words[w];
        if (outside != 0) return static_cast<int>(w * 64) + std::countr_zero(outside);
    }
    return -1;
}
